// SPDX-License-Identifier: Apache-2.0
#include "storage/game_history.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/atomic_file.h"
#include "record_fixtures.h"
#include "storage/checked_file.h"
#include "storage/high_scores.h"

namespace pellumo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Checks the game history from its byte format up to the list that adds, trims and merges games.
// Game makes an entry with every field filled, and Slurp and Spill read and write raw files past
// the class, so bytes can be compared exactly. The format tests rebuild payloads and seal them
// again to reach the checks on single fields. The list tests often open the folder with a second
// GameHistory, or write the file before the first call, to show that the file and not memory
// carries the entries.
GameHistoryEntry Game(std::string id, std::int64_t at, std::int32_t ms, bool won = true) {
    GameHistoryEntry e;
    e.id = std::move(id);
    e.finishedAt = at;
    e.timeMs = ms;
    e.completion = won ? 10000 : 4250;
    e.won = won;
    e.hints = 2;
    e.undos = 1;
    e.kind = GameKind::Challenge;
    e.verified = Verified::Yes;
    return e;
}

// Reads in binary, so no byte is translated. A file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The unnamed stream closes at the end of the statement, so the file is complete when this
// returns.
void Spill(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(GameHistoryFile, EncodesAndDecodesEveryField) {
    GameHistoryEntry other = Game("b-2", 0, 0, false);
    other.kind = GameKind::Relaxed;
    other.verified = Verified::No;
    other.uploaded = true;
    // The last second of the year 9999 in UTC, the latest finish the decoder takes. This entry
    // also differs from the first in kind, verified, won and uploaded, so a field that is not
    // stored would show.
    other.finishedAt = 253402300799;
    const std::vector<GameHistoryEntry> entries = {Game("a1", 1800000000, 123456), other};
    std::string why;
    auto back = DecodeGameHistoryFile(EncodeGameHistoryFile(entries), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, entries);
    auto none = DecodeGameHistoryFile(EncodeGameHistoryFile({}), &why);
    ASSERT_TRUE(none) << why;
    EXPECT_TRUE(none->empty());
}

TEST(GameHistoryFile, RefusesWhatDoesNotAddUp) {
    const std::string good = EncodeGameHistoryFile({Game("a1", 10, 20)});
    // The payload alone is a four-byte count followed by the entries, so substr(4) below is the
    // single entry without its count.
    std::string payload(*UnwrapPayload(good, {'P', 'G', 'H', '1'}, 1, nullptr));
    auto wrap = [](const std::string& p) { return WrapPayload({'P', 'G', 'H', '1'}, 1, p); };
    std::string twice = payload.substr(4) + payload.substr(4);
    std::string twoCount;
    AppendU32(twoCount, 2);
    std::string bigCount;
    // One more than the limit of 10000. The count alone has to be refused, as only one entry
    // follows it.
    AppendU32(bigCount, 10001);
    std::string badFlags = payload;
    // Counted from the end of the entry, the flags are the third byte and the kind is the second,
    // so these two edits hold whatever the length of the id.
    badFlags[badFlags.size() - 3] = 9;
    std::string badKind = payload;
    badKind[badKind.size() - 2] = 7;
    std::string badId = payload;
    badId[5] = ' ';
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 5), ""},
        {"a bit flipped",
         [&] {
             std::string b = good;
             // Not sealed again after the change, so this one has to fail at the checksum. The
             // cases made with wrap get past it.
             b[14] ^= 1;
             return b;
         }(),
         "checksum"},
        {"a foreign file", EncodeHighScoreFile({}), ""},
        {"the same id twice", wrap(twoCount + twice), "twice"},
        {"over the cap", wrap(bigCount + payload.substr(4)), "over the limit"},
        {"unknown flags", wrap(badFlags), "flags"},
        {"unknown kind", wrap(badKind), "kind"},
        {"a space in the id", wrap(badId), "id"},
        {"stray bytes", wrap(payload + "x"), "stray"},
        {"a finish past 9999", EncodeGameHistoryFile({Game("late", 1LL << 40, 1)}), "finish"},
        {"a finish before 1970", EncodeGameHistoryFile({Game("early", -1, 1)}), "finish"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(DecodeGameHistoryFile(c.bytes, &why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST(GameHistoryFile, IdsAreFreshAndFitEverywhere) {
    const std::string a = NewGameId(), b = NewGameId();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsValidGameId(a));
    // Spaces, commas, quotes and control characters are all refused, and the next lines set the
    // greatest length at 64.
    for (const char* bad : {"", "a b", "a,b", "a\"b", "\x01"})
        EXPECT_FALSE(IsValidGameId(bad)) << bad;
    EXPECT_FALSE(IsValidGameId(std::string(65, 'a')));
    EXPECT_TRUE(IsValidGameId(std::string(64, 'a')));
}

TEST(GameHistory, AddsKeepsOrderAndSkipsAnIdItHas) {
    TempFolder folder;
    GameHistory history(folder.path());
    ASSERT_TRUE(history.Add(Game("late", 300, 1)));
    ASSERT_TRUE(history.Add(Game("early", 100, 2)));
    // Adding an id that is already there succeeds but changes nothing: the entry keeps its time of
    // 1 and its finish of 300. Calling Add again for the same game therefore does no harm.
    ASSERT_TRUE(history.Add(Game("late", 999, 3)));
    GameHistory again(folder.path());
    again.Load();
    ASSERT_EQ(again.entries().size(), 2u);
    EXPECT_EQ(again.entries()[0].id, "early");
    EXPECT_EQ(again.entries()[1].timeMs, 1);
    // A negative time makes the entry invalid, and Add refuses it.
    GameHistoryEntry bad = Game("x", 1, -1);
    EXPECT_FALSE(history.Add(bad));
}

TEST(GameHistory, DropsTheOldestPastTheCap) {
    TempFolder folder;
    std::vector<GameHistoryEntry> full;
    for (std::size_t i = 0; i < GameHistory::kMaxEntries; ++i)
        full.push_back(Game("g" + std::to_string(i), static_cast<std::int64_t>(i), 1000));
    std::string error;
    // The full list is written to the file directly, which avoids one Add for each entry.
    ASSERT_TRUE(common::WriteFileAtomic(folder.path() / kGameHistoryFileName,
                                        EncodeGameHistoryFile(full), &error))
        << error;
    GameHistory history(folder.path());
    // No Load comes first, so Add has to read the file itself. The new entry makes one too many,
    // and g0, with the earliest finish, goes.
    ASSERT_TRUE(history.Add(Game("newest", 1 << 30, 5)));
    ASSERT_EQ(history.entries().size(), GameHistory::kMaxEntries);
    EXPECT_EQ(history.entries().front().id, "g1");
    EXPECT_EQ(history.entries().back().id, "newest");
}

TEST(GameHistory, ADamagedOrOversizedFileIsKeptAsideAndTheHighScoresAreLeftAlone) {
    std::string oversized = EncodeGameHistoryFile({});
    // Begins like a good empty history but is stretched to 2 MiB, so it is its size that is out of
    // bounds.
    oversized.resize(2u << 20, 'x');
    for (const std::string& bytes : {std::string("not a history"), oversized}) {
        TempFolder folder;
        Spill(folder.path() / kHighScoreFileName, EncodeHighScoreFile({{"me", 5, "d"}}));
        // Taken before the history is opened and compared at the end, to show that moving the
        // damaged file aside and writing a new one leaves its neighbour in the folder as it was.
        const std::string scores = Slurp(folder.path() / kHighScoreFileName);
        Spill(folder.path() / kGameHistoryFileName, bytes);
        GameHistory history(folder.path());
        history.Load();
        EXPECT_TRUE(history.entries().empty());
        auto aside = history.TakeKeptAside();
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->filename(), "savedGames.history.damaged");
        EXPECT_EQ(Slurp(*aside), bytes);
        // The path is handed over once; a second call has nothing to tell.
        EXPECT_FALSE(history.TakeKeptAside());
        ASSERT_TRUE(history.Add(Game("a", 1, 1)));
        history.Load();
        EXPECT_EQ(history.entries().size(), 1u);
        EXPECT_EQ(Slurp(folder.path() / kHighScoreFileName), scores);
    }
}

TEST(GameHistory, MergesWithoutDuplicatesAndTracksUploads) {
    TempFolder folder;
    GameHistory history(folder.path());
    ASSERT_TRUE(history.Add(Game("mine", 200, 1)));
    ASSERT_TRUE(history.Add(Game("shared", 300, 2)));
    EXPECT_EQ(history.NotUploaded().size(), 2u);
    GameHistoryEntry theirs = Game("theirs", 100, 3);
    // Merge must ignore this flag: what it takes in is marked as uploaded whatever the entry says.
    theirs.uploaded = false;
    auto joined = history.Merge({theirs, Game("shared", 300, 2), Game("bad id", 5, 5)});
    ASSERT_TRUE(joined);
    // Only theirs is new. The shared game is already here, and the id with a space is skipped
    // without failing the rest.
    EXPECT_EQ(*joined, 1u);
    ASSERT_EQ(history.entries().size(), 3u);
    EXPECT_EQ(history.entries()[0].id, "theirs");
    EXPECT_TRUE(history.entries()[0].uploaded);
    // The shared game was not added again, but its place in the merged list marks the copy here as
    // uploaded. That leaves only mine.
    ASSERT_EQ(history.NotUploaded().size(), 1u);
    EXPECT_EQ(history.NotUploaded()[0].id, "mine");
    // Nothing new is still a success, so the result is 0 and not an empty optional.
    EXPECT_EQ(history.Merge({theirs}), std::optional<std::size_t>(0));
    // The mark has to reach the file, which the fresh history below confirms.
    ASSERT_TRUE(history.MarkUploaded({"mine"}));
    GameHistory again(folder.path());
    again.Load();
    EXPECT_TRUE(again.NotUploaded().empty());
    EXPECT_EQ(again.entries().size(), 3u);
}

TEST(GameHistory, AFolderThatCannotBeWrittenSaysSo) {
    TempFolder folder;
    GameHistory history(folder.path() / "not-there");
    EXPECT_FALSE(history.Add(Game("a", 1, 1)));
    // A history without a folder has nowhere to write, so Add reports failure just as it does for
    // a folder that is not there.
    GameHistory none;
    EXPECT_FALSE(none.Add(Game("a", 1, 1)));
}

}  // namespace
}  // namespace pellumo
