// SPDX-License-Identifier: Apache-2.0
#include "storage/game_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

#include "record_fixtures.h"

namespace pellumo {
namespace {

using testing::kStepTableRows;
using testing::MakeRecord;

// Checks that a GameRecord survives being written as TAB-separated text and read back, and that
// damaged text is refused with a reason. The tests that alter a record format one from MakeRecord,
// cut it apart with Split, change pieces by index and give the Join of them to ParseGameRecord.
// Split keeps empty pieces, so a text ending in a TAB yields one piece more than it has values,
// and Join restores the text exactly. The RecordDecimal tests cover the number format of the start
// time, also under a global locale that writes a decimal comma.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = text.find('\t', start);
        if (tab == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

// No TAB follows the last piece. The closing TAB of a record comes back only because Split left an
// empty piece at the end, so a case that cuts that piece off loses the TAB as well.
std::string Join(const std::vector<std::string>& pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) text += '\t';
        text += pieces[i];
    }
    return text;
}

TEST(GameRecord, RightAfterStartHas313ValuesInTheirPlaces) {
    GameRecord record = MakeRecord(0);
    std::string text = FormatGameRecord(record);
    std::vector<std::string> pieces = Split(text);

    ASSERT_EQ(pieces.size(), 314u);  // 313 values and the empty piece after the last TAB
    // 25 header values, 144 dealt cells and 144 tile states make 313.
    EXPECT_EQ(GameRecordValueCount(0), 313);
    EXPECT_EQ(pieces.back(), "");
    EXPECT_EQ(pieces[0], "0");
    EXPECT_EQ(pieces[1], "3");
    EXPECT_EQ(pieces[2], "1734567890.12345");
    EXPECT_EQ(pieces[7], "17");
    EXPECT_EQ(pieces[15], std::to_string(record.currentTile));
    EXPECT_EQ(pieces[24], "0");
    // With no steps the deal follows the header at 25 and the tile states start at 25 + 144 = 169.
    // A step puts its own row of 144 in front of the deal, so these offsets hold for step count 0
    // only.
    for (int cell = 0; cell < kRecordTiles; ++cell)
        EXPECT_EQ(pieces[25 + cell], std::to_string(record.dealt[cell]));
    int removed = 0;
    for (int j = 0; j < kRecordTiles; ++j) {
        EXPECT_EQ(pieces[169 + j], std::to_string(record.tileStates[j]));
        removed += pieces[169 + j] == "-1";
    }
    // MakeRecord marks the 38 tiles of the opening hole with -1, and with no steps made no other
    // tile is gone.
    EXPECT_EQ(removed, 38);
}

TEST(GameRecord, RoundTripsAtEveryStepCount) {
    // 106 is kStepTableRows, the limit passed to the parser below, so the last count fills the
    // table completely.
    for (int steps : {0, 1, 72, 73, 105, 106}) {
        SCOPED_TRACE(steps);
        GameRecord record = MakeRecord(steps, 100 + steps);
        std::string text = FormatGameRecord(record);
        // One more than the values, for the empty piece after the closing TAB.
        EXPECT_EQ(Split(text).size(), static_cast<std::size_t>(GameRecordValueCount(steps)) + 1);
        std::string why;
        std::optional<GameRecord> back = ParseGameRecord(text, kStepTableRows, &why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(*back, record);
    }
}

TEST(GameRecord, ReadsWhateverTheIgnoredPiecesHoldAndExtraPiecesAfterTheEnd) {
    std::vector<std::string> pieces = Split(FormatGameRecord(MakeRecord(3)));
    // Ignored means that the value has no effect, not that it goes unchecked: -12345 is still a
    // number, while "x" in piece 5 is among the broken cases.
    for (int piece : {0, 4, 5, 6, 11, 12, 13, 14, 16, 22}) pieces[piece] = "-12345";
    pieces[3] = "2,5";
    // Goes in before the empty last piece, so the text still ends in a TAB and the extra value
    // follows the last tile state.
    pieces.insert(pieces.end() - 1, "99");  // one value more than needed
    std::string why;
    std::optional<GameRecord> back = ParseGameRecord(Join(pieces), kStepTableRows, &why);
    ASSERT_TRUE(back) << why;
    // MakeRecord shuffles from a fixed default seed, so a second call builds the same record to
    // compare with.
    EXPECT_EQ(*back, MakeRecord(3));
}

TEST(GameRecord, ReadsARecordWithoutTheFinalTab) {
    std::string text = FormatGameRecord(MakeRecord(0));
    // Leaves 313 pieces, and the last tile state now runs to the end of the text instead of to a
    // TAB.
    text.pop_back();
    std::string why;
    EXPECT_TRUE(ParseGameRecord(text, kStepTableRows, &why)) << why;
}

struct BrokenCase {
    const char* name;
    int steps;                                   // of the good record the case starts from
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*breakIt)(std::vector<std::string>&);  // its damage
};

// The piece must exist already, as operator[] does not check the index.
void Set(std::vector<std::string>& p, int piece, const char* value) {
    p[piece] = value;
}

// What an index hits depends on the step count of its case. 25 + 144 + 3 is a dealt cell after one
// step, but with two steps that stretch is the second step row. "One value short" erases end() - 2
// because the very last piece is the empty one, and "one row short" leaves the count at 5 with
// four rows behind it.
const BrokenCase kBroken[] = {
    {"empty piece in the header", 0, [](auto& p) { Set(p, 7, ""); }},
    {"letters as the stage", 0, [](auto& p) { Set(p, 1, "three"); }},
    {"fraction as an integer", 0, [](auto& p) { Set(p, 8, "1.5"); }},
    {"plus sign", 0, [](auto& p) { Set(p, 9, "+1"); }},
    {"leading space", 0, [](auto& p) { Set(p, 10, " 1"); }},
    {"trailing space", 0, [](auto& p) { Set(p, 10, "1 "); }},
    {"hexadecimal", 0, [](auto& p) { Set(p, 23, "0x0"); }},
    {"beyond 32 bits", 0, [](auto& p) { Set(p, 7, "4294967296"); }},
    {"ignored piece not a number", 0, [](auto& p) { Set(p, 5, "x"); }},
    {"start time not a number", 0, [](auto& p) { Set(p, 2, "soon"); }},
    {"start time infinite", 0, [](auto& p) { Set(p, 2, "inf"); }},
    {"start time nan", 0, [](auto& p) { Set(p, 2, "nan"); }},
    {"start time two separators", 0, [](auto& p) { Set(p, 2, "1.734,5"); }},
    {"start time empty", 0, [](auto& p) { Set(p, 2, ""); }},
    {"piece 3 not a number", 0, [](auto& p) { Set(p, 3, "-"); }},
    {"step count negative", 0, [](auto& p) { Set(p, 24, "-1"); }},
    {"step count above the table", 106, [](auto& p) { Set(p, 24, "107"); }},
    {"step count larger than the rows", 0, [](auto& p) { Set(p, 24, "1"); }},
    {"step entry not an integer", 2, [](auto& p) { Set(p, 25 + 144 + 5, "a"); }},
    {"step entry beyond the board", 2, [](auto& p) { Set(p, 25 + 7, "145"); }},
    {"dealt cell repeated", 0, [](auto& p) { p[25 + 1] = p[25]; }},
    {"dealt index 144", 0, [](auto& p) { Set(p, 25 + 40, "144"); }},
    {"dealt index -1", 0, [](auto& p) { Set(p, 25 + 143, "-1"); }},
    {"dealt not an integer", 1, [](auto& p) { Set(p, 25 + 144 + 3, "7a"); }},
    {"tile state 145", 0, [](auto& p) { Set(p, 169 + 12, "145"); }},
    {"tile state -145", 0, [](auto& p) { Set(p, 169 + 12, "-145"); }},
    {"tile state not an integer", 0, [](auto& p) { Set(p, 312, "1e2"); }},
    {"current tile -2", 0, [](auto& p) { Set(p, 15, "-2"); }},
    {"current tile 144", 0, [](auto& p) { Set(p, 15, "144"); }},
    {"one value short", 0, [](auto& p) { p.erase(p.end() - 2); }},
    {"one row short", 5, [](auto& p) { p.erase(p.begin() + 25, p.begin() + 25 + 144); }},
    {"header only", 0, [](auto& p) { p.resize(25); }},
    {"ten pieces", 0, [](auto& p) { p.resize(10); }},
    {"one empty piece", 0, [](auto& p) { p.assign(1, ""); }},
    {"tabs only", 0, [](auto& p) { p.assign(314, ""); }},
};

TEST(GameRecord, RefusesEveryBrokenRecordWithAReason) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so the damage of one does not reach the next.
        std::vector<std::string> pieces = Split(FormatGameRecord(MakeRecord(c.steps)));
        c.breakIt(pieces);
        std::string why;
        EXPECT_FALSE(ParseGameRecord(Join(pieces), kStepTableRows, &why));
        EXPECT_FALSE(why.empty());
    }
}

