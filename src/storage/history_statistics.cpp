// SPDX-License-Identifier: Apache-2.0
#include "storage/history_statistics.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace pellumo {
namespace {

// The middle of a sorted run; the mean of the two middles, rounded down, when even.
std::int32_t MedianOfSorted(const std::vector<std::int32_t>& sorted) {
    // The run must not be empty. With 5 values the middle is position 2; with 4 it is the mean of
    // positions 1 and 2.
    const std::size_t n = sorted.size(), mid = n / 2;
    if (n % 2) return sorted[mid];
    // Added in 64 bits, since two large 32-bit times could overflow.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(sorted[mid - 1]) + sorted[mid]) /
                                     2);
}

}  // namespace

std::int64_t PeriodStart(HistoryPeriod period, std::int64_t now) {
    // The smallest value lets any finish time pass the filter in ComputeStatistics().
    if (period == HistoryPeriod::All) return std::numeric_limits<std::int64_t>::min();
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return std::numeric_limits<std::int64_t>::min();
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Makes mktime work out whether summer time held at that midnight. Keeping the flag of now
    // would move the start by an hour when the clocks changed in between.
    local.tm_isdst = -1;
    // For the week, tm_wday counts from Sunday as 0, so Wednesday (3) goes back 2 days, Sunday (0)
    // goes back 6 and Monday none.
    if (period == HistoryPeriod::ThisMonth)
        local.tm_mday = 1;
    else
        local.tm_mday -= (local.tm_wday + 6) % 7;  // back to Monday; mktime mends the month
    return static_cast<std::int64_t>(std::mktime(&local));
}

HistoryStatistics ComputeStatistics(std::span<const GameHistoryEntry> entries, HistoryPeriod period,
                                    std::int64_t now) {
    HistoryStatistics out;
    HistoryFigures& f = out.figures;
    HistoryCharts& c = out.charts;
    const std::int64_t from = PeriodStart(period, now);
    // The entries must be ordered oldest first: everything after the first match is taken without
    // another look at its date.
    const auto first =
        std::find_if(entries.begin(), entries.end(),
                     [from](const GameHistoryEntry& e) { return e.finishedAt >= from; });
    const std::span<const GameHistoryEntry> games(first, entries.end());

    std::vector<std::int32_t> wonTimes;
    wonTimes.reserve(games.size());
    std::int64_t total = 0;
    int streak = 0;
    for (const GameHistoryEntry& e : games) {
        ++f.played;
        if (!e.won) {
            ++f.endedEarly;
            // Streaks live within the chosen period, so wins before its start do not count towards
            // them.
            streak = 0;
            continue;
        }
        ++f.won;
        f.longestStreak = std::max(f.longestStreak, ++streak);
        wonTimes.push_back(e.timeMs);
        total += e.timeMs;
    }
    f.currentStreak = streak;
    if (f.played) f.winRate = static_cast<double>(f.won) / f.played;

    const std::size_t recentGames = std::min(games.size(), HistoryCharts::kRecentGames);
    for (const GameHistoryEntry& e : games.last(recentGames)) {
        c.recentHints.push_back(e.hints);
        c.recentUndos.push_back(e.undos);
    }
    const std::size_t recentWins = std::min(wonTimes.size(), HistoryCharts::kRecentGames);
    // The medians look back past the shown wins, so wonTimes has to stay in playing order until
    // they are done.
    const std::size_t skipped = wonTimes.size() - recentWins;
    c.recentTimes.assign(wonTimes.end() - static_cast<std::ptrdiff_t>(recentWins), wonTimes.end());
    std::vector<std::int32_t> window;
    // Gives one median for each entry of recentTimes. With a window of 5, win 6 would use wins 2
    // to 6, and win 1 only wins 0 and 1.
    for (std::size_t i = 0; i < recentWins; ++i) {
        const std::size_t at = skipped + i;
        const std::size_t begin =
            at + 1 >= HistoryCharts::kMedianWindow ? at + 1 - HistoryCharts::kMedianWindow : 0;
        window.assign(wonTimes.begin() + static_cast<std::ptrdiff_t>(begin),
                      wonTimes.begin() + static_cast<std::ptrdiff_t>(at + 1));
        std::sort(window.begin(), window.end());
        c.movingMedian.push_back(MedianOfSorted(window));
    }

    // Without a win there is nothing to divide by and no front() to read; the time figures and
    // histogram keep their defaults.
    if (wonTimes.empty()) return out;
    f.meanMs = static_cast<std::int32_t>(total / static_cast<std::int64_t>(wonTimes.size()));
    std::sort(wonTimes.begin(), wonTimes.end());
    f.bestMs = wonTimes.front();
    f.medianMs = MedianOfSorted(wonTimes);
    // Whole seconds per bin, so the axis reads plainly.
    const std::int64_t lo = wonTimes.front() / 1000 * 1000;
    const std::int64_t span = static_cast<std::int64_t>(wonTimes.back()) - lo;
    // Rounds the width up to whole seconds, at least one. With 10 bins, a span of 64300 would give
    // 74299 / 10000 = 7, so 7000 ms.
    const std::int64_t width = std::max<std::int64_t>(
        1000, (span + HistoryCharts::kBins * 1000 - 1) / (HistoryCharts::kBins * 1000) * 1000);
    c.binStartMs = static_cast<std::int32_t>(lo);
    c.binWidthMs = static_cast<std::int32_t>(width);
    c.histogram.assign(HistoryCharts::kBins, 0);
    for (std::int32_t t : wonTimes) {
        // The slowest time can fall exactly on the outer edge: with 10 bins of 7000 ms, 70000
        // above the start gives 10, which is put into bin 9.
        const std::int64_t bin = std::min<std::int64_t>((t - lo) / width, HistoryCharts::kBins - 1);
        ++c.histogram[static_cast<std::size_t>(bin)];
    }
    return out;
}

}  // namespace pellumo
