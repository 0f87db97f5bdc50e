// SPDX-License-Identifier: Apache-2.0
#include "session/time_score.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace pellumo::session {

// Turns clock readings and step counts into play time, completion and display texts, keeping no
// state between calls. `PlayMilliseconds` measures both clocks with `ElapsedMilliseconds` and adds
// the carried time.
std::string TimeScoreText(int32_t iScore) {
    int s = (iScore < 0 ? 0 : iScore) / 1000;
    // 3725000 ms is 3725 s: h = 1, m = 62 % 60 = 2, c = 5, shown as 1:02:05.
    int m = (s / 60) % 60, c = s % 60, h = s / 3600;
    char buf[32];
    if (s < 3600)
        std::snprintf(buf, sizeof buf, "%d:%02d", m, c);
    else
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, m, c);
    return buf;
}

int32_t ElapsedMilliseconds(double fromSeconds, double toSeconds, float timeFactor) {
    double e = std::trunc((toSeconds - fromSeconds) * static_cast<double>(timeFactor));
    // Only NaN differs from itself, and converting it to an integer would be undefined.
    if (!(e == e)) return 0;
    if (e >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (e <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(e);
}

int32_t PlayMilliseconds(double wallFrom, double wallTo, double sawPass, float timeFactor,
                         int32_t carriedMs) {
    const int32_t byWall = ElapsedMilliseconds(wallFrom, wallTo, timeFactor);
    const int32_t seen = ElapsedMilliseconds(0.0, sawPass, timeFactor);
    // Summed in 64 bits, as two large int32 values could overflow. Carried 5000 with byWall -2000
    // and seen 3000 gives 8000.
    const int64_t total = int64_t{std::max(carriedMs, 0)} + std::max<int32_t>({byWall, seen, 0});
    return static_cast<int32_t>(std::clamp<int64_t>(total, 1, INT32_MAX));
}

float Completion(int steps) {
    return static_cast<float>(steps) / static_cast<float>(kRemovableTiles) * 100.f;
}

std::string LocalDateTimeText(double secondsSince1970) {
    // Floor, not truncation, keeps times before 1970 in their own second: -0.5 becomes -1.
    std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
    return buf;
}

}  // namespace pellumo::session
