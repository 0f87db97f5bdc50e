// SPDX-License-Identifier: Apache-2.0
#include "storage/history_statistics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pellumo {
namespace {

// Wednesday 2027-03-17 12:00:00 UTC.
constexpr std::int64_t kNow = 1805284800;
// In seconds, like finishedAt. Stepping back by whole days this way is exact here because the
// tests run in UTC, where no day is shortened or lengthened by a clock change.
constexpr std::int64_t kDay = 86400;

// The periods are local time: the tests read them in UTC.
class HistoryStatisticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string because the pointer from getenv may no longer be valid after setenv
        // changes the variable.
        if (const char* tz = std::getenv("TZ")) saved_ = tz, hadTz_ = true;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again, so that local time conversions follow the new value.
        tzset();
    }
    // An unset TZ is not the same as an empty one, so hadTz_ decides between restoring the old
    // value and removing the variable.
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string saved_;
    bool hadTz_ = false;
};

// A history written as one letter a game, oldest first: W won, E ended
// early; times in seconds beside the wins.
std::vector<GameHistoryEntry> History(const std::string& games, std::vector<int> seconds,
                                      std::int64_t start = kNow - 3600) {
    std::vector<GameHistoryEntry> out;
    std::size_t t = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        GameHistoryEntry e;
        e.id = "g" + std::to_string(i);
        // One second apart keeps the games in the order of the letters.
        e.finishedAt = start + static_cast<std::int64_t>(i);
        e.won = games[i] == 'W';
        // at() throws when a history has more wins than times. A game ended early gets 999
        // seconds, which would upset the median and the mean if it were counted among the wins.
        e.timeMs = e.won ? seconds.at(t++) * 1000 : 999000;
        e.hints = static_cast<int>(i % 3);
        e.undos = static_cast<int>(i % 2);
        out.push_back(e);
    }
    return out;
}

