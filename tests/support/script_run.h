#pragma once

// Runs the real program headless on a script, in a data folder of its own,
// and gives back its answers, one JSON value a line.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pellumo::testing {

// Runs the script on the data folder `dataDir`, which stays as the run
// leaves it, so that several runs can share it as restarts of the game do.
inline std::vector<nlohmann::json> RunGameScriptOn(const std::string& binary,
                                                   const std::string& assets,
                                                   const std::string& script,
                                                   const std::filesystem::path& dataDir,
                                                   const std::string& extraArgs = "") {
    namespace fs = std::filesystem;
    fs::create_directories(dataDir);
    const fs::path file = dataDir.parent_path() / (dataDir.filename().string() + "-script.txt");
    std::ofstream(file) << script;
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + binary +
                            "' --headless --seed 3 --assets '" + assets + "' " + extraArgs +
                            " --data-dir '" + dataDir.string() + "' --script '" + file.string() +
                            "' 2>/dev/null";
    std::vector<nlohmann::json> answers;
    FILE* out = ::popen(cmd.c_str(), "r");
    if (!out) return answers;
    std::string line;
    char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, out)) {
        line += buf;
        if (line.back() != '\n') continue;
        answers.push_back(nlohmann::json::parse(line, nullptr, false));
        line.clear();
    }
    ::pclose(out);
    fs::remove(file);
    return answers;
}

// Two good connectivity checks in a row start the one-time log-ins (a guest
// name first, against a real server); each `settle` lets the real-time
// answers in.
inline constexpr char kTwoGoodChecks[] = "settle\nwait 10.5\nsettle\nsettle\nsettle\n";

// One game played to the end as a player clearing the current kind would,
// and its reports let in.
inline std::string PlayOneGame() {
    std::string s = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) s += "next\n";
    return s + "settle\nsettle\n";
}

inline std::vector<nlohmann::json> RunGameScript(const std::string& binary,
                                                 const std::string& assets,
                                                 const std::string& script,
                                                 const std::string& extraArgs = "") {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-script-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto answers = RunGameScriptOn(binary, assets, script, dir / "data", extraArgs);
    fs::remove_all(dir);
    return answers;
}

}  // namespace pellumo::testing
