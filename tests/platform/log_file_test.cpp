// SPDX-License-Identifier: Apache-2.0
// The log file in the data folder: every line with its time and level, kept
// small by turning the full file into FILE.1; and the console, which hears
// only warnings and errors unless asked for more.
#include "platform/desktop/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/finishes_within.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pellumo-log-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(LogFileTest, StaysSmallByKeepingOnlyTheFileBefore) {
    const fs::path path = dir_ / "pellumo.log";
    pellumo::platform::LogFile log(path, 1000);
    // 1.7e9 s: a fixed time, so the stamp has a fixed length.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(log.Write(pellumo::engine::LogLevel::Info, "line " + std::to_string(i), 1.7e9));
    EXPECT_LE(fs::file_size(path), 1000u);
    EXPECT_LE(fs::file_size(path.string() + ".1"), 1000u);
    EXPECT_FALSE(fs::exists(path.string() + ".2"));
    const std::string now = Read(path);
    EXPECT_NE(now.find("line 99\n"), std::string::npos);
    EXPECT_EQ(now.find("line 0\n"), std::string::npos);
    // Levels are written as the console shows them.
    log.Write(pellumo::engine::LogLevel::Warning, "disk full", 1.7e9);
    EXPECT_NE(Read(path).find("warning: disk full\n"), std::string::npos);
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedLosesOnlyTheLines) {
    pellumo::platform::LogFile log(dir_ / "no-such-folder" / "pellumo.log", 1000);
    EXPECT_FALSE(log.Write(pellumo::engine::LogLevel::Info, "nowhere", 1.7e9));
}

// The real program, headless: its console and its log file.
struct GameRun {
    std::string console, logFile;
};

GameRun RunGame(const fs::path& dataDir, const std::string& flags) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" PELLUMO_BINARY
                            "' --headless --assets '" PELLUMO_ASSETS "' --data-dir '" +
                            dataDir.string() + "' " + flags + " 2>&1 >/dev/null <<< 'quit'";
    GameRun r;
    FILE* out = ::popen(("bash -c \"" + cmd + "\"").c_str(), "r");
    if (!out) return r;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, out)) r.console += buf;
    ::pclose(out);
    r.logFile = Read(dataDir / "pellumo.log");
    return r;
}

TEST_F(LogFileTest, AFifoInItsPlaceHoldsNothingUp) {
    const fs::path path = dir_ / "pellumo.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    pellumo::platform::LogFile log(path, 1000);
    EXPECT_TRUE(pellumo::testing::FinishesWithin(5, [&] {
        log.Write(pellumo::engine::LogLevel::Info, "a line", 1.7e9);
    })) << "writing blocked";
    EXPECT_FALSE(log.Write(pellumo::engine::LogLevel::Info, "a line", 1.7e9));
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST_F(LogFileTest, TheConsoleHearsWarningsAndErrorsAndTheRestOnlyWhenVerbose) {
    const GameRun quiet = RunGame(dir_ / "a", "");
    EXPECT_EQ(quiet.console, "");
    EXPECT_NE(quiet.logFile.find("fScaleQizi="), std::string::npos);

    const GameRun verbose = RunGame(dir_ / "b", "--verbose");
    EXPECT_NE(verbose.console.find("fScaleQizi="), std::string::npos);

    // A damaged settings file is worth telling, verbose or not.
    fs::create_directories(dir_ / "c");
    std::ofstream(dir_ / "c" / "preferences.json") << "{ not json";
    const GameRun damaged = RunGame(dir_ / "c", "");
    EXPECT_NE(damaged.console.find("error: preferences: preferences.json is damaged"),
              std::string::npos)
        << damaged.console;
    EXPECT_EQ(damaged.console.find("fScaleQizi="), std::string::npos);
}

}  // namespace
