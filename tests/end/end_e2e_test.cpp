// SPDX-License-Identifier: Apache-2.0
// The real program plays a game to its end from a script, and the driver's
// view of the end-of-game display follows the timeline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/script_run.h"
#include "support/test_seed.h"

namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> RunScript(const std::string& script) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script);
}

TEST(EndOfGameScript, StateFollowsTheDisplayToTheCertificate) {
    std::string script = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) script += "next\n";
    // Each wait lands 0.1 s after a moment of the timeline, counted from the
    // last tile: 5.6 s the last entry, 6.6 the fill, 7.6 red, 8.6 the flight,
    // 10.6 the certificate.
    const char* waits[] = {"0.1", "5.6", "1", "1", "1", "2"};
    for (const char* w : waits) script += std::string("wait ") + w + "\nstate\n";
    script += "quit\n";
    const auto answers = RunScript(script);
    ASSERT_EQ(answers.size(), 3u + 106 + 2 * std::size(waits) + 1);
    struct Expect {
        const char* phase;
        int characterTiles, fillTiles, fillShown, redTiles, fillMoving;
        bool certificate;
    } expect[] = {
        {"character", 0, 0, 0, 0, 0, false},      {"character", 38, 0, 0, 0, 0, false},
        {"fill", 38, 106, 106, 0, 0, false},      {"red", 38, 106, 106, 38, 0, false},
        {"flying", 38, 106, 106, 38, 106, false}, {"certificate", 38, 106, 0, 38, 0, true},
    };
    for (size_t k = 0; k < std::size(expect); ++k) {
        SCOPED_TRACE(k);
        const auto& state = answers[3 + 106 + 2 * k + 1];
        ASSERT_TRUE(state.contains("endDisplay")) << state.dump().substr(0, 200);
        const auto& d = state["endDisplay"];
        EXPECT_EQ(state["stage"], 4);
        EXPECT_EQ(d["phase"], expect[k].phase);
        EXPECT_EQ(d["characterTiles"], expect[k].characterTiles);
        EXPECT_EQ(d["fillTiles"], expect[k].fillTiles);
        EXPECT_EQ(d["fillShown"], expect[k].fillShown);
        EXPECT_EQ(d["redTiles"], expect[k].redTiles);
        EXPECT_EQ(d["fillMoving"], expect[k].fillMoving);
        EXPECT_EQ(d["certificate"], expect[k].certificate);
    }
    const auto& last = answers[answers.size() - 2];
    const auto& lines = last["endDisplay"]["lines"];
    EXPECT_EQ(lines["title"], "Certificate");
    EXPECT_EQ(lines["userName"], "-");
    EXPECT_EQ(lines["lastScore"], last["clock"]);
}

// The scores of the local high scores as the data folder has them, each with
// how often it is there.
std::map<int, int> ListedScores(const nlohmann::json& state) {
    std::map<int, int> out;
    for (const auto& r : state["highScores"]) ++out[r["score"].get<int>()];
    return out;
}

