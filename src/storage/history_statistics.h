// SPDX-License-Identifier: Apache-2.0
#pragma once

// The figures and the charts' data of the statistics screen, from the
// history alone: pure, so a table of histories tests them, and cheap enough
// (one pass and one sort) to run whenever the screen opens or its period
// changes, never once a frame.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "storage/game_history.h"

namespace pellumo {

enum class HistoryPeriod { All = 0, ThisMonth = 1, ThisWeek = 2 };

// The first second of the period that holds `now`, in local time (weeks start
// on Monday); the smallest time for All.
std::int64_t PeriodStart(HistoryPeriod period, std::int64_t now);

struct HistoryFigures {
    int played = 0;
    int won = 0;
    int endedEarly = 0;
    double winRate = 0;  // 0 to 1; 0 with no games
    // Over won games only: an ended game's time says nothing of speed.
    std::optional<std::int32_t> bestMs, medianMs, meanMs;
    int currentStreak = 0;  // wins since the last game ended early
    int longestStreak = 0;

    bool operator==(const HistoryFigures&) const = default;
};

struct HistoryCharts {
    static constexpr std::size_t kRecentGames = 50;
    static constexpr std::size_t kMedianWindow = 5;
    static constexpr int kBins = 10;

    // The times of the last 50 won games, oldest first, and beside each the
    // median of it and the (up to) four won games before it.
    std::vector<std::int32_t> recentTimes;
    std::vector<std::int32_t> movingMedian;
    // The period's histogram of won times: kBins bins from binStartMs, each
    // binWidthMs wide (the last also holds the slowest time); empty without wins.
    std::vector<int> histogram;
    std::int32_t binStartMs = 0, binWidthMs = 0;
    // Hints and undos of the last 50 games, won or not, oldest first.
    std::vector<std::int32_t> recentHints, recentUndos;

    bool operator==(const HistoryCharts&) const = default;
};

struct HistoryStatistics {
    HistoryFigures figures;
    HistoryCharts charts;
};

// `entries` oldest first, as GameHistory keeps them; only games finished at or
// after PeriodStart(period, now) count.
HistoryStatistics ComputeStatistics(std::span<const GameHistoryEntry> entries, HistoryPeriod period,
                                    std::int64_t now);

}  // namespace pellumo