// The same text as the "one empty piece" case gives, here passed directly rather than through
// Join.
TEST(GameRecord, RefusesTheEmptyText) {
    std::string why;
    EXPECT_FALSE(ParseGameRecord("", kStepTableRows, &why));
    EXPECT_FALSE(why.empty());
}

// The limit is inclusive and comes from the argument: 72 steps pass with 72 and fail with 71,
// though the fixture's own table has 106 rows.
TEST(GameRecord, StepLimitIsTheCallersTable) {
    std::string text = FormatGameRecord(MakeRecord(72));
    std::string why;
    EXPECT_TRUE(ParseGameRecord(text, 72, &why)) << why;
    EXPECT_FALSE(ParseGameRecord(text, 71, &why));
}

TEST(RecordDecimal, WritesWithAPointAndReadsBothSeparators) {
    EXPECT_EQ(FormatRecordDecimal(1734567890.12345), "1734567890.12345");
    EXPECT_EQ(FormatRecordDecimal(0.0), "0");
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"1734567890.12345", 1734567890.12345},
        {"1734567890,12345", 1734567890.12345},
        {"1,5", 1.5},
        {"-0,25", -0.25},
        {"0", 0.0},
        {"1.73456789012345E+09", 1734567890.12345},
        {"1,73456789012345E+09", 1734567890.12345},
        {"2e-3", 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> value = ParseRecordDecimal(c.text);
        ASSERT_TRUE(value);
        // Compared without tolerance, so the parser must round to the very double that the
        // compiler makes of the literal.
        EXPECT_EQ(*value, c.value);
    }
}

