// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::server {

// The periods of a leaderboard, numbered as the game numbers them.
enum class Period : int { kAllTime = 0, kWeekly = 1, kDaily = 2 };

inline constexpr Period kAllPeriods[] = {Period::kAllTime, Period::kWeekly, Period::kDaily};

// The period a request names (common::kPeriodWords).
std::optional<Period> ParsePeriod(std::string_view word);

// The start of the period that contains `unix_ms`, in ms: 0 for all time,
// 00:00 UTC of that day for daily, 00:00 UTC of that week's Monday for weekly.
int64_t PeriodStartMs(Period period, int64_t unix_ms);

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string FormatUtc(int64_t unix_ms);

}  // namespace pellumo::server
