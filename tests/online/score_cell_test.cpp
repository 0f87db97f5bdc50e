// SPDX-License-Identifier: Apache-2.0
#include "online/score_cell.h"

#include <gtest/gtest.h>

namespace pellumo::online {
namespace {

// Server rows as the server sends them: rank, name, score, date, seconds.
std::vector<std::string> Rows(int from, int count, const std::string& playerAt = "",
                              int playerRank = 0) {
    std::vector<std::string> rows;
    for (int rank = from; rank < from + count; ++rank) {
        // The default `playerRank` of 0 matches no row as long as `from` is 1 or more, so every
        // row then gets a "p" name.
        const std::string name = rank == playerRank ? playerAt : "p" + std::to_string(rank);
        // Five fields and no sixth, so these rows carry no replay mark; rank 35 gets the score
        // 60035.
        rows.push_back(std::to_string(rank) + "\t" + name + "\t" + std::to_string(60000 + rank) +
                       "\t2026-12-01 10:00:00\t1764583200");
    }
    return rows;
}

// The result keeps a pointer to `rows`, so the caller's vector must outlive it; a temporary passed
// here would leave the pointer dangling.
CellSource Server(int kind, const std::vector<std::string>& rows, int rank, int total) {
    CellSource s;
    s.kind = kind;
    s.rows = &rows;
    s.myRank = rank;
    s.myScore = 187000;
    s.userName = "guest12345";
    s.total = total;
    // The player needs a row of their own only when ranked below what is loaded: 20 rows and rank
    // 35 give true, 50 rows and rank 35 false, and no rows with rank 0 false.
    s.extraRow = static_cast<int>(rows.size()) < rank;
    // The brackets, and the "t" below, let an expected string show which parts went through
    // `localize` or `timeScore`.
    s.localize = [](const std::string& k) { return "<" + k + ">"; };
    s.timeScore = [](int32_t v) { return "t" + std::to_string(v); };
    return s;
}

TEST(ScoreCell, TwentyOfFiftySevenWithThePlayerAtThirtyFive) {
    const auto rows = Rows(1, 20);
    const CellSource s = Server(1, rows, 35, 57);
    // 20 loaded rows, the player's own row and the next-page row.
    EXPECT_EQ(ServerRowCount(rows.size(), s.extraRow), 22);
    const CellContent first = SetRowNumber(s, 0);
    EXPECT_EQ(first.row, "01");
    EXPECT_EQ(first.name, "p1");
    EXPECT_EQ(first.score, "t60001");
    EXPECT_EQ(first.colour, kCellWhite);
    // Index 20 is just past the loaded rows 0 to 19, so its rank, name and score come from
    // `myRank`, `userName` and `myScore`, not from a server row.
    const CellContent own = SetRowNumber(s, 20);
    EXPECT_EQ(own.row, "35");
    EXPECT_EQ(own.name, "guest12345 * (<You>)");
    EXPECT_EQ(own.score, "t187000");
    EXPECT_EQ(own.colour, kCellOwn);
    const CellContent next = SetRowNumber(s, 21);
    EXPECT_FALSE(next.labelsShown);
    EXPECT_TRUE(next.buttonShown);
    // 57 - 20 leaves 37 entries, but the caption offers no more than a page of 10.
    EXPECT_EQ(next.caption, "<Next> 10 / <Total> 57");
    EXPECT_EQ(next.fontSize, 32);
}

TEST(ScoreCell, FiftyOfFiftySevenWithThePlayerAmongThem) {
    auto rows = Rows(1, 50, "guest12345", 35);
    CellSource s = Server(2, rows, 35, 57);
    // The player is already among the 50, so only the next-page row is added.
    EXPECT_EQ(ServerRowCount(rows.size(), s.extraRow), 51);
    // 57 - 50 = 7, less than a full page, so the remainder itself is shown.
    EXPECT_EQ(SetRowNumber(s, 50).caption, "<Next> 7 / <Total> 57");
    const CellContent own = SetRowNumber(s, 34);
    EXPECT_TRUE(own.own);
    EXPECT_EQ(own.score, "60035");  // a count of won games, not a time
    // The rank alone, or the name alone, is not the player's row.
    s.userName = "someone";
    EXPECT_FALSE(SetRowNumber(s, 34).own);
    s.userName = "guest12345";
    // `extraRow` needs no update, as rank 36 is still within the 50 loaded rows.
    s.myRank = 36;
    EXPECT_FALSE(SetRowNumber(s, 34).own);
}

TEST(ScoreCell, AllLoadedReadsTheTotalAlone) {
    const auto rows = Rows(1, 57);
    const CellSource s = Server(1, rows, 3, 57);
    EXPECT_EQ(ServerRowCount(rows.size(), s.extraRow), 58);
    EXPECT_EQ(SetRowNumber(s, 57).caption, "<Total> 57");
    // An empty table: the next-page row alone, reading the total.
    const std::vector<std::string> none;
    const CellSource empty = Server(1, none, 0, 0);
    EXPECT_EQ(ServerRowCount(0, empty.extraRow), 1);
    EXPECT_EQ(SetRowNumber(empty, 0).caption, "<Total> 0");
}

TEST(ScoreCell, RowsTooShortOrUnreadableAreNotDrawnOver) {
    // In turn: too few fields, a score that is no number, and a last field that is no number.
    const std::vector<std::string> rows = {"1\tAnn\t9", "2\tBo\tfast\tx\t1", "3\tCy\t9\tx\ty"};
    const CellSource s = Server(1, rows, 0, 3);
    for (int r = 0; r < 3; ++r) {
        const CellContent c = SetRowNumber(s, r);
        EXPECT_TRUE(c.row.empty() && c.name.empty() && c.score.empty()) << r;
    }
}

TEST(ScoreCell, OnlyATimeMarkedOneIsShownAsReplayed) {
    const std::string base = "\t60001\t2026-12-01 10:00:00\t1764583200";
    // Only a sixth field of exactly "1" marks the row; "0", none at all or "yes" leave it unmarked
    // but still drawn with its time.
    const std::vector<std::string> rows = {"1\tAnn" + base + "\t1", "2\tBo" + base + "\t0",
                                           "3\tCy" + base, "4\tDi" + base + "\tyes"};
    const CellSource s = Server(1, rows, 0, 4);
    const bool marked[] = {true, false, false, false};
    for (int r = 0; r < 4; ++r) {
        const CellContent c = SetRowNumber(s, r);
        EXPECT_EQ(c.verified, marked[r]) << rows[r];
        EXPECT_EQ(c.score, "t60001") << rows[r];
    }
}

// A server's name is drawn as far as the column holds it, and a name that is
// no text at all as "?"; a score below 0 is no row.
TEST(ScoreCell, NamesAreCutToTheColumnAndUnreadableOnesShowAsAQuestionMark) {
    const std::vector<std::string> rows = {"1\t" + std::string(200, 'n') + "\t9\tx\t1",
                                           "2\tB\xff\xfe\t9\tx\t1", "3\t\x1b[2J\t9\tx\t1",
                                           "4\tCy\t-9\tx\t1", "5\t007\t9\tx\t1"};
    const CellSource s = Server(1, rows, 0, 5);
    // 23 letters and the ellipsis make 24 characters, though the ellipsis alone takes three bytes
    // in UTF-8.
    EXPECT_EQ(SetRowNumber(s, 0).name, std::string(23, 'n') + "\xE2\x80\xA6");
    EXPECT_EQ(SetRowNumber(s, 1).name, "?");
    EXPECT_EQ(SetRowNumber(s, 2).name, "?");
    // The name "Cy" is good, but the negative score blanks the whole row.
    EXPECT_TRUE(SetRowNumber(s, 3).name.empty());
    EXPECT_EQ(SetRowNumber(s, 4).name, "007");  // a name needs no letter
}

TEST(ScoreCell, OwnTableRowsAndPlaceholders) {
    const std::vector<HighScoreRecord> records = {{"User name", 62000, "2026/12/01 10:00:00"},
                                                  {"User name", 65000, "2026/12/02 10:00:00"},
                                                  {"User name", 3723000, "2026/12/03 10:00:00"}};
    CellSource s;
    s.kind = 0;
    s.records = &records;
    s.timeScore = [](int32_t v) { return "t" + std::to_string(v); };
    const CellContent first = SetRowNumber(s, 0);
    EXPECT_EQ(first.row, "01");
    // For kind 0 the name column holds the time and the score column the date; the stored "User
    // name" is not shown.
    EXPECT_EQ(first.name, "t62000");
    EXPECT_EQ(first.score, "2026/12/01 10:00:00");
    // The three records fill rows 0 to 2, so 3 is the first placeholder.
    for (int r : {3, 6, 99}) {
        const CellContent c = SetRowNumber(s, r);
        EXPECT_EQ(c.row, TwoDigits(r + 1));
        EXPECT_EQ(c.name, "-");
        EXPECT_EQ(c.score, "-");
        EXPECT_FALSE(c.buttonShown);
    }
    EXPECT_EQ(SetRowNumber(s, 6).row, "07");
    // Two digits is a minimum width: 7 is padded to "07", while 100 keeps all three.
    EXPECT_EQ(SetRowNumber(s, 99).row, "100");
}

TEST(ScoreCell, CaptionWhenFewerThanOneRowIsLeft) {
    // A total the server lowered below what is loaded: no negative count.
    const auto rows = Rows(1, 12);
    const CellSource s = Server(1, rows, 0, 10);
    // 10 - 12 would be -2, so the "Next" part is dropped; rank 0 adds no own row, which makes
    // index 12 the next-page row.
    EXPECT_EQ(SetRowNumber(s, 12).caption, "<Total> 10");
}

}  // namespace
}  // namespace pellumo::online