TEST_F(HistoryStatisticsTest, FiguresOfFixedHistories) {
    using O = std::optional<std::int32_t>;
    // The figures in want are games played, won and ended early, the share won, the best, median
    // and mean time, then the current and the longest streak. In the ties case 75, 75, 75 and 80
    // seconds have the median 75000 ms but the mean 305 / 4 = 76250 ms. Without a win the three
    // times are empty, not zero.
    struct Case {
        const char* name;
        std::string games;
        std::vector<int> seconds;
        HistoryFigures want;
    } cases[] = {
        {"no games", "", {}, {}},
        {"one win", "W", {90}, {1, 1, 0, 1.0, O(90000), O(90000), O(90000), 1, 1}},
        {"one ended early", "E", {}, {1, 0, 1, 0.0, {}, {}, {}, 0, 0}},
        {"a streak broken and begun again",
         "WWWEWW",
         {100, 200, 300, 400, 500},
         {6, 5, 1, 5.0 / 6, O(100000), O(300000), O(300000), 2, 3}},
        {"ended last: no current streak",
         "WWE",
         {60, 80},
         {3, 2, 1, 2.0 / 3, O(60000), O(70000), O(70000), 0, 2}},
        {"ties: the best and the median are the tied time",
         "WWWW",
         {75, 75, 75, 80},
         {4, 4, 0, 1.0, O(75000), O(75000), O(76250), 4, 4}},
        {"even count: the median between the middles",
         "WEW",
         {61, 64},
         {3, 2, 1, 2.0 / 3, O(61000), O(62500), O(62500), 1, 1}},
    };
    for (const Case& c : cases) {
        const HistoryFigures got =
            ComputeStatistics(History(c.games, c.seconds), HistoryPeriod::All, kNow).figures;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST_F(HistoryStatisticsTest, PeriodsStartAtTheMonthAndAtMonday) {
    EXPECT_EQ(PeriodStart(HistoryPeriod::ThisMonth, kNow), 1803859200);  // 2027-03-01
    // kNow is Wednesday noon, so Monday's midnight lies two and a half days or 216000 seconds
    // earlier.
    EXPECT_EQ(PeriodStart(HistoryPeriod::ThisWeek, kNow), 1805068800);   // Monday 2027-03-15
    // A Monday morning is in its own week; a Sunday in the week before.
    EXPECT_EQ(PeriodStart(HistoryPeriod::ThisWeek, 1805068800 + 60), 1805068800);
    // One minute before Monday's midnight is still Sunday, the last day of a week, so the start is
    // seven days further back.
    EXPECT_EQ(PeriodStart(HistoryPeriod::ThisWeek, 1805068800 - 60), 1805068800 - 7 * kDay);
    // Early in a month the week began in the month before.
    EXPECT_EQ(PeriodStart(HistoryPeriod::ThisWeek, 1806541200), 1806278400);  // Thu 1 April

    // The fourth game keeps the time History gave it, an hour or so before kNow, and so falls into
    // each period.
    std::vector<GameHistoryEntry> games = History("WWWW", {10, 20, 30, 40});
    games[0].finishedAt = 1803859200 - 1;  // February
    // The start of a period belongs to it: this game counts for the month, the one a second
    // earlier does not.
    games[1].finishedAt = 1803859200;      // the month's first second
    games[2].finishedAt = 1805068800 - 1;  // last week
    // The games get slower with time, so the best time tells which game is the first one let in.
    struct Case {
        HistoryPeriod period;
        int played;
        std::int32_t best;
    } cases[] = {{HistoryPeriod::All, 4, 10000},
                 {HistoryPeriod::ThisMonth, 3, 20000},
                 {HistoryPeriod::ThisWeek, 1, 40000}};
    for (const Case& c : cases) {
        const HistoryFigures f = ComputeStatistics(games, c.period, kNow).figures;
        EXPECT_EQ(f.played, c.played) << static_cast<int>(c.period);
        EXPECT_EQ(f.bestMs, c.best) << static_cast<int>(c.period);
    }
}

TEST_F(HistoryStatisticsTest, ChartsData) {
    const HistoryCharts none = ComputeStatistics({}, HistoryPeriod::All, kNow).charts;
    EXPECT_TRUE(none.recentTimes.empty());
    EXPECT_TRUE(none.histogram.empty());

    const HistoryCharts few =
        ComputeStatistics(History("WEWWWW", {50, 10, 40, 20, 30}), HistoryPeriod::All, kNow).charts;
    EXPECT_EQ(few.recentTimes, (std::vector<std::int32_t>{50000, 10000, 40000, 20000, 30000}));
    // The median of up to five times ending at each win: 50 alone, then 50 and 10 give 30, then
    // 50, 10 and 40 give 40.
    EXPECT_EQ(few.movingMedian, (std::vector<std::int32_t>{50000, 30000, 40000, 30000, 30000}));
    // Hints and undos cover the game ended early too, hence six values beside five times.
    EXPECT_EQ(few.recentHints, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(few.recentUndos, (std::vector<std::int32_t>{0, 1, 0, 1, 0, 1}));
    // 10 s to 50 s in ten bins of 4 s: the slowest in the last bin.
    EXPECT_EQ(few.binStartMs, 10000);
    EXPECT_EQ(few.binWidthMs, 4000);
    // 20 s falls in bin (20 - 10) / 4 = 2 and 40 s in bin 7. 50 s would come to bin 10, so it is
    // held in bin 9.
    EXPECT_EQ(few.histogram, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));

    const HistoryCharts same =
        ComputeStatistics(History("WW", {7, 7}), HistoryPeriod::All, kNow).charts;
    // Equal times span nothing, so the width falls back to one second instead of zero and both
    // games land in the first bin.
    EXPECT_EQ(same.binWidthMs, 1000);
    EXPECT_EQ(same.histogram[0], 2);

    // Only the last 50 games, and the moving median reaches back past them.
    std::vector<int> seconds;
    for (int i = 0; i < 60; ++i) seconds.push_back(100 + i);
    const HistoryCharts many =
        ComputeStatistics(History(std::string(60, 'W'), seconds), HistoryPeriod::All, kNow).charts;
    ASSERT_EQ(many.recentTimes.size(), 50u);
    EXPECT_EQ(many.recentTimes.front(), 110000);
    // The first win shown took 110 s, and its median is that of 106 to 110 s, four of which are
    // too old to be shown themselves.
    EXPECT_EQ(many.movingMedian.front(), 108000);
    EXPECT_EQ(many.recentHints.size(), 50u);
    int total = 0;
    for (int n : many.histogram) total += n;
    // The histogram counts the wins of the whole period, not just the 50 shown.
    EXPECT_EQ(total, 60);
}

}  // namespace
}  // namespace pellumo
