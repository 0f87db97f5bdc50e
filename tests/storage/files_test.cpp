// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>

#include "common/atomic_file.h"
#include "engine/log.h"
#include "record_fixtures.h"
#include "storage/checked_file.h"
#include "storage/game_record.h"
#include "storage/high_scores.h"
#include "storage/saved_game_file.h"
#include "support/finishes_within.h"

namespace pellumo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Checks how the saved game and the high scores are kept on disk, from good round trips to files
// that are cut, changed, of the wrong kind or impossible to read. The tests work in temporary
// folders, and read errors are brought about through the SetFileFault hook. PutU32 and Resealed
// build damaged files whose checksum is right again, so that the checks behind the checksum are
// reached. The high-score tests share a fixture that collects the log and reads the file past the
// HighScores object, which lets them compare memory with disk.
std::string AGame() {
    return FormatGameRecord(testing::MakeRecord(5));
}

TEST(SavedGameFile, SavesReadsAndRemoves) {
    TempFolder folder;
    SavedGameFile file(folder.path());
    EXPECT_EQ(file.path(), folder.path() / "savedGames.game");
    std::string record = "left as it was";
    // A missing file is a status of its own, apart from a damaged one, and the caller's string is
    // not touched.
    EXPECT_EQ(file.Read(&record), SavedGameStatus::Missing);
    EXPECT_EQ(record, "left as it was");

    std::string error;
    ASSERT_TRUE(file.Save(AGame(), &error)) << error;
    ASSERT_EQ(file.Read(&record), SavedGameStatus::Ok);
    EXPECT_EQ(record, AGame());
    std::string later = FormatGameRecord(testing::MakeRecord(6));
    ASSERT_TRUE(file.Save(later, &error)) << error;
    ASSERT_EQ(file.Read(&record), SavedGameStatus::Ok);
    EXPECT_EQ(record, later);

    EXPECT_TRUE(file.Remove());
    EXPECT_EQ(file.Read(&record), SavedGameStatus::Missing);
    // Removing a file that is already gone counts as success, so callers need not look first.
    EXPECT_TRUE(file.Remove());
}

TEST(SavedGameFile, ASaveThatCannotBeWrittenSaysSo) {
    TempFolder folder;
    // The parent folder does not exist and Save does not create it, so the write fails and the
    // reason lands in error.
    SavedGameFile file(folder.path() / "not-there");
    std::string error;
    EXPECT_FALSE(file.Save(AGame(), &error));
    EXPECT_FALSE(error.empty());
}

// What may stand where a file of ours should.
struct NotOurFile {
    const char* name;
    // Creates the odd thing at the given path, which has to be free: mkfifo fails on a name
    // already in use.
    std::function<void(const fs::path&)> make;
};

// Opening a FIFO for reading normally waits until someone opens it for writing. That is why the
// tests using this list put a time limit on the first read.
std::vector<NotOurFile> NotRegularFiles() {
    return {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    };
}

TEST(SavedGameFile, AnythingButARegularFileIsDamagedAndReadWithoutBlocking) {
    for (const NotOurFile& c : NotRegularFiles()) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SavedGameFile file(folder.path());
        c.make(file.path());
        // A null record is allowed, since only the return matters here. A read that hangs fails
        // the test instead of stopping the whole run.
        ASSERT_TRUE(testing::FinishesWithin(5, [&] { file.Read(nullptr); })) << "reading blocked";
        std::string record, why;
        EXPECT_EQ(file.Read(&record, &why), SavedGameStatus::Damaged);
        EXPECT_FALSE(why.empty());
        // Read only reports the damage and leaves the thing in place; KeepAside is the separate
        // step that renames it. After that the name is free and Read says Missing.
        const auto aside = file.KeepAside(&why);
        ASSERT_TRUE(aside) << why;
        EXPECT_EQ(aside->filename(), std::string(kSavedGameFileName) + ".damaged");
        EXPECT_EQ(file.Read(&record), SavedGameStatus::Missing);
    }
}

