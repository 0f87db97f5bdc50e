// SPDX-License-Identifier: Apache-2.0
// The daily deal's calendar, its draw, its window and the streaks, on a
// clock given to each case.
#include "server/scores/daily_deal.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace pellumo::server {
namespace {

constexpr int64_t kHour = 3'600'000;
// 2027-03-10 00:00 UTC: deal 69.
constexpr int64_t kMarch10 = (kFirstDealDay + 68) * kDayMs;

TEST(DailyDeal, TheDealFollowsTheLocalDate) {
    struct Case {
        const char* name;
        int64_t now_ms;
        int64_t offset_ms;
        std::optional<int64_t> deal;
    };
    const Case cases[] = {
        {"midnight UTC", kMarch10, 0, 69},
        {"a minute before, in UTC", kMarch10 - 60'000, 0, 68},
        {"UTC+14 is a day ahead by 10:00", kMarch10 + 10 * kHour, 14 * kHour, 70},
        {"UTC-11 is still the day before", kMarch10 + 10 * kHour, -11 * kHour, 68},
        {"UTC+5:30 at 18:29 UTC", kMarch10 + 18 * kHour + 29 * 60'000, 5 * kHour + 30 * 60'000, 69},
        {"UTC+5:30 at 18:30 UTC", kMarch10 + 18 * kHour + 30 * 60'000, 5 * kHour + 30 * 60'000, 70},
        {"no zone is 15 h ahead", kMarch10, 15 * kHour, std::nullopt},
        {"no zone is 15 h behind", kMarch10, -15 * kHour, std::nullopt},
        {"the first deal", kFirstDealDay * kDayMs, 0, 1},
        {"before the first deal", kFirstDealDay * kDayMs - 1, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DealFor(c.now_ms, c.offset_ms), c.deal) << c.name;
}

TEST(DailyDeal, TheSameDealForTheSameDateAndAnotherTheNextWhichNobodyCanWorkOut) {
    const common::Deal today = DailyDeal("server secret", 69);
    EXPECT_EQ(DailyDeal("server secret", 69), today) << "two players, one date";
    EXPECT_NE(DailyDeal("server secret", 70), today) << "the next date";
    EXPECT_NE(DailyDeal("another secret", 69), today) << "the secret makes the deal";
    const std::set<int> tiles(today.begin(), today.end());
    EXPECT_EQ(tiles.size(), 144u);
    EXPECT_EQ(*tiles.begin(), 0);
    EXPECT_EQ(*tiles.rbegin(), 143);
}

TEST(DailyDeal, UtcMinus11AndUtcPlus14BothPlayDealNWithinItsWindow) {
    const int64_t deal = 69;
    for (const int64_t offset : {-11 * kHour, 14 * kHour, -12 * kHour, 0 * kHour}) {
        // Every moment of the local date at that offset, hour by hour.
        const int64_t start = DayOfDeal(deal) * kDayMs - offset;
        for (int64_t t = start; t < start + kDayMs; t += kHour) {
            EXPECT_EQ(DealFor(t, offset), deal) << offset / kHour << " h, " << (t - start) / kHour;
            EXPECT_TRUE(DealOpen(deal, t)) << offset / kHour << " h, " << (t - start) / kHour;
        }
    }
    // About fifty hours in all: from 00:00 at UTC+14 to 24:00 at UTC-14.
    EXPECT_FALSE(DealOpen(deal, DayOfDeal(deal) * kDayMs - 14 * kHour - 1));
    EXPECT_TRUE(DealOpen(deal, DayOfDeal(deal) * kDayMs - 14 * kHour));
    EXPECT_TRUE(DealOpen(deal, DayOfDeal(deal) * kDayMs + 38 * kHour - 1));
    EXPECT_FALSE(DealOpen(deal, DayOfDeal(deal) * kDayMs + 38 * kHour));
    // A result played offline is taken for the grace after the window.
    EXPECT_TRUE(ResultTaken(deal, DayOfDeal(deal) * kDayMs + 38 * kHour + kOfflineGraceMs - 1));
    EXPECT_FALSE(ResultTaken(deal, DayOfDeal(deal) * kDayMs + 38 * kHour + kOfflineGraceMs));
    EXPECT_FALSE(ResultTaken(deal, DayOfDeal(deal) * kDayMs - 14 * kHour - 1));
}

// The deals open at a moment: every one whose result is still taken, so a
// deal that could still be ranked is never handed out as a challenge.
TEST(DailyDeal, TheOpenDealsAreThoseWhoseResultsAreStillTaken) {
    using V = std::vector<int64_t>;
    struct Case {
        const char* name;
        int64_t now_ms;
        V deals;
    };
    const Case cases[] = {
        {"10:00 UTC: the next date begins at UTC+14", kMarch10 + 10 * kHour, V{67, 68, 69, 70}},
        {"a moment before it", kMarch10 + 10 * kHour - 1, V{67, 68, 69}},
        {"14:00 UTC: deal 67's grace is over", kMarch10 + 14 * kHour, V{68, 69, 70}},
        {"midnight UTC", kMarch10, V{67, 68, 69}},
        {"the first deal's date", kFirstDealDay * kDayMs, V{1}},
        {"before any deal's window", kFirstDealDay * kDayMs - 14 * kHour - 1, V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(DealsTakingResults(c.now_ms), c.deals) << c.name;
    // Every half hour of a week: no deal missed, none too many.
    for (int64_t t = kMarch10 - 3 * kDayMs; t < kMarch10 + 4 * kDayMs; t += kHour / 2) {
        V all;
        for (int64_t deal = 1; deal < 200; ++deal)
            if (ResultTaken(deal, t)) all.push_back(deal);
        EXPECT_EQ(DealsTakingResults(t), all) << (t - kMarch10) / kHour << " h";
    }
}

TEST(DailyDeal, AnOpenDailyDealIsKnownByItsBoardAndOnlyWhileOpen) {
    OpenDailyDeals open("server secret");
    const int64_t now = kMarch10 + 10 * kHour;
    common::Deal similar = DailyDeal("server secret", 69);
    std::swap(similar[0], similar[1]);
    struct Case {
        const char* name;
        common::Deal deal;
        int64_t now_ms;
        std::optional<int64_t> match;
    };
    const Case cases[] = {
        {"today's", DailyDeal("server secret", 69), now, 69},
        {"tomorrow's, begun at UTC+14", DailyDeal("server secret", 70), now, 70},
        {"in its grace", DailyDeal("server secret", 67), now, 67},
        {"closed", DailyDeal("server secret", 66), now, std::nullopt},
        {"two tiles swapped", similar, now, std::nullopt},
        {"another secret's", DailyDeal("another secret", 69), now, std::nullopt},
        {"today's, two days later", DailyDeal("server secret", 69), now + 2 * kDayMs, 69},
        {"today's, three days later", DailyDeal("server secret", 69), now + 3 * kDayMs,
         std::nullopt},
        {"deal 67 again once closed", DailyDeal("server secret", 67), now + 4 * kHour,
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(open.Match(c.deal, c.now_ms), c.match) << c.name;
}

TEST(DailyDeal, AStreakSurvivesAFlightFromUtcPlus9ToUtcMinus8) {
    // Deal 69 played in Tokyo on its evening; the flight lands in Seattle
    // the "same" morning, where deal 69 is today again; deal 70 the next day.
    const int64_t tokyo = 9 * kHour, seattle = -8 * kHour;
    Streak s;
    const int64_t evening_in_tokyo = DayOfDeal(69) * kDayMs - tokyo + 20 * kHour;
    s = AfterDeal(s, *DealFor(evening_in_tokyo, tokyo));
    const int64_t landing = evening_in_tokyo + 10 * kHour;
    EXPECT_EQ(DealFor(landing, seattle), 69);
    s = AfterDeal(s, *DealFor(landing, seattle));  // played already: nothing changes
    EXPECT_EQ(s.length, 1);
    const int64_t next_day = landing + 20 * kHour;
    EXPECT_EQ(DealFor(next_day, seattle), 70);
    s = AfterDeal(s, *DealFor(next_day, seattle));
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(StreakShown(s, 71), 2);
}

TEST(DailyDeal, FreezesAreEarnedEverySevenDealsAtMostTwoAndUsedForMissedOnes) {
    Streak s;
    for (int64_t d = 1; d <= 6; ++d) s = AfterDeal(s, d);
    EXPECT_EQ(s, (Streak{6, 6, 0}));
    EXPECT_EQ(FreezesHeld(Streak{}, 6), 0);
    s = AfterDeal(s, 7);
    EXPECT_EQ(s.freezes, 1) << "seven in a row";
    for (int64_t d = 8; d <= 21; ++d) s = AfterDeal(s, d);
    EXPECT_EQ(s.freezes, 2) << "at most two held";
    EXPECT_EQ(s.length, 21);
    // Deal 22 missed: a freeze covers it, shown and used.
    EXPECT_EQ(StreakShown(s, 23), 21);
    s = AfterDeal(s, 23);
    EXPECT_EQ(s, (Streak{23, 22, 1}));
    // Held as the page shows them: today not yet played uses none.
    EXPECT_EQ(FreezesHeld(s, 23), 1);
    EXPECT_EQ(FreezesHeld(s, 24), 1);
    EXPECT_EQ(FreezesHeld(s, 25), 0) << "deal 24 missed: its freeze is gone";
    // Two missed with one freeze left: the streak starts again, freeze kept.
    EXPECT_EQ(FreezesHeld(s, 26), 1);
    EXPECT_EQ(StreakShown(s, 26), 0);
    s = AfterDeal(s, 26);
    EXPECT_EQ(s, (Streak{26, 1, 1}));
    // An old deal played late (the month's calendar) is no part of it.
    EXPECT_EQ(AfterDeal(s, 24), s);
}

}  // namespace
}  // namespace pellumo::server
