// SPDX-License-Identifier: Apache-2.0
#include "server/base/periods.h"

#include <cstdio>

#include "common/score_protocol.h"

namespace pellumo::server {

namespace {

constexpr int64_t kDayMs = 86'400'000;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division rounds towards zero, which would put times before 1970 in the wrong day: -1 /
    // kDayMs is 0, and this step makes it -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

std::optional<Period> ParsePeriod(std::string_view word) {
    for (Period period : kAllPeriods)
        if (word == common::kPeriodWords[int(period)]) return period;
    return std::nullopt;
}

int64_t PeriodStartMs(Period period, int64_t unix_ms) {
    const int64_t day = FloorDiv(unix_ms, kDayMs);
    switch (period) {
        case Period::kAllTime:
            return 0;
        case Period::kDaily:
            return day * kDayMs;
        case Period::kWeekly: {
            // 1970-01-01 was a Thursday, so day + 3 counts from a Monday.
            const int64_t since_monday = ((day + 3) % 7 + 7) % 7;
            return (day - since_monday) * kDayMs;
        }
    }
    return 0;
}

std::string FormatUtc(int64_t unix_ms) {
    const int64_t days = FloorDiv(unix_ms, kDayMs);
    const int64_t ms_of_day = unix_ms - days * kDayMs;
    // Civil date from a day count (Howard Hinnant's algorithm), free of the
    // process's time zone and locale.
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months count from March, so mp 10 and 11 are January and February of the next civil year.
    // Day 0 gives yoe 369, doy 306 and mp 10, hence 1970-01-01.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const int64_t secs = ms_of_day / 1000;
    char text[160];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return text;
}

}  // namespace pellumo::server
