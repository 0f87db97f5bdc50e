// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/daily_calendar.h"
#include "common/deal_text.h"

namespace pellumo::server {

// The daily deal: deal number N belongs to one calendar date, and each player
// plays it on their own local date, so its board stays open for about fifty
// hours around the world.

inline constexpr int64_t kDayMs = 86'400'000;
// How far a player's clock may be from universal time: the time zones run
// from UTC-12 to UTC+14, and the server accepts any local date within 14 h
// of its own on either side.
inline constexpr int64_t kWidestOffsetMs = 14 * 3'600'000LL;
// A result played offline arrives late; it still counts this long after the
// deal's window closed (a day: one night without a network).
inline constexpr int64_t kOfflineGraceMs = kDayMs;

// The local calendar day (days since 1970-01-01) of a moment at an offset.
int64_t LocalDay(int64_t utc_ms, int64_t offset_ms);

// Deal 1 is the deal of 2027-01-01 (the numbering the game shares).
using common::DayOfDeal;
using common::DealOfDay;
using common::kFirstDealDay;

// The deal a player whose clock is `offset_ms` from universal time plays now;
// nothing for an offset no time zone has, or a day before deal 1.
std::optional<int64_t> DealFor(int64_t now_ms, int64_t offset_ms);

// Whether deal `deal` can still be started now (somewhere it is that date),
// and whether a result of it is still taken (its window and the grace).
bool DealOpen(int64_t deal, int64_t now_ms);
bool ResultTaken(int64_t deal, int64_t now_ms);
// Every deal whose result is still taken now, oldest first: today's and the
// neighbouring dates somewhere on Earth, and those in their grace.
std::vector<int64_t> DealsTakingResults(int64_t now_ms);

// Whether deal `missed` may be revealed for playing unranked to a player
// whose own date's deal is `today`: an earlier deal of the same month,
// closed everywhere (so it cannot be rehearsed for a ranked run).
bool MissedDealPlayable(int64_t missed, int64_t today, int64_t now_ms);

// The deal drawn for number `deal` from the server's secret: the same for
// everyone, and nobody without the secret can work out tomorrow's.
common::Deal DailyDeal(std::string_view secret, int64_t deal);

// The boards of the daily deals still open, each drawn once for its number:
// a deal equal to one of them must not reach the challenge pool, where it
// could be fetched and rehearsed before a ranked run.
class OpenDailyDeals {
  public:
    explicit OpenDailyDeals(std::string secret) : secret_(std::move(secret)) {}
    // The number of the open daily deal `deal` is, if it is one.
    std::optional<int64_t> Match(const common::Deal& deal, int64_t now_ms);

  private:
    std::string secret_;
    std::mutex mutex_;
    std::map<int64_t, common::Deal> drawn_;  // only the numbers open at the last look
};

// A player's streak: consecutive deal numbers played, not days of a clock,
// so a time zone or a flight never breaks one. One freeze is earned for
// every seven deals in a row, at most two held; a missed deal uses one up.
struct Streak {
    int64_t last_deal = 0;  // the last deal that counted, 0 for none
    int64_t length = 0;
    int freezes = 0;
    bool operator==(const Streak&) const = default;
};
inline constexpr int kMostFreezes = 2;
inline constexpr int kDealsPerFreeze = 7;

// The streak after the first ranked run of `deal`. An earlier deal played
// late (a missed one of the month) changes nothing.
Streak AfterDeal(Streak s, int64_t deal);
// The streak as it stands at `current` (today's deal): broken when more deals
// were missed than freezes can cover. Nothing is used up by looking.
int64_t StreakShown(const Streak& s, int64_t current);
// The freezes held at `current`: those the deals missed since the last one
// played would use are gone already (a streak broken keeps its freezes).
int FreezesHeld(const Streak& s, int64_t current);

}  // namespace pellumo::server
