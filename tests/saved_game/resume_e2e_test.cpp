// SPDX-License-Identifier: Apache-2.0
// The real program killed in the background and started again on the same
// data folder: the game goes on where it was, with the time away counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/child_environment.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFirstClock = 1767225600.0;  // 2026-01-01 00:00 UTC
constexpr double kTimeAway = 7200.0;

// One run of the program, fed commands on a pipe and answering on another.
class Program {
  public:
    Program(const fs::path& dataDir, double clock) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        // Everything the child needs is made before the fork (see ChildEnvironment).
        const pellumo::testing::ChildEnvironment env(
            {{"SDL_VIDEODRIVER", "dummy"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"TZ", "UTC"}});  // dates shown are local time
        const std::string clockText = std::to_string(clock);
        const std::string data = dataDir.string();
        const char* argv[] = {PELLUMO_BINARY, "--headless",      "--seed",     "7",
                              "--assets",     PELLUMO_ASSETS,    "--data-dir", data.c_str(),
                              "--clock",      clockText.c_str(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
            ::close(in[1]);
            ::close(out[0]);
            ::execve(PELLUMO_BINARY, const_cast<char* const*>(argv), env.get());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        commands_ = ::fdopen(in[1], "w");
        answers_ = ::fdopen(out[0], "r");
    }
    ~Program() {
        if (commands_) std::fclose(commands_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (answers_) std::fclose(answers_);
    }

    // Sends one command and waits for its answer.
    nlohmann::json Ask(const std::string& command) {
        if (!commands_ || !answers_) return nlohmann::json::value_t::discarded;
        std::fprintf(commands_, "%s\n", command.c_str());
        std::fflush(commands_);
        std::string line;
        char buf[1 << 16];
        while (std::fgets(buf, sizeof buf, answers_)) {
            line += buf;
            if (!line.empty() && line.back() == '\n')
                return nlohmann::json::parse(line, nullptr, false);
        }
        return nlohmann::json::value_t::discarded;
    }

    pid_t pid() const { return pid_; }

    // What the system does to an application in the background.
    void KillHard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* commands_ = nullptr;
    FILE* answers_ = nullptr;
};

int ClockSeconds(const std::string& text) {
    int total = 0, part = 0;
    for (char c : text) {
        if (c == ':') {
            total = total * 60 + part;
            part = 0;
        } else {
            part = part * 10 + (c - '0');
        }
    }
    return total * 60 + part;
}

struct Tile {
    int cell;
    bool live;
    bool operator==(const Tile&) const = default;
};

std::vector<Tile> Tiles(const nlohmann::json& state) {
    std::vector<Tile> out;
    for (const auto& t : state["tiles"])
        out.push_back({t["cell"].get<int>(), t["live"].get<bool>()});
    return out;
}

class ResumeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("pellumo-resume-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(data); }
    fs::path data;
};

TEST_F(ResumeTest, KilledInTheBackgroundTheGameGoesOnAtTheNextStart) {
    nlohmann::json before;
    {
        Program first(data, kFirstClock);
        for (const char* c : {"wait 0.5", "button Start", "wait 1", "next", "next", "next", "next",
                              "next", "wait 10", "focus lost"})
            ASSERT_EQ(first.Ask(c)["ok"], true) << c;
        before = first.Ask("state");
        ASSERT_FALSE(before.is_discarded());
        first.KillHard();
    }
    EXPECT_EQ(before["stage"], 3);
    EXPECT_EQ(before["steps"], 5);
    EXPECT_EQ(before["saved"], true);

    Program second(data, kFirstClock + kTimeAway);
    ASSERT_EQ(second.Ask("wait 0.5")["ok"], true);
    const nlohmann::json after = second.Ask("state");
    ASSERT_FALSE(after.is_discarded());
    EXPECT_EQ(after["stage"], 3);
    EXPECT_EQ(after["steps"], before["steps"]);
    EXPECT_EQ(after["current"], before["current"]);
    EXPECT_EQ(Tiles(after), Tiles(before));
    EXPECT_EQ(after["saved"], false);
    // Play began 1.5 s into the first run, whose clock started two hours
    // before the second's; half a second into the second run the game's
    // clock has counted all of it, the time away included.
    EXPECT_EQ(before["clock"], "0:10");
    EXPECT_GE(ClockSeconds(after["clock"]), kTimeAway - 2);
    EXPECT_LE(ClockSeconds(after["clock"]), kTimeAway);

    // Played to its end, the resumed game is the device's first high score.
    EXPECT_EQ(after["highScores"], nlohmann::json::array());
    for (int i = 0; i < 101; ++i) ASSERT_EQ(second.Ask("next")["ok"], true) << i;
    ASSERT_EQ(second.Ask("wait 11")["ok"], true);  // the character display, then the record
    const nlohmann::json won = second.Ask("state");
    EXPECT_EQ(won["stage"], 4);
    ASSERT_EQ(won["highScores"].size(), 1u);
    EXPECT_EQ(won["highScores"][0]["name"], "User name");
    EXPECT_EQ(won["highScores"][0]["score"], won["score"]);
    EXPECT_GE(won["score"].get<int>(), kTimeAway * 1000);
    EXPECT_EQ(won["highScores"][0]["date"].get<std::string>().rfind("2026/01/01 ", 0), 0u);
}

// The system clock was set back between the two runs: the game saved at the
// later clock counts on from where the second run found it, and its win is
// no negative time at the top of the list.
TEST_F(ResumeTest, AGameResumedAtAnEarlierClockGetsATimeOfItsOwn) {
    {
        Program first(data, kFirstClock + kTimeAway);
        for (const char* c : {"wait 0.5", "button Start", "wait 1", "next", "next", "next", "next",
                              "next", "wait 10", "focus lost"})
            ASSERT_EQ(first.Ask(c)["ok"], true) << c;
        first.KillHard();
    }
    Program second(data, kFirstClock);
    ASSERT_EQ(second.Ask("wait 3")["ok"], true);
    const nlohmann::json resumed = second.Ask("state");
    EXPECT_EQ(resumed["stage"], 3);
    EXPECT_EQ(resumed["steps"], 5);
    EXPECT_EQ(resumed["clock"], "0:03");
    for (int i = 0; i < 101; ++i) ASSERT_EQ(second.Ask("next")["ok"], true) << i;
    const nlohmann::json won = second.Ask("state");
    ASSERT_EQ(won["stage"], 4);
    const int score = won["score"].get<int>();
    EXPECT_GE(score, 3000);
    EXPECT_LT(score, 10000);
    ASSERT_EQ(won["highScores"].size(), 1u);
    EXPECT_EQ(won["highScores"][0]["score"], score);
}

TEST_F(ResumeTest, RestartEndsTheProgramAsTheSystemWouldAndResumes) {
    Program p(data, kFirstClock);
    for (const char* c : {"wait 0.5", "button Start", "wait 1", "next", "next"})
        ASSERT_EQ(p.Ask(c)["ok"], true) << c;
    const nlohmann::json before = p.Ask("state");
    ASSERT_EQ(p.Ask("restart")["ok"], true);
    const nlohmann::json after = p.Ask("state");
    EXPECT_EQ(after["stage"], 3);
    EXPECT_EQ(after["steps"], 2);
    EXPECT_EQ(after["current"], before["current"]);
    EXPECT_EQ(Tiles(after), Tiles(before));
    EXPECT_EQ(after["saved"], false);
    // Kept, as the game in play, until that game is over.
    EXPECT_TRUE(fs::exists(data / "savedGames.game"));
    ASSERT_EQ(p.Ask("button End")["ok"], true);
    ASSERT_EQ(p.Ask("choose 1")["ok"], true);
    EXPECT_EQ(p.Ask("state")["stage"], 4);
    EXPECT_FALSE(fs::exists(data / "savedGames.game"));
}

TEST_F(ResumeTest, RunningDemoIsNotSavedAndDoesNotComeBack) {
    Program p(data, kFirstClock);
    for (const char* c : {"wait 0.5", "demo", "wait 3", "focus lost", "pause"})
        ASSERT_EQ(p.Ask(c)["ok"], true) << c;
    const nlohmann::json during = p.Ask("state");
    EXPECT_EQ(during["stage"], 3);
    EXPECT_EQ(during["demo"], true);
    EXPECT_EQ(during["demoStarted"], true);
    EXPECT_GE(during["steps"].get<int>(), 1);
    EXPECT_EQ(during["saved"], false);
    ASSERT_EQ(p.Ask("restart")["ok"], true);
    const nlohmann::json after = p.Ask("state");
    EXPECT_EQ(after["stage"], 2);
    EXPECT_EQ(after["demo"], false);
    EXPECT_EQ(after["steps"], 0);
}

// FIFOs where the data folder's files should be: a start that opened one for
// reading would wait for a writer for ever, and so would the end of a won game.
TEST_F(ResumeTest, SpecialFilesInTheDataFolderHangNothingAndAreKeptAside) {
    const char* names[] = {"savedGames.game", "preferences.json", "savedGames.gd1"};
    for (const char* name : names) ASSERT_EQ(::mkfifo((data / name).c_str(), 0644), 0) << name;
    // The log is only written, and is left alone: without it the game goes on.
    ASSERT_EQ(::mkfifo((data / "pellumo.log").c_str(), 0644), 0);
    Program p(data, kFirstClock);
    // Kills a program that hangs, which fails the test rather than hang it;
    // stopped on every way out of the test.
    struct Watchdog {
        std::atomic<bool> done{false};
        std::thread thread;
        ~Watchdog() {
            done = true;
            thread.join();
        }
    } watchdog;
    watchdog.thread = std::thread([&] {
        for (int i = 0; i < 1200 && !watchdog.done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!watchdog.done) ::kill(p.pid(), SIGKILL);
    });
    const nlohmann::json start = p.Ask("dialog");
    ASSERT_FALSE(start.is_discarded()) << "the start hung";
    // Both found at the start, and both told there.
    std::vector<std::string> told;
    for (const auto& d : start["dialogs"]) told.push_back(d["message"]);
    EXPECT_EQ(told, (std::vector<std::string>{"The high-score file was damaged. It is kept as "
                                              "savedGames.gd1.damaged and a new list has begun.",
                                              "The saved game could not be loaded."}));
    for (size_t k = 0; k < told.size(); ++k) ASSERT_EQ(p.Ask("choose 0")["ok"], true);
    for (const char* c : {"wait 0.5", "button Start", "wait 1"})
        ASSERT_EQ(p.Ask(c)["ok"], true) << c;
    for (int i = 0; i < 106; ++i) ASSERT_EQ(p.Ask("next")["ok"], true) << i;
    ASSERT_EQ(p.Ask("wait 11")["ok"], true) << "the end of the game hung";
    const nlohmann::json won = p.Ask("state");
    EXPECT_EQ(won["stage"], 4);
    EXPECT_EQ(won["highScores"].size(), 1u);
    for (const char* name : names) {
        EXPECT_TRUE(fs::is_regular_file(data / name) || !fs::exists(data / name)) << name;
        EXPECT_TRUE(fs::is_fifo(data / (std::string(name) + ".damaged"))) << name;
    }
}

}  // namespace