TEST(SavedGameFile, AFileTheSystemWillNotLetUsReadIsUnreadable) {
    TempFolder folder;
    SavedGameFile file(folder.path());
    ASSERT_TRUE(file.Save(AGame(), nullptr));
    // The hook is asked about file calls and returns the errno to fail with, or 0 to let the call
    // through. Only reads fail here. The file itself is good, so the status must be Unreadable and
    // not Damaged, which would tell the caller to move a sound game away.
    common::SetFileFault([](common::FileCall call, const fs::path&) {
        return call == common::FileCall::Read ? EACCES : 0;
    });
    std::string record, why;
    EXPECT_EQ(file.Read(&record, &why), SavedGameStatus::Unreadable);
    // The hook stays until it is replaced, so it has to be cleared before another test touches a
    // file.
    common::SetFileFault(nullptr);
    EXPECT_NE(why.find(std::strerror(EACCES)), std::string::npos) << why;
}

// Writes value over four bytes, lowest byte first, so 2 becomes 02 00 00 00. It works on a copy,
// and at + 3 must lie inside the string.
std::string PutU32(std::string bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Drops the last four bytes and appends the CRC of all that is left, header included. The input
// must hold at least four bytes, or the new size would wrap around.
std::string Resealed(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    AppendU32(bytes, Crc32(bytes));
    return bytes;
}

TEST(SavedGameFile, EveryKindOfDamageCountsAsNoSavedGame) {
    // The header has the magic at byte 0, the version at 4 and the payload length at 8. Cases
    // passed through Resealed carry a matching checksum, so the magic, version or length check
    // itself must refuse them. The huge length matters because 0xFFFFFFFF plus a 12-byte header is
    // only 11 in 32-bit arithmetic.
    const std::string good = EncodeSavedGameFile(AGame());
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only the magic", good.substr(0, 4)},
        {"half", good.substr(0, good.size() / 2)},
        {"checksum cut", good.substr(0, good.size() - 1)},
        {"one byte more", good + '\0'},
        {"wrong magic", Resealed("XSG1" + good.substr(4))},
        {"high-score magic", Resealed("PHS1" + good.substr(4))},
        {"version 2", Resealed(PutU32(good, 4, 2))},
        {"version 0", Resealed(PutU32(good, 4, 0))},
        {"length one less",
         Resealed(PutU32(good, 8, static_cast<std::uint32_t>(AGame().size() - 1)))},
        {"length huge", Resealed(PutU32(good, 8, 0xFFFFFFFFu))},
        {"checksum wrong", PutU32(good, good.size() - 4, Crc32(good) ^ 1u)},
    };
    TempFolder folder;
    SavedGameFile file(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomic(file.path(), c.bytes, &error)) << error;
        std::string record = "untouched", why;
        EXPECT_EQ(file.Read(&record, &why), SavedGameStatus::Damaged);
        // A refused file must not leave half a record behind: the output is written on success
        // only.
        EXPECT_EQ(record, "untouched");
        EXPECT_FALSE(why.empty());
    }
}

TEST(SavedGameFile, EveryTruncationAndEveryFlippedByteIsNoticed) {
    const std::string good = EncodeSavedGameFile(AGame());
    std::string record;
    // Runs over every length from 0 to one byte short, and then over every byte with its lowest
    // bit, its highest bit and all its bits flipped. A CRC-32 catches any change confined to 32
    // neighbouring bits, so no single changed byte can slip through. ASSERT stops at the first
    // miss, which keeps a failure from printing thousands of lines.
    for (std::size_t length = 0; length < good.size(); ++length)
        ASSERT_EQ(DecodeSavedGameFile(good.substr(0, length), &record, nullptr),
                  SavedGameStatus::Damaged)
            << length;
    for (std::size_t at = 0; at < good.size(); ++at)
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ mask);
            ASSERT_EQ(DecodeSavedGameFile(bad, &record, nullptr), SavedGameStatus::Damaged)
                << at << " " << int(mask);
        }
}

TEST(Crc32, MatchesTheStandardCheckValue) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    // The second argument carries on from an earlier result, so a text hashed in two pieces gives
    // the same value as in one.
    EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

// ---- high scores ----

class HighScoresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scores_.SetDataFolder(folder_.path());
        // SetLogSink hands back the sink it replaces. The new one captures this fixture and copies
        // each line, as a string_view does not own its text.
        previousSink_ = engine::SetLogSink(
            [this](engine::LogLevel, std::string_view line) { log_.emplace_back(line); });
    }
    // Without this the logger would go on calling a lambda that points at a destroyed fixture.
    void TearDown() override { engine::SetLogSink(std::move(previousSink_)); }

    // Finishes a game the way the class expects: the record goes into current, and Save merges it
    // into the list and writes the file.
    void SaveScore(std::int32_t score, const std::string& name = "User name") {
        scores_.current = HighScoreRecord(name, score, "2024/01/02 03:04:05");
        ASSERT_TRUE(scores_.Save());
    }

    // Decodes the file without going through scores_, so a mistake in the list held in memory
    // cannot hide one on disk. A missing or undecodable file comes back as an empty list, which is
    // why callers check the size before they index.
    std::vector<HighScoreRecord> OnDisk() {
        std::optional<std::string> bytes = common::ReadWholeFile(scores_.FileName(), nullptr);
        if (!bytes) return {};
        std::optional<std::vector<HighScoreRecord>> list = DecodeHighScoreFile(*bytes, nullptr);
        return list ? *list : std::vector<HighScoreRecord>{};
    }

    // Writes a full list straight to the file, with p0 the fastest at 10000 and p99 the slowest at
    // 109000. The list in scores_ is left as it was, so a Save that follows has to take the old
    // records from the file.
    void Fill100() {
        std::vector<HighScoreRecord> list;
        for (int i = 0; i < 100; ++i)
            list.emplace_back("p" + std::to_string(i), 10000 + 1000 * i, "2024/01/01 00:00:00");
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomic(scores_.FileName(), EncodeHighScoreFile(list), &error));
    }

    TempFolder folder_;
    HighScores scores_;
    std::vector<std::string> log_;
    engine::LogSink previousSink_;
};

TEST_F(HighScoresTest, FirstFinishedGameCreatesTheFileWithOneRecord) {
    EXPECT_FALSE(fs::exists(folder_.path() / "savedGames.gd1"));
    SaveScore(123456);
    std::vector<HighScoreRecord> disk = OnDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0], HighScoreRecord("User name", 123456, "2024/01/02 03:04:05"));
    EXPECT_EQ(scores_.savedGames, disk);
}

TEST_F(HighScoresTest, KeepsTheListSortedFastestFirst) {
    // The score 3000 comes twice on purpose: equal scores are both kept, not merged.
    for (int score : {5000, 3000, 9000, 3000, 1000}) SaveScore(score);
    std::vector<HighScoreRecord> disk = OnDisk();
    std::vector<std::int32_t> scores;
    for (const auto& r : disk) scores.push_back(r.totalScore);
    EXPECT_EQ(scores, (std::vector<std::int32_t>{1000, 3000, 3000, 5000, 9000}));
}

TEST_F(HighScoresTest, AFullListTakesAFasterGameAtTheTop) {
    Fill100();
    SaveScore(500, "fast");
    std::vector<HighScoreRecord> disk = OnDisk();
    ASSERT_EQ(disk.size(), 100u);
    EXPECT_EQ(disk[0].name, "fast");
    EXPECT_EQ(disk[99].name, "p98");  // the slowest, p99, went
    EXPECT_EQ(scores_.savedGames, disk);
}

TEST_F(HighScoresTest, AFullListTakesASlowerGameInPlaceOfTheSlowest) {
    Fill100();
    // Slower than everything on the list, yet it is kept. Room is made by dropping p99 from the
    // old records, not by cutting the sorted list of 101, which would lose the new game.
    SaveScore(999999999, "slow");
    std::vector<HighScoreRecord> disk = OnDisk();
    ASSERT_EQ(disk.size(), 100u);
    EXPECT_EQ(disk[99].name, "slow");
    EXPECT_EQ(disk[98].name, "p98");
    EXPECT_EQ(disk[0].name, "p0");
}

