// SPDX-License-Identifier: Apache-2.0
// The record of one game's moves, small enough to travel with its score, and
// its replay by the rules themselves: a score centre believes a time only
// when the record it came with is a real win of the deal at that time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/deal_text.h"
#include "rules/play_state.h"

namespace pellumo::rules {

enum class StepKind : uint8_t {
    Remove = 0,  // a tile taken off its cell
    Draw = 1,    // the tile on `cell` became the current tile (no time of its own)
    Undo = 2,
    Hint = 3,
};

struct RecordStep {
    StepKind kind = StepKind::Remove;
    int cell = 0;    // 1 to 144 for Remove and Draw; 0 otherwise
    int32_t ms = 0;  // milliseconds since the step timed before it (or since play began)

    bool operator==(const RecordStep&) const = default;
};

struct MoveRecord {
    common::Deal deal{};  // the natural index of the tile dealt on each cell
    std::vector<RecordStep> steps;

    bool operator==(const MoveRecord&) const = default;
};

// A game with both undo chains run back to the start makes about 320
// removals; twice that, with the deal, is far more than any real game needs.
inline constexpr size_t kMaxRecordSteps = 1024;
inline constexpr size_t kMaxRecordBytes = 1 + common::kDealTiles + kMaxRecordSteps * 6;

// The quickest a person taps one tile after another. Two fingers drumming
// on one spot reach about 14 taps a second (70 ms); finding the next tile
// of a kind among 144 takes far longer, so anything quicker is a machine.
inline constexpr int32_t kFastestStepMs = 70;

// One byte of format, the deal (one byte a cell), then each step as a
// base-128 number holding (ms << 2 | kind), followed for Remove and Draw by
// the cell in one byte. A whole game of 106 removals and its ~30 draws is
// about 145 + 106 * 3 + 30 * 2 = 520 bytes.
std::string EncodeMoveRecord(const MoveRecord& record);
// Nothing, with `why` saying what is wrong, for bytes that are not a record.
std::optional<MoveRecord> DecodeMoveRecord(std::string_view bytes, std::string* why);

// The state just before the opening hole: every tile dealt and face up.
PlayState DealtState(const common::Deal& deal);

struct ReplayVerdict {
    bool verified = false;
    std::string why;       // for a record that does not replay: the first fault found
    int hints = 0;         // hints asked for during the game
    int32_t playedMs = 0;  // the steps' times added up
};

// Replays the record from the deal through the opening hole: every removal
// must be a legal tap, every draw a tile that could be drawn, every step at
// least `kFastestStepMs` after the one before, the board clear at the end,
// and the claimed time within one millisecond after the last step.
// `each`, when given, sees the state after every step that has a time, with
// the step's index, as the replay goes.
ReplayVerdict ReplayMoveRecord(
    const MoveRecord& record, int64_t claimedMs,
    const std::function<void(size_t step, const PlayState& state)>& each = {});

// The state a record of a game still in play has brought the board to,
// every step held to the rules as in the replay; nothing, with `why`, for
// a record that does not replay so far.
std::optional<PlayState> ReplayedSoFar(const MoveRecord& record, std::string* why = nullptr);

// Collects a game's record as it is played. A game it did not see begin
// has no record, unless its moves so far are handed back (a resumed game).
class MoveRecorder {
  public:
    void Begin(const common::Deal& deal);
    // Goes on from the steps of `sofar`, its clock at their sum.
    void Resume(MoveRecord sofar);
    void Forget() { open_ = false; }
    bool Open() const { return open_; }

    // `atMs`: the play clock when the step was made.
    void Removed(int cell, int32_t atMs);
    void Drew(int cell);
    void Undid(int32_t atMs);
    void Hinted(int32_t atMs);

    const MoveRecord& Record() const { return record_; }

  private:
    void Timed(StepKind kind, int cell, int32_t atMs);

    MoveRecord record_;
    int32_t lastMs_ = 0;
    bool open_ = false;
};

}  // namespace pellumo::rules
