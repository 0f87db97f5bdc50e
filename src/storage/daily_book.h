// SPDX-License-Identifier: Apache-2.0
#pragma once

// The book of daily runs "dailyRuns.gd1": every daily deal this player finished
// here, ranked or not, and the runs still waiting to go to the score centre
// (played offline, or before a failed submission), so that none is lost when
// the game closes before they are sent.
//
// File: the checked envelope of checked_file.h, magic "PDL1", version 1; the
// payload is text, one run a line, its fields separated by TABs:
//   deal, ms, hints, state, player, token, record (Base64), rank, total,
//   faster_than, streak, played (seconds since 1970)
// A run in play (state 5) holds as its record the deal alone, and as
// `played` the time its token came.
// A damaged file is kept aside (NAME.damaged) and the book starts empty.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace pellumo {

inline constexpr char kDailyBookFileName[] = "dailyRuns.gd1";

enum class DailyRunState : std::uint8_t {
    Waiting = 0,    // not yet taken by the score centre: sent when it can be
    Ranked = 1,     // the player's first run of the deal, on its board
    NotRanked = 2,  // a later run of a deal already ranked: kept here only
    Practice = 3,   // a missed deal of the month, played after its day
    Refused = 4,    // the score centre would not take it (closed, not replayed)
    Playing = 5,    // its token taken and its deal on the board: no time yet
};

struct DailyRun {
    std::int64_t deal = 0;
    std::int32_t ms = 0;
    std::int32_t hints = 0;
    DailyRunState state = DailyRunState::Waiting;
    std::string player;  // the name the run token was given to
    std::string token;
    std::string record;  // the move record, Base64
    std::int32_t rank = 0, total = 0, fasterThan = 0, streak = 0;
    std::int64_t played = 0;  // seconds since 1970

    bool operator==(const DailyRun&) const = default;
};

// The file's bytes for a list of runs, and back. Pure, for tests.
std::string EncodeDailyBook(const std::vector<DailyRun>& runs);
std::optional<std::vector<DailyRun>> DecodeDailyBook(std::string_view bytes, std::string* why);

class DailyBook {
  public:
    // The most runs kept: the oldest settled ones go first, a waiting one never.
    static constexpr std::size_t kMostRuns = 1000;

    // The book in `folder` (none: kept in memory only).
    explicit DailyBook(std::filesystem::path folder = {},
                       const engine::Logger& log = engine::ProcessLog());

    // Reads the file again; a damaged one is kept aside and the book starts empty.
    void Load();
    const std::vector<DailyRun>& Runs() const { return runs_; }
    // Adds a run and writes the book; false when the write failed (the run
    // stays in memory and goes with the next write).
    bool Add(DailyRun run);
    // Replaces run `index` and writes the book.
    bool Update(std::size_t index, DailyRun run);
    // A run begins: it takes the place of any other run still in play (one
    // board, one run), and is written at once, token and deal.
    bool BeginRun(DailyRun run);
    // The first run of `deal` that is on its board or waiting to be.
    const DailyRun* FirstCounted(std::int64_t deal) const;
    // Where a damaged file went at the last load, once.
    std::optional<std::filesystem::path> TakeKeptAside();

  private:
    bool Save();
    std::filesystem::path FileName() const { return folder_ / kDailyBookFileName; }

    std::filesystem::path folder_;
    const engine::Logger* log_;
    std::vector<DailyRun> runs_;
    std::optional<std::filesystem::path> keptAside_;
    // A file that could not be read or moved aside is never written over.
    bool untouchable_ = false;
};

}  // namespace pellumo
