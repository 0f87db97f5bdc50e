// SPDX-License-Identifier: Apache-2.0
#pragma once

// The daily deal's numbering, which the game and the server share: deal 1
// belongs to 2027-01-01 and each calendar date after it to the next number.

#include <cstdint>

namespace pellumo::common {

// Days since 1970-01-01 of 2027-01-01.
inline constexpr int64_t kFirstDealDay = 20819;
inline constexpr int64_t DealOfDay(int64_t day) {
    return day - kFirstDealDay + 1;
}
inline constexpr int64_t DayOfDeal(int64_t deal) {
    return deal + kFirstDealDay - 1;
}

// The calendar date of a day number (days since 1970-01-01), proleptic
// Gregorian, for any day a deal can have.
struct CivilDate {
    int year = 1970, month = 1, day = 1;
};
constexpr CivilDate DateOfDay(int64_t z) {
    // Howard Hinnant's days-to-civil, for days on or after 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}
// The day number of the first of the month `date` is in.
constexpr int64_t FirstOfMonth(int64_t day) {
    return day - DateOfDay(day).day + 1;
}

}  // namespace pellumo::common
