// SPDX-License-Identifier: Apache-2.0
#include "engine/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/atomic_file.h"
#include "engine/log.h"
#include "support/finishes_within.h"

namespace fs = std::filesystem;
using pellumo::engine::Preferences;

namespace {

// Checks that preferences survive a restart and that a file that can't be read is set aside rather
// than lost. The fixture gives a test an empty folder and catches log lines in a list, so a test
// can check what was reported. Tests write a file by hand or through one Preferences object, then
// open another on the same path to see what a new start would find. An unreadable file yields
// defaults, and KeptAside() tells where it went.
class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("pellumo-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "preferences.json";
        // The text is copied into a string because the view need not outlive the call.
        oldSink = pellumo::engine::SetLogSink(
            [this](pellumo::engine::LogLevel, std::string_view l) { logged.emplace_back(l); });
    }
    void TearDown() override {
        // The old sink goes back before the fixture dies; otherwise a later log line would be
        // written into a destroyed list.
        pellumo::engine::SetLogSink(oldSink);
        fs::remove_all(dir);
    }
    fs::path dir, file;
    std::vector<std::string> logged;
    pellumo::engine::LogSink oldSink;
};

}  // namespace

TEST_F(PreferencesTest, ValuesSurviveARestartAndMissingKeysGiveTheDefault) {
    {
        Preferences p(file);
        EXPECT_EQ(p.GetInt("key999", 1), 1);
        p.SetInt("key999", 0);
        p.SetString("guestusername", "guest_12 \"quoted\"");
    }
    Preferences again(file);
    EXPECT_EQ(again.GetInt("key999", 1), 0);
    EXPECT_EQ(again.GetString("guestusername", ""), "guest_12 \"quoted\"");
    // A text key read as a number gives the default rather than garbage.
    EXPECT_EQ(again.GetInt("guestusername", 7), 7);
    EXPECT_FALSE(again.HasKey("key1000"));
}

TEST_F(PreferencesTest, ADamagedFileIsKeptAsideAndNeverOverwritten) {
    // The text breaks off after a complete first entry, as a half-written file would.
    const std::string damaged = "{\"key999\": 0, \"key1000\": ";
    { std::ofstream(file) << damaged; }
    Preferences p(file);
    // The stored 0 is not salvaged from the readable part: one break makes the whole file count as
    // damaged, and the default 1 comes back.
    EXPECT_EQ(p.GetInt("key999", 1), 1);
    ASSERT_TRUE(p.KeptAside().has_value());
    std::string error;
    auto kept = pellumo::common::ReadWholeFile(*p.KeptAside(), &error);
    ASSERT_TRUE(kept.has_value()) << error;
    EXPECT_EQ(*kept, damaged);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("damaged"), std::string::npos);
    // The next write makes a good file and leaves the kept copy alone.
    p.SetInt("key1000", 30);
    // The first object is still alive here, so a value must reach the disk when it is set, not
    // when the object is destroyed.
    EXPECT_EQ(Preferences(file).GetInt("key1000", 0), 30);
    EXPECT_EQ(*pellumo::common::ReadWholeFile(*p.KeptAside(), &error), damaged);
}

TEST_F(PreferencesTest, AWrongShapeCountsAsDamaged) {
    // An array at the top, a value that is neither number nor text, bytes that are not UTF-8, and
    // an empty file.
    for (const char* text : {"[1,2,3]", "{\"key999\": [1]}", "\xff\xfe", ""}) {
        // A fresh folder for each text keeps the file set aside in one round out of the next.
        fs::remove_all(dir);
        fs::create_directories(dir);
        { std::ofstream(file) << text; }
        Preferences p(file);
        EXPECT_TRUE(p.KeptAside().has_value()) << text;
        EXPECT_EQ(p.GetInt("key999", 1), 1);
    }
}

TEST_F(PreferencesTest, LeftoversOfAWriterThatDiedAreCleanedUp) {
    {
        Preferences p(file);
        p.SetInt("key999", 0);
    }
    // Temporary names with different number endings must both be recognised when the folder is
    // next opened.
    for (const char* leftover : {".preferences.json.tmp-4242-0", ".preferences.json.tmp-1-17"})
        std::ofstream(dir / leftover) << "{\"half\": ";
    Preferences again(file);
    EXPECT_EQ(again.GetInt("key999", 1), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // The exact listing shows that the leftovers are gone and that the good file was not moved
    // aside with them.
    EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
}

TEST_F(PreferencesTest, AFifoInPlaceOfTheFileNeitherBlocksNorIsBelieved) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, so loading runs under a five-second
    // limit and a hang becomes a failure.
    ASSERT_TRUE(pellumo::testing::FinishesWithin(5, [&] { Preferences p(file); }))
        << "loading blocked";
    // The child moved it aside; the same here, with a value saved after.
    fs::rename(dir / "preferences.json.damaged", file);
    Preferences p(file);
    EXPECT_TRUE(p.KeptAside().has_value());
    p.SetInt("key999", 0);
    // With the FIFO out of the way, the save makes an ordinary file that a new object can read.
    EXPECT_EQ(Preferences(file).GetInt("key999", 1), 0);
    // The thing set aside is still a FIFO: it was renamed, not read and copied.
    EXPECT_TRUE(fs::is_fifo(*p.KeptAside()));
}