TEST_F(HighScoresTest, LoadReplacesTheListAndLogsTheCount) {
    Fill100();
    // This record is in memory only, so it shows whether Load replaces the list or adds to it.
    scores_.savedGames.emplace_back("stale", 1, "x");
    scores_.Load();
    EXPECT_EQ(scores_.savedGames.size(), 100u);
    EXPECT_EQ(log_, std::vector<std::string>{"count scores = 100"});
}

TEST_F(HighScoresTest, LoadWithoutAFileKeepsTheListQuietly) {
    scores_.savedGames.emplace_back("kept", 1, "x");
    scores_.Load();
    ASSERT_EQ(scores_.savedGames.size(), 1u);
    EXPECT_TRUE(log_.empty());
}

TEST_F(HighScoresTest, ADamagedFileIsKeptAsideAndANewListBegins) {
    const std::string good = EncodeHighScoreFile({HighScoreRecord("a", 1, "d")});
    // The last case changes the count at byte 12 from 1 to 2 and reseals the file, so the checksum
    // agrees and only the missing second record is wrong.
    const std::string bads[] = {good.substr(0, good.size() - 3), std::string("garbage"),
                                std::string(), Resealed(PutU32(good, 12, 2))};
    // The rounds share one folder, so from the second on the name for the damaged file is already
    // taken.
    for (std::size_t k = 0; k < std::size(bads); ++k) {
        SCOPED_TRACE(k);
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomic(scores_.FileName(), bads[k], &error));
        scores_.savedGames.emplace_back("stale", 1, "x");
        log_.clear();
        scores_.Load();
        EXPECT_TRUE(scores_.savedGames.empty());
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find("damaged"), std::string::npos) << log_[0];
        // Each damaged file gets a name of its own; none is overwritten.
        const auto aside = scores_.TakeKeptAside();
        ASSERT_TRUE(aside);
        EXPECT_EQ(common::ReadWholeFile(*aside, &error), bads[k]);
        EXPECT_FALSE(scores_.TakeKeptAside());  // told once

        // The damaged file is out of the way by now, so this starts a list with a single record.
        // The next round writes its bad bytes over that good file.
        SaveScore(42);
        std::vector<HighScoreRecord> disk = OnDisk();
        ASSERT_EQ(disk.size(), 1u);
        EXPECT_EQ(disk[0].totalScore, 42);
    }
    for (const std::string& bad : bads) {
        int found = 0;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            found += common::ReadWholeFile(entry.path(), nullptr) == bad ? 1 : 0;
        EXPECT_EQ(found, 1);
    }
}

TEST_F(HighScoresTest, WhatCannotBeAFileOfOursIsKeptAsideWithoutBlocking) {
    std::vector<NotOurFile> cases = NotRegularFiles();
    cases.push_back({"over the size limit", [](const fs::path& p) {
                         // One byte past 16 MiB, or 16777217 bytes.
                         std::ofstream(p) << std::string((16u << 20) + 1, 'x');
                     }});
    for (const NotOurFile& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_.path());
        fs::create_directories(folder_.path());
        c.make(scores_.FileName());
        ASSERT_TRUE(testing::FinishesWithin(10, [this] { scores_.Load(); })) << "loading blocked";
        // That load ran in a child; put back what it moved, and do it again here.
        fs::path moved = scores_.FileName();
        // On a path, += extends the file name, while / would add a new component below it.
        moved += ".damaged";
        fs::rename(moved, scores_.FileName());
        scores_.savedGames.clear();
        // No Load has run in this process for this case, so Save itself has to meet the odd thing,
        // move it aside and write a fresh list.
        SaveScore(7);
        EXPECT_EQ(OnDisk().size(), 1u);
        const auto aside = scores_.TakeKeptAside();
        ASSERT_TRUE(aside);
        // symlink_status looks at the entry without opening it, so it cannot hang on a FIFO.
        EXPECT_TRUE(fs::exists(fs::symlink_status(*aside)));
    }
}

