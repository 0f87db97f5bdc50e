// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runs the real program headless on a script, in a data folder of its own,
// and gives back its answers, one JSON value a line.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_environment.h"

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
// a tenth of a second a tap (a record of quicker taps is no person's), and
// its reports let in.
inline std::string PlayOneGame() {
    std::string s = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) s += "wait 0.1\nnext\n";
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

// The real program headless, driven one command at a time through its
// standard input, for flows in which something outside the game changes
// between two commands of one run (a server that goes away and comes back).
class GameProcess {
  public:
    GameProcess() = default;
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    ~GameProcess() { Close(); }

    // `extraArgs` follow the usual ones (`--clock` and its seconds, say).
    bool Start(const std::string& binary, const std::string& assets,
               const std::filesystem::path& dataDir,
               const std::vector<std::string>& extraArgs = {}) {
        std::filesystem::create_directories(dataDir);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]), ::close(in[1]);
            return false;
        }
        // A game that stopped early must fail the test, not end it.
        std::signal(SIGPIPE, SIG_IGN);
        const std::string data = dataDir.string();
        // Everything the child needs is made before the fork (see ChildEnvironment).
        const ChildEnvironment env({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
        std::vector<const char*> argv = {binary.c_str(), "--headless", "--seed",    "3", "--assets",
                                         assets.c_str(), "--data-dir", data.c_str()};
        for (const std::string& a : extraArgs) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::execve(binary.c_str(), const_cast<char* const*>(argv.data()), env.get());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        if (pid_ < 0) {
            ::close(in[1]), ::close(out[0]);
            return false;
        }
        commands_ = in[1];
        answers_ = ::fdopen(out[0], "r");
        return answers_ != nullptr;
    }

    // Each command of `script` that answers, and its answer (null when the
    // game gave none: it stopped).
    std::vector<nlohmann::json> Send(const std::string& script) {
        std::vector<nlohmann::json> answers;
        size_t from = 0;
        while (from < script.size()) {
            size_t end = script.find('\n', from);
            if (end == std::string::npos) end = script.size();
            const std::string line = script.substr(from, end - from);
            from = end + 1;
            if (line.empty() || line[0] == '#') continue;  // these get no answer
            answers.push_back(Ask(line));
        }
        return answers;
    }

    // Sends one command without waiting for its answer.
    bool SendOnly(const std::string& line) {
        const std::string sent = line + "\n";
        return commands_ >= 0 &&
               ::write(commands_, sent.data(), sent.size()) == static_cast<ssize_t>(sent.size());
    }

    // Ends the run as the system ends an application it needs the memory of:
    // SIGKILL, whatever the game is doing.
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Close();
    }

    // Ends the run as the end of its input does; its exit status.
    int Close() {
        if (commands_ >= 0) ::close(commands_);
        commands_ = -1;
        if (answers_) std::fclose(answers_);
        answers_ = nullptr;
        int status = -1;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) != pid_) status = -1;
        pid_ = -1;
        return status;
    }

  private:
    nlohmann::json Ask(const std::string& line) {
        const std::string sent = line + "\n";
        if (commands_ < 0 ||
            ::write(commands_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
            return nullptr;
        std::string answer;
        char buf[1 << 16];
        while (answers_ && std::fgets(buf, sizeof buf, answers_)) {
            answer += buf;
            if (answer.back() == '\n') return nlohmann::json::parse(answer, nullptr, false);
        }
        return nullptr;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    FILE* answers_ = nullptr;
};

}  // namespace pellumo::testing