TEST(RecordDecimal, RoundTripsExactly) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> times(0.0, 4.0e9);
    for (int i = 0; i < 5000; ++i) {
        // Odd rounds take values in the range of start times. Even rounds scale them by a power of
        // two from -40 (i = 0) to 38 (i = 78), to reach very small and very large numbers too.
        double value = i % 2 ? times(random) : std::ldexp(times(random), -40 + i % 80);
        std::optional<double> back = ParseRecordDecimal(FormatRecordDecimal(value));
        ASSERT_TRUE(back) << FormatRecordDecimal(value);
        // Comparing the bytes is stricter than ==, which would take 0.0 and -0.0 for equal.
        EXPECT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << FormatRecordDecimal(value);
    }
}

// A player whose language writes "1,5" must get the same record as anyone else.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte 3, not the digit: digits go in groups of three, so a stream using this locale
    // writes the integer 1734567890 as 1.734.567.890.
    std::string do_grouping() const override { return "\3"; }
};

TEST(RecordDecimal, IgnoresTheGlobalLocale) {
    // The new locale owns the facet and deletes it, so there is no delete here. The call returns
    // the former global locale, needed for putting it back.
    std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // A stream takes the global locale at its construction, so the probe has to be made after the
    // switch.
    std::ostringstream probe;
    probe << 1.5;
    GameRecord record = MakeRecord(0);
    std::string text = FormatGameRecord(record);
    std::optional<GameRecord> back = ParseGameRecord(text, kStepTableRows, nullptr);
    // Put back before the first ASSERT, because a failing one leaves the test at once and later
    // tests would run with the comma locale.
    std::locale::global(previous);

    ASSERT_EQ(probe.str(), "1,5");  // the locale really was in force
    EXPECT_EQ(Split(text)[2], "1734567890.12345");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->puzzleStartTime, record.puzzleStartTime);
}

TEST(GameRecord, ReadsAStartTimeWrittenWithAComma) {
    std::vector<std::string> pieces = Split(FormatGameRecord(MakeRecord(4)));
    pieces[2] = "1734567890,12345";
    std::optional<GameRecord> back = ParseGameRecord(Join(pieces), kStepTableRows, nullptr);
    ASSERT_TRUE(back);
    // The comma changes only how the number is written, so the whole record equals the one saved
    // with a point.
    EXPECT_EQ(*back, MakeRecord(4));
}

}  // namespace
}  // namespace pellumo