TEST_F(HighScoresTest, AFileThatCannotBeReadIsNeverOverwritten) {
    Fill100();
    const auto before = common::ReadWholeFile(scores_.FileName(), nullptr);
    common::SetFileFault([](common::FileCall call, const fs::path&) {
        return call == common::FileCall::Read ? EIO : 0;
    });
    scores_.savedGames.emplace_back("stale", 1, "x");
    // After a read error the old list is dropped, but the file may still be good. Save must
    // therefore refuse, and nothing is moved aside, or a passing disk error would cost the player
    // all 100 records.
    scores_.Load();
    EXPECT_TRUE(scores_.savedGames.empty());
    scores_.current = HighScoreRecord("n", 1, "d");
    EXPECT_FALSE(scores_.Save());
    common::SetFileFault(nullptr);
    EXPECT_EQ(common::ReadWholeFile(scores_.FileName(), nullptr), before);
    EXPECT_FALSE(scores_.TakeKeptAside());
}

TEST(HighScoreFile, StoresNamesAndDatesAsGivenAndRefusesBadLists) {
    std::vector<HighScoreRecord> list = {
        {std::string("\0\t\xff\xfe", 4), -5, ""},
        {"\xe4\xb8\xad", 2147483647, "2024/12/31 23:59:59"},
        {"", -2147483647 - 1, std::string(300, 'd')},
    };
    std::string bytes = EncodeHighScoreFile(list);
    std::optional<std::vector<HighScoreRecord>> back = DecodeHighScoreFile(bytes, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, list);

    // Puts a right header and checksum around any payload, so that the list parser has to find the
    // fault.
    auto sealed = [&](std::string payload) {
        return WrapPayload({'P', 'H', 'S', '1'}, 1, payload);
    };
    std::string countOnly;
    AppendU32(countOnly, 1);
    std::string huge;
    // A count this large must be checked against the 24 bytes that follow it and not believed.
    AppendU32(huge, 0xFFFFFFFFu);
    std::string longName = countOnly;
    AppendU32(longName, 1000);
    longName += "abc";
    std::string extra = EncodeHighScoreFile({});
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no count", sealed("")},
        {"count without records", sealed(countOnly)},
        {"forged count", sealed(huge + std::string(24, '\0'))},
        {"name longer than the file", sealed(longName + std::string(12, '\0'))},
        {"stray bytes", sealed(std::string(4, '\0') + "x")},
        {"saved-game magic", WrapPayload({'P', 'S', 'G', '1'}, 1, std::string(4, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(DecodeHighScoreFile(c.bytes, &why));
        EXPECT_FALSE(why.empty());
    }
    std::optional<std::vector<HighScoreRecord>> empty = DecodeHighScoreFile(extra, nullptr);
    // An empty list is a good file: it decodes to a list with no records, not to a refusal.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(HighScoreRecord, DatesInLocalTime) {
    // In POSIX zone strings the number is what must be added to local time to reach UTC, so JST-9
    // lies nine hours ahead and EST5 five behind. Fractions round down and not towards zero: -0.5
    // falls in the last second of 1969.
    struct {
        const char* zone;
        double when;
        const char* text;
    } cases[] = {
        {"UTC0", 0.0, "1970/01/01 00:00:00"},
        {"UTC0", 1734567890.999, "2024/12/19 00:24:50"},
        {"JST-9", 1734567890.0, "2024/12/19 09:24:50"},
        {"EST5", 1734567890.0, "2024/12/18 19:24:50"},
        {"UTC0", -0.5, "1969/12/31 23:59:59"},
    };
    const char* previous = std::getenv("TZ");
    // The text is copied because setenv may make the pointer from getenv invalid. Afterwards
    // previous only tells whether TZ was set at all.
    std::string saved = previous ? previous : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(FormatRecordDate(c.when), c.text);
    }
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // The clock is passed in and stands at 365 days after the epoch, which makes the date fixed.
    const HighScoreRecord record = HighScores({}, [] { return 86400.0 * 365; }).RecordOf(61234);
    EXPECT_EQ(record, HighScoreRecord("User name", 61234, "1971/01/01 00:00:00"));
    if (previous)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace pellumo
