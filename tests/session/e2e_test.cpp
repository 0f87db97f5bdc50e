// SPDX-License-Identifier: Apache-2.0
// The real program plays a whole game from a script, headless, and its
// answers are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process on a command script and reads its standard output back
// as JSON, one value per line. RunScript works in a scratch directory named after the process and
// returns the exit status with the answers in script order. The test writes one long script and
// finds each answer by its place, so a command added or removed shifts the indices after it.
struct ScriptRun {
    int status = -1;
    std::vector<nlohmann::json> answers;
};

ScriptRun RunScript(const std::string& script) {
    const fs::path dir = fs::temp_directory_path() / ("pellumo-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "game.txt";
    std::ofstream(file) << script;
    // The dummy drivers let SDL run without a display or sound device. Stderr is discarded so that
    // only answers reach the JSON parser.
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") +
                            PELLUMO_BINARY + "' --headless --seed 7 --assets '" + PELLUMO_ASSETS +
                            "' --data-dir '" + (dir / "data").string() + "' --script '" +
                            file.string() + "' 2>/dev/null";
    ScriptRun run;
    FILE* out = ::popen(cmd.c_str(), "r");
    if (!out) return run;
    std::string line;
    char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, out)) {
        line += buf;
        // A line longer than the buffer arrives in pieces, so parsing waits for the newline; a
        // last line without one is dropped.
        if (line.empty() || line.back() != '\n') continue;
        // With exceptions off, bad JSON becomes a discarded value, which the test checks for.
        run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
        line.clear();
    }
    run.status = ::pclose(out);
    fs::remove_all(dir);
    return run;
}

TEST(EndToEnd, ScriptPlaysAWholeGameToTheFinish) {
    std::string script = "wait 0.5\nbutton Start\nwait 1\nstate\n";
    for (int i = 0; i < 106; ++i) script += "next\n";
    // The score message comes after the character display; New is enabled
    // at the toolbar's next refresh once it is closed.
    script +=
        "state\nwait 11\ndialog\nsounds\nchoose 0\nwait 0.5\nbutton New\nwait 0.5\nstate\nquit\n";
    ScriptRun run = RunScript(script);
    ASSERT_EQ(run.status, 0);
    // One answer per command: three and a state, 106 removals, five up to "choose 0" and five up
    // to "quit", 120 in all.
    ASSERT_EQ(run.answers.size(), 3u + 1 + 106 + 5 + 5);
    for (const auto& a : run.answers) ASSERT_FALSE(a.is_discarded());

    const auto& started = run.answers[3];
    EXPECT_EQ(started["stage"], 3);
    EXPECT_EQ(started["steps"], 0);
    EXPECT_GE(started["current"].get<int>(), 0);
    int live = 0;
    for (const auto& t : started["tiles"]) live += t["live"].get<bool>() ? 1 : 0;
    EXPECT_EQ(live, 106);

    // Answers 4 to 109 belong to the "next" commands, so 110 is the state right after them.
    const auto& finished = run.answers[4 + 106];
    EXPECT_EQ(finished["stage"], 4);
    EXPECT_EQ(finished["steps"], 106);
    EXPECT_EQ(finished["current"], -1);
    EXPECT_GT(finished["score"].get<int>(), 0);
    EXPECT_FLOAT_EQ(finished["completion"].get<float>(), 100.f);
    EXPECT_EQ(finished["undoLeft"], 2);
    for (const auto& t : finished["tiles"]) EXPECT_FALSE(t["live"].get<bool>());

    const auto& dialogs = run.answers[6 + 106]["dialogs"];
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0]["message"].get<std::string>().find(finished["clock"].get<std::string>()),
              std::string::npos);

    int winpoints = 0;
    for (const auto& s : run.answers[7 + 106]["sounds"]) winpoints += s == "winpoint.wav" ? 1 : 0;
    EXPECT_EQ(winpoints, 106);

    // Once the score message is closed, New deals the next game.
    EXPECT_EQ(run.answers[12 + 106]["stage"], 2);
    EXPECT_EQ(run.answers[12 + 106]["steps"], 0);
}

}  // namespace
