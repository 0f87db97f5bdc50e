// SPDX-License-Identifier: Apache-2.0
#include "storage/daily_book.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/atomic_file.h"
#include "record_fixtures.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

using testing::TempFolder;

// Checks that a daily book's runs survive the trip through its file and that damaged bytes are not
// taken for runs. Where the file matters, one DailyBook writes runs made by SomeRun into a
// temporary folder and a second book loads that folder, so what is compared came from disk and not
// from memory. A book with a folder is loaded before its first Add or BeginRun. The line format is
// tested apart from any folder, on payloads sealed with WrapPayload, and the trimming of old runs
// on a book that has no folder.
DailyRun SomeRun(int64_t deal, int32_t ms, DailyRunState state) {
    DailyRun r;
    r.deal = deal;
    r.ms = ms;
    r.hints = 1;
    r.state = state;
    r.player = "guest123";
    r.token = "10.1700000000000.0123456789abcdef0123456789abcdef";
    r.record = "AQID+/==";
    r.rank = state == DailyRunState::Ranked ? 3 : 0;
    r.played = 1'799'000'000;
    return r;
}

TEST(DailyBook, RunsGoOutAndComeBackThroughTheFile) {
    TempFolder folder;
    {
        DailyBook book(folder.path());
        book.Load();
        EXPECT_TRUE(book.Runs().empty());
        EXPECT_TRUE(book.Add(SomeRun(10, 61'000, DailyRunState::Waiting)));
        EXPECT_TRUE(book.Add(SomeRun(10, 70'000, DailyRunState::NotRanked)));
        // Update takes a whole run and an index, so the change is made on a copy of the stored
        // run. Only the state differs; the time and token must come through unchanged.
        DailyRun ranked = book.Runs()[0];
        ranked.state = DailyRunState::Ranked;
        EXPECT_TRUE(book.Update(0, ranked));
    }
    DailyBook again(folder.path());
    again.Load();
    ASSERT_EQ(again.Runs().size(), 2u);
    EXPECT_EQ(again.Runs()[0].state, DailyRunState::Ranked);
    EXPECT_EQ(again.Runs()[0].token, SomeRun(10, 1, DailyRunState::Waiting).token);
    EXPECT_EQ(again.Runs()[1], SomeRun(10, 70'000, DailyRunState::NotRanked));
    ASSERT_NE(again.FirstCounted(10), nullptr);
    // Both runs are of deal 10, added with 61'000 and then 70'000 ms; the earlier one is given
    // back.
    EXPECT_EQ(again.FirstCounted(10)->ms, 61'000);
    EXPECT_EQ(again.FirstCounted(11), nullptr);
}

TEST(DailyBook, ADamagedFileIsKeptAsideAndNothingIsWrittenOverAFileNotRead) {
    const std::string good = EncodeDailyBook({SomeRun(4, 50'000, DailyRunState::Waiting)});
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // The length stays right here, so only the changed content can give the damage away.
    flipped[20] ^= 0x40;
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 3)},
        {"a flipped bit", flipped},
        {"another file", "PHS1 not a daily book at all"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // The unnamed stream is closed at the end of this statement, so all the bytes are in the
        // file before Load opens it.
        std::ofstream(folder.path() / kDailyBookFileName, std::ios::binary) << c.bytes;
        DailyBook book(folder.path());
        book.Load();
        EXPECT_TRUE(book.Runs().empty()) << c.what;
        const auto aside = book.TakeKeptAside();
        ASSERT_TRUE(aside) << c.what;
        std::string error;
        EXPECT_EQ(common::ReadWholeFile(*aside, &error), c.bytes) << c.what;
        // The next run starts a good book beside the one kept.
        EXPECT_TRUE(book.Add(SomeRun(5, 40'000, DailyRunState::Waiting))) << c.what;
        DailyBook again(folder.path());
        again.Load();
        EXPECT_EQ(again.Runs().size(), 1u) << c.what;
    }
}

// The run in play is written when its token comes; a new one takes its
// place; its win replaces it.
TEST(DailyBook, ARunInPlayIsKeptWithItsTokenAndOnlyOneAtATime) {
    TempFolder folder;
    {
        DailyBook book(folder.path());
        book.Load();
        ASSERT_TRUE(book.Add(SomeRun(9, 61'000, DailyRunState::Ranked)));
        DailyRun first = SomeRun(10, 0, DailyRunState::Waiting);
        first.token = "10.1.first";
        // The run goes in as Waiting and is read back as Playing, so BeginRun sets that state
        // itself. The second call replaces the first run in play, which leaves two runs with the
        // ranked one of deal 9, not three.
        ASSERT_TRUE(book.BeginRun(first));
        DailyRun second = SomeRun(10, 0, DailyRunState::Waiting);
        second.token = "10.2.second";
        ASSERT_TRUE(book.BeginRun(second));
        EXPECT_EQ(book.FirstCounted(10), nullptr) << "a run in play counts for nothing yet";
    }
    DailyBook again(folder.path());
    again.Load();
    ASSERT_EQ(again.Runs().size(), 2u);
    EXPECT_EQ(again.Runs()[0].state, DailyRunState::Ranked);
    EXPECT_EQ(again.Runs()[1].state, DailyRunState::Playing);
    EXPECT_EQ(again.Runs()[1].token, "10.2.second");
    EXPECT_EQ(again.Runs()[1].ms, 0);
}

TEST(DailyBook, LinesThatAreNoRunsMakeTheFileDamaged) {
    // A full line has twelve fields parted by tabs, with the deal first, the time second and the
    // state fourth. A time of 0 is refused here in states 0 and 3, though a run in play is stored
    // with it.
    const std::string lines[] = {
        "0\t1\t0\t0\tp\tt\tr\t0\t0\t0\t0\t0\n",   // deal 0
        "4\t0\t0\t0\tp\tt\tr\t0\t0\t0\t0\t0\n",   // no time
        "4\t0\t0\t3\tp\tt\tr\t0\t0\t0\t0\t0\n",   // no time, and not in play
        "4\t-5\t0\t5\tp\tt\tr\t0\t0\t0\t0\t0\n",  // a time below none
        "4\t10\t0\t9\tp\tt\tr\t0\t0\t0\t0\t0\n",  // no such state
        "4\t10\t0\t0\tp\tt\tr\t0\t0\t0\t0\n",     // a field short
        "4\t10\tx\t0\tp\tt\tr\t0\t0\t0\t0\t0\n",  // not a number
    };
    for (const std::string& line : lines) {
        std::string why;
        // Each inside a good envelope, so that only the line is wrong.
        EXPECT_FALSE(DecodeDailyBook(WrapPayload({'P', 'D', 'L', '1'}, 1, line), &why)) << line;
        EXPECT_NE(why.find("line 1"), std::string::npos) << line << why;
    }
}

TEST(DailyBook, TheOldestSettledRunsMakeRoomAndNoWaitingRunIsDropped) {
    DailyBook book;  // in memory
    book.Add(SomeRun(1, 1000, DailyRunState::Waiting));
    // Together with the waiting run this adds kMostRuns + 6, so six have to go. The waiting run is
    // the oldest and still stays; the settled runs of 1000 to 1005 ms are dropped, which puts 1006
    // right behind it.
    for (std::size_t i = 0; i < DailyBook::kMostRuns + 5; ++i)
        book.Add(SomeRun(2, 1000 + static_cast<int32_t>(i), DailyRunState::NotRanked));
    EXPECT_EQ(book.Runs().size(), DailyBook::kMostRuns);
    EXPECT_EQ(book.Runs()[0].state, DailyRunState::Waiting);
    EXPECT_EQ(book.Runs()[1].ms, 1006);
}

}  // namespace
}  // namespace pellumo