// The program ends at a frame of the end-of-game display -- killed, quit, or
// killed in the background -- or is killed while it takes the winning tap,
// and starts again on the same data folder: the win is in the high scores,
// once, or (killed before the tap had won) the game is there to win again.
TEST(EndOfGameScript, AWinSurvivesTheProgramEndingAtAnyFrameOfTheDisplay) {
    const unsigned seed =
        pellumo::testing::TestSeed("AWinSurvivesTheProgramEndingAtAnyFrameOfTheDisplay");
    std::mt19937 random(seed);
    const fs::path root =
        fs::temp_directory_path() / ("pellumo-end-kill-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data = root / "data", stash = root / "one-tap-left.game";
    // Each start an hour on, so that every win has a score of its own.
    double clock = 1767225600.0;
    auto launch = [&](pellumo::testing::GameProcess& p, const fs::path& folder) {
        clock += 3600;
        ASSERT_TRUE(p.Start(PELLUMO_BINARY, PELLUMO_ASSETS, folder,
                            {"--clock", std::to_string(static_cast<long long>(clock))}));
    };

    // A game one tap from its end, as the game saves it after every step.
    {
        pellumo::testing::GameProcess first;
        launch(first, root / "first");
        std::string script = "wait 0.5\nbutton Start\nwait 1\n";
        for (int i = 0; i < 105; ++i) script += "next\n";
        for (const auto& answer : first.Send(script)) ASSERT_EQ(answer.value("ok", false), true);
        const auto state = first.Send("state")[0];
        ASSERT_EQ(state["steps"], 105);
        first.Kill();
        fs::copy_file(root / "first" / "savedGames.game", stash);
    }

    // The display runs 10.6 s (636 frames) to the certificate: its first
    // frame, its last, the certificate's, and a seeded draw among them all.
    constexpr int kLastFrame = 640;
    std::vector<int> frames = {0, 635, 636};
    std::uniform_int_distribution<int> anyFrame(0, kLastFrame);
    while (frames.size() < 64) frames.push_back(anyFrame(random));
    enum Way { Kill, Quit, Background, KillDuringTheTap };
    const char* wayNames[] = {"killed", "quit", "killed in the background",
                              "killed during the winning tap"};
    const Way ways[] = {Kill, Kill, Kill, Quit, Background, KillDuringTheTap, KillDuringTheTap};
    std::uniform_int_distribution<size_t> anyWay(0, std::size(ways) - 1);
    std::uniform_int_distribution<int> tapMicroseconds(0, 8000);
    int count[4] = {0, 0, 0, 0}, wonBeforeTheKill = 0;

    std::map<int, int> listed;   // what the list must hold
    std::optional<int> won;      // the last run's win, when it was seen
    bool mayNotHaveWon = false;  // the last run was killed during its winning tap
    for (size_t run = 0; run <= frames.size(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        pellumo::testing::GameProcess p;
        launch(p, data);
        auto state = p.Send("state")[0];
        ASSERT_TRUE(state.is_object());
        std::map<int, int> now = ListedScores(state);
        if (won) ++listed[*won];
        if (mayNotHaveWon && now != listed) {
            // The tap had won: exactly one new record, and no game to win twice.
            ASSERT_EQ(now.size(), listed.size() + 1);
            for (const auto& [score, times] : now) EXPECT_EQ(times, 1) << score;
            listed = now;
            ++wonBeforeTheKill;
            EXPECT_NE(state["stage"], 3);
        } else if (mayNotHaveWon) {
            // Killed before the tap had won: the game is there to win again.
            EXPECT_EQ(state["stage"], 3);
            EXPECT_EQ(state["steps"], 105);
        }
        EXPECT_EQ(now, listed);
        if (run == frames.size()) break;
        if (state["stage"] != 3) {
            // The won game is gone: the next one, one tap from its end.
            p.Kill();
            fs::copy_file(stash, data / "savedGames.game", fs::copy_options::overwrite_existing);
            launch(p, data);
            state = p.Send("state")[0];
        }
        ASSERT_EQ(state["stage"], 3);
        ASSERT_EQ(state["steps"], 105);

        const Way way = run < 3 ? Kill : ways[anyWay(random)];
        ++count[way];
        won.reset();
        mayNotHaveWon = way == KillDuringTheTap;
        if (way == KillDuringTheTap) {
            ASSERT_TRUE(p.SendOnly("next"));
            std::this_thread::sleep_for(std::chrono::microseconds(tapMicroseconds(random)));
            p.Kill();
            continue;
        }
        ASSERT_EQ(p.Send("next")[0].value("ok", false), true);
        state = p.Send("state")[0];
        ASSERT_EQ(state["stage"], 4);
        won = state["score"].get<int>();
        if (frames[run] > 0) {
            const auto waited = p.Send("wait " + std::to_string(frames[run] / 60.0));
            ASSERT_EQ(waited[0].value("ok", false), true);
        }
        if (way == Quit) {
            p.Send("quit");
            EXPECT_EQ(p.Close(), 0);
            continue;
        }
        if (way == Background) {
            for (const auto& answer : p.Send("focus lost\npause"))
                ASSERT_EQ(answer.value("ok", false), true);
        }
        p.Kill();
    }
    std::printf(
        "[ crash-safety ] ended during the display at %zu frames from 0 to %d: %d %s, %d %s, "
        "%d %s, %d %s (%d had won); seed %u\n",
        frames.size(), kLastFrame, count[Kill], wayNames[Kill], count[Quit], wayNames[Quit],
        count[Background], wayNames[Background], count[KillDuringTheTap],
        wayNames[KillDuringTheTap], wonBeforeTheKill, seed);
    fs::remove_all(root);
}

// The program dies right after the history took a game's end, before that
// game's saved game is gone, as a kill at that moment would leave it. The
// next start resumes the game; its end, at another time, is the same entry,
// so the history holds the game once, and the game after it is a new entry.
TEST(EndOfGameScript, AGameTheHistoryTookBeforeAKillIsTakenOnceWhenItEndsAgain) {
    const fs::path root =
        fs::temp_directory_path() / ("pellumo-history-kill-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        int steps;           // played before the end
        const char* theEnd;  // what ends it
        bool won;
    } cases[] = {
        {"won", 105, "next\n", true},
        {"ended early", 3, "button End\nchoose 1\n", false},
    };
    auto lastAnswer = [](const std::vector<nlohmann::json>& answers) {
        return answers.empty() ? nlohmann::json() : answers.back();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        const fs::path data = root / "data";
        long long clock = 1767225600;
        auto run = [&](const std::string& script) {
            clock += 3600;
            return pellumo::testing::RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS, script, data,
                                                     "--clock " + std::to_string(clock));
        };
        std::string play = "wait 0.5\nbutton Start\nwait 1\n";
        for (int i = 0; i < c.steps; ++i) play += "next\n";
        ::setenv("PELLUMO_FAULT_POINT", "history-written", 1);
        const auto killed = run(play + "wait 2\n" + c.theEnd + "history\nquit\n");
        ::unsetenv("PELLUMO_FAULT_POINT");
        // It died at the end: no answer to "history".
        ASSERT_FALSE(killed.empty());
        EXPECT_FALSE(lastAnswer(killed).contains("games")) << lastAnswer(killed).dump();
        ASSERT_TRUE(fs::exists(data / "savedGames.game"));

        const auto resumed =
            run("history\nstate\nwait 2\n" + std::string(c.theEnd) + "history\nstate\nquit\n");
        ASSERT_GE(resumed.size(), 4u);
        EXPECT_EQ(resumed[0]["games"], 1) << "the entry the killed run wrote";
        EXPECT_EQ(resumed[1]["stage"], 3) << "the game is resumed";
        EXPECT_EQ(resumed[1]["steps"], c.steps);
        const auto& after = resumed[resumed.size() - 3];
        EXPECT_EQ(after["games"], 1) << "the resumed game's end is the same entry";
        EXPECT_EQ(after["notUploaded"], 1);
        if (c.won) {
            EXPECT_EQ(resumed[resumed.size() - 2]["highScores"].size(), 1u);
        }
        EXPECT_FALSE(fs::exists(data / "savedGames.game"));

        // The next game is an entry of its own.
        const auto next = run(play + c.theEnd + "history\nquit\n");
        ASSERT_GE(next.size(), 2u);
        EXPECT_EQ(next[next.size() - 2]["games"], 2);
    }
    fs::remove_all(root);
}

// On a laptop's wide, low screen the chart of times is in view as the
// statistics open, in every language and with few games or many.
TEST(StatisticsScript, TheChartOfTimesShowsWithoutScrollingOnALaptop) {
    for (const char* size : {"1366x768", "1280x720", "1920x1080"})
        for (const char* language : {"en", "zh-CHS", "zh-CHT"})
            for (const char* games : {"50", "10000"}) {
                SCOPED_TRACE(std::string(size) + " " + language + " " + games);
                const auto answers = pellumo::testing::RunGameScript(
                    PELLUMO_BINARY, PELLUMO_ASSETS,
                    std::string("wait 1\nhistory fill ") + games +
                        " 7\nscene Statistics\nwait 0.5\nstatistics\nquit\n",
                    std::string("--size ") + size + " --lang " + language);
                ASSERT_GE(answers.size(), 5u);
                const auto& figures = answers[answers.size() - 2];
                EXPECT_EQ(figures.value("played", 0), std::stoi(games)) << figures.dump();
                EXPECT_EQ(figures.value("timesChartInView", false), true);
            }
}

}  // namespace
