// SPDX-License-Identifier: Apache-2.0
#include "server/scores/daily_deal.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "server/base/crypto.h"

namespace pellumo::server {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A source of numbers from the secret and the deal: SHA-256 in counter mode
// under HMAC, so the order of the deal follows from nothing else.
class DealStream {
  public:
    DealStream(std::string_view secret, int64_t deal)
        : secret_(secret), label_("daily deal " + std::to_string(deal)) {}
    uint32_t Next() {
        if (at_ + 8 > block_.size()) {
            block_ = HmacSha256Hex(secret_, label_ + " block " + std::to_string(counter_++));
            at_ = 0;
        }
        const uint32_t v = static_cast<uint32_t>(std::stoul(block_.substr(at_, 8), nullptr, 16));
        at_ += 8;
        return v;
    }
    // Uniform in [0, n), without the bias of a plain remainder.
    uint32_t Below(uint32_t n) {
        const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
        for (;;) {
            const uint32_t v = Next();
            if (v < limit) return v % n;
        }
    }

  private:
    std::string secret_, label_, block_;
    size_t at_ = 0;
    uint64_t counter_ = 0;
};

}  // namespace

int64_t LocalDay(int64_t utc_ms, int64_t offset_ms) {
    return FloorDiv(utc_ms + offset_ms, kDayMs);
}

std::optional<int64_t> DealFor(int64_t now_ms, int64_t offset_ms) {
    if (offset_ms < -kWidestOffsetMs || offset_ms > kWidestOffsetMs) return std::nullopt;
    const int64_t deal = DealOfDay(LocalDay(now_ms, offset_ms));
    if (deal < 1) return std::nullopt;
    return deal;
}

namespace {

// The deal's date is somewhere on Earth from its start at UTC+14 until its
// end at UTC-12; the server takes the widest offset on either side.
int64_t WindowStart(int64_t deal) {
    return DayOfDeal(deal) * kDayMs - kWidestOffsetMs;
}
int64_t WindowEnd(int64_t deal) {
    return (DayOfDeal(deal) + 1) * kDayMs + kWidestOffsetMs;
}

}  // namespace

bool DealOpen(int64_t deal, int64_t now_ms) {
    return deal >= 1 && now_ms >= WindowStart(deal) && now_ms < WindowEnd(deal);
}

bool ResultTaken(int64_t deal, int64_t now_ms) {
    return deal >= 1 && now_ms >= WindowStart(deal) && now_ms < WindowEnd(deal) + kOfflineGraceMs;
}

std::vector<int64_t> DealsTakingResults(int64_t now_ms) {
    // A window starts 14 h before its date and ends 14 h after it plus the
    // grace: the dates from the one at UTC+14 back past the grace's reach.
    const int64_t newest = DealOfDay(LocalDay(now_ms, kWidestOffsetMs));
    const int64_t oldest = DealOfDay(LocalDay(now_ms - kWidestOffsetMs - kOfflineGraceMs, 0)) - 1;
    std::vector<int64_t> deals;
    for (int64_t deal = std::max<int64_t>(1, oldest); deal <= newest; ++deal)
        if (ResultTaken(deal, now_ms)) deals.push_back(deal);
    return deals;
}

bool MissedDealPlayable(int64_t missed, int64_t today, int64_t now_ms) {
    return missed >= 1 && missed < today &&
           common::FirstOfMonth(DayOfDeal(missed)) == common::FirstOfMonth(DayOfDeal(today)) &&
           !DealOpen(missed, now_ms);
}

common::Deal DailyDeal(std::string_view secret, int64_t deal) {
    common::Deal cells{};
    std::iota(cells.begin(), cells.end(), 0);
    DealStream stream(secret, deal);
    for (int i = common::kDealTiles - 1; i > 0; --i)
        std::swap(cells[i], cells[stream.Below(static_cast<uint32_t>(i + 1))]);
    return cells;
}

std::optional<int64_t> OpenDailyDeals::Match(const common::Deal& deal, int64_t now_ms) {
    const std::vector<int64_t> open = DealsTakingResults(now_ms);
    std::lock_guard lock(mutex_);
    std::erase_if(drawn_, [&](const auto& entry) {
        return std::find(open.begin(), open.end(), entry.first) == open.end();
    });
    for (int64_t number : open) {
        auto it = drawn_.find(number);
        if (it == drawn_.end()) it = drawn_.emplace(number, DailyDeal(secret_, number)).first;
        if (it->second == deal) return number;
    }
    return std::nullopt;
}

Streak AfterDeal(Streak s, int64_t deal) {
    if (deal <= s.last_deal) return s;
    const int64_t missed = s.last_deal == 0 ? 0 : deal - s.last_deal - 1;
    if (s.last_deal == 0 || missed > s.freezes) {
        s.length = 1;
    } else {
        s.freezes -= static_cast<int>(missed);
        ++s.length;
    }
    s.last_deal = deal;
    if (s.length % kDealsPerFreeze == 0 && s.freezes < kMostFreezes) ++s.freezes;
    return s;
}

int64_t StreakShown(const Streak& s, int64_t current) {
    if (s.last_deal == 0) return 0;
    // Today's deal not played yet does not break the streak.
    const int64_t missed = current - s.last_deal - 1;
    return missed <= s.freezes ? s.length : 0;
}

int FreezesHeld(const Streak& s, int64_t current) {
    if (s.last_deal == 0) return s.freezes;
    const int64_t missed = std::max<int64_t>(0, current - s.last_deal - 1);
    return missed <= s.freezes ? s.freezes - static_cast<int>(missed) : s.freezes;
}

}  // namespace pellumo::server
