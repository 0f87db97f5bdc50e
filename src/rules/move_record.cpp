// SPDX-License-Identifier: Apache-2.0
#include "rules/move_record.h"

#include <algorithm>
#include <array>

#include "rules/reachability.h"
#include "rules/zhongzi.h"

namespace pellumo::rules {
namespace {

// Carries a game's moves through three forms: steps collected during play, a compact byte string,
// and a board state rebuilt by replay. MoveRecorder turns play clock readings into gaps between
// steps, and the encoder and decoder share one byte layout. ReplaySteps feeds the steps to the
// same Tap, Undo and Hint functions that play_state.cpp defines, so a record is judged by the
// rules and not by its own claims. ReplayedSoFar accepts an unfinished game, while
// ReplayMoveRecord also demands a cleared board and a matching time. Steps must stay in the order
// they were made, because both times and draws depend on what came before.
constexpr uint8_t kFormat = 1;
constexpr int kCells = common::kDealTiles;
// The base-128 number of a step carries at most five bytes: 32 bits of
// milliseconds and two of kind fit in 34.
constexpr int kMaxNumberBytes = 5;

// Encoder and decoder both ask this whether a cell byte follows the number, so a new kind with a
// cell has to be added here or the two would lose step with each other.
bool HasCell(StepKind kind) {
    return kind == StepKind::Remove || kind == StepKind::Draw;
}

// Writes seven bits at a time, lowest first, with the high bit set on every byte but the last. A
// Remove after 500 ms is 500 << 2 | 0 = 2000, which becomes 0xD0 (80 plus the high bit) and 0x0F
// (15 * 128 = 1920). Zero still takes one byte.
void PutNumber(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Leaves `at` just past the bytes it read. It gives nothing both when the input runs out in
// mid-number and when a fifth byte still has its high bit set.
std::optional<uint64_t> TakeNumber(std::string_view bytes, size_t& at) {
    uint64_t v = 0;
    for (int k = 0; k < kMaxNumberBytes && at < bytes.size(); ++k) {
        const auto b = static_cast<uint8_t>(bytes[at++]);
        v |= static_cast<uint64_t>(b & 0x7f) << (7 * k);
        if (!(b & 0x80)) return v;
    }
    return std::nullopt;
}

// Takes the verdict by value and hands it back, so the hints and time gathered before the refusal
// stay in the answer.
ReplayVerdict Refuse(ReplayVerdict v, std::string why) {
    v.verified = false;
    v.why = std::move(why);
    return v;
}

// Returns nullopt so that ReplaySteps can refuse in one statement, the reason travelling through
// `v`.
std::nullopt_t Fail(ReplayVerdict& v, std::string why) {
    v.verified = false;
    v.why = std::move(why);
    return std::nullopt;
}

std::string StepName(size_t k) {
    return "step " + std::to_string(k + 1);
}

}  // namespace

std::string EncodeMoveRecord(const MoveRecord& record) {
    std::string out;
    // Three bytes a step is an estimate: gaps up to 4095 ms fit a two-byte number, plus one byte
    // of cell. Longer gaps only make the string grow.
    out.reserve(1 + kCells + record.steps.size() * 3);
    out.push_back(static_cast<char>(kFormat));
    for (int natural : record.deal) out.push_back(static_cast<char>(natural));
    for (const RecordStep& s : record.steps) {
        // A negative time cast straight to 64 bits would need more bytes than TakeNumber accepts,
        // so it is raised to 0 first.
        const uint64_t ms =
            s.kind == StepKind::Draw ? 0 : static_cast<uint64_t>(std::max<int32_t>(s.ms, 0));
        PutNumber(out, ms << 2 | static_cast<uint64_t>(s.kind));
        if (HasCell(s.kind)) out.push_back(static_cast<char>(s.cell));
    }
    return out;
}

// Checks only the form of the bytes. Whether the moves are legal is left to the replay, and `why`
// is written only on failure.
std::optional<MoveRecord> DecodeMoveRecord(std::string_view bytes, std::string* why) {
    auto fail = [why](const char* text) -> std::optional<MoveRecord> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (bytes.size() > kMaxRecordBytes) return fail("record too long");
    if (bytes.size() < 1 + static_cast<size_t>(kCells)) return fail("record too short");
    if (static_cast<uint8_t>(bytes[0]) != kFormat) return fail("unknown record format");
    MoveRecord record;
    std::array<bool, kCells> seen{};
    for (int cell = 0; cell < kCells; ++cell) {
        const int natural = static_cast<uint8_t>(bytes[1 + cell]);
        // 144 different values below 144 can only be a full permutation, so each tile lies on
        // exactly one cell.
        if (natural >= kCells || seen[natural]) return fail("the deal is not 144 distinct tiles");
        seen[natural] = true;
        record.deal[cell] = natural;
    }
    size_t at = 1 + kCells;
    // A step takes at least one byte, so the bytes left bound the number of steps and a short
    // input reserves little.
    record.steps.reserve(std::min(kMaxRecordSteps, bytes.size() - at));
    while (at < bytes.size()) {
        if (record.steps.size() >= kMaxRecordSteps) return fail("too many steps");
        const auto number = TakeNumber(bytes, at);
        if (!number) return fail("a step is cut short");
        RecordStep s;
        // Two bits hold exactly the four kinds, so this cast cannot yield an unnamed one.
        s.kind = static_cast<StepKind>(*number & 3);
        const uint64_t ms = *number >> 2;
        // Five bytes can carry 35 bits, which leaves up to 33 for the time, more than `ms` can
        // hold.
        if (ms > static_cast<uint64_t>(INT32_MAX)) return fail("a step time out of range");
        s.ms = static_cast<int32_t>(ms);
        if (HasCell(s.kind)) {
            if (at >= bytes.size()) return fail("a step is cut short");
            s.cell = static_cast<uint8_t>(bytes[at++]);
            if (s.cell < 1 || s.cell > kCells) return fail("a step names no cell");
        }
        if (s.kind == StepKind::Draw && s.ms != 0) return fail("a draw carries a time");
        record.steps.push_back(s);
    }
    return record;
}

// Turns the deal around: it lists a tile for each cell, while the state lists a cell for each
// tile, indexed by natural index. An index out of range is skipped, leaving a default entry.
PlayState DealtState(const common::Deal& deal) {
    PlayState s;
    s.tiles.resize(kCells);
    for (int cell = 0; cell < kCells; ++cell) {
        const int natural = deal[cell];
        if (natural < 0 || natural >= kCells) continue;
        // Natural indices run colour by colour, nine orders of four copies.
        const int color = natural / 36 + 1, order = natural % 36 / 4 + 1;
        // Natural index 77 gives color 77 / 36 + 1 = 3 and order 77 % 36 / 4 + 1 = 5 / 4 + 1 = 2.
        // Cells count from 1, hence cell + 1.
        s.tiles[natural] = {cell + 1, KindKey(color, order), true, true};
    }
    s.playing = true;
    // The columns must match the number of tiles, or RemoveTile saves no positions and nothing can
    // be undone.
    s.steps.Allocate(kCells, kCells);
    return s;
}

namespace {

// The steps replayed from the deal through the opening hole, each held to
// the rules; the state after the last one, or nothing with `v.why`.
std::optional<PlayState> ReplaySteps(const MoveRecord& record, ReplayVerdict& v, int64_t& played,
                                     bool& drawOwedAtEnd,
                                     const std::function<void(size_t, const PlayState&)>& each) {
    PlayState s = DealtState(record.deal);
    // The step table is only undo's: without an undo in the record, the
    // replay spares itself a row of 144 cells written at every step.
    if (std::none_of(record.steps.begin(), record.steps.end(),
                     [](const RecordStep& step) { return step.kind == StepKind::Undo; }))
        s.steps = StepTable();
    // Undo allowances can be bought, so the record cannot be held to the
    // free ones; an undo never makes a game quicker.
    s.left.undo = static_cast<int>(kMaxRecordSteps);
    // The draws are the record's: the replay's own random source only
    // stands in for the game's and is overruled at every draw.
    engine::Random stand_in(0);
    Transition t = OpenHole(std::move(s), PatternCells(SetZhongZiInfoFixed12x12()), stand_in);
    s = std::move(t.state);
    // The opening ends with a draw, so the record's first step has to be the Draw that names it,
    // unless no tile was left to draw.
    bool drawOwed = s.current >= 0;
    played = 0;
    for (size_t k = 0; k < record.steps.size(); ++k) {
        const RecordStep& step = record.steps[k];
        // Refuses both a missing draw and a surplus one, so a record cannot swap its current tile
        // at will.
        if (drawOwed != (step.kind == StepKind::Draw))
            return Fail(v, StepName(k) + (drawOwed ? ": a draw was due" : ": no draw was due"));
        if (step.kind == StepKind::Draw) {
            const int tile = s.TileOn(step.cell);
            if (tile < 0 || !s.tiles[tile].faceUp)
                return Fail(v, StepName(k) + ": drew a cell no tile can be drawn from");
            // Replaces the tile that `stand_in` picked. Both fields change together, as they do in
            // DrawCurrent during play.
            s.current = s.selected = tile;
            drawOwed = false;
            continue;
        }
        if (!s.playing) return Fail(v, StepName(k) + ": made after the game ended");
        if (step.ms < kFastestStepMs)
            return Fail(v, StepName(k) + ": quicker than a person can tap");
        played += step.ms;
        const int before = s.current;
        switch (step.kind) {
            case StepKind::Remove: {
                const int tile = s.TileOn(step.cell);
                if (tile < 0) return Fail(v, StepName(k) + ": no tile on that cell");
                // The tap is judged as one on an unselected tile, and any outcome but the two
                // removals refuses the record.
                t = Tap(std::move(s), tile, false, stand_in);
                if (t.outcome != TapOutcome::RemoveCurrent &&
                    t.outcome != TapOutcome::RemoveSameKind)
                    return Fail(v, StepName(k) + ": that tile cannot be taken off now");
                break;
            }
            case StepKind::Undo:
                if (!CanUndo(s)) return Fail(v, StepName(k) + ": nothing to undo");
                t = Undo(std::move(s));
                break;
            case StepKind::Hint:
                ++v.hints;
                t = Hint(std::move(s), false);
                break;
            case StepKind::Draw:
                break;
        }
        s = std::move(t.state);
        // A changed `current` reveals a draw: RemoveTile draws only when no live copy of the old
        // kind is left, so the new tile cannot be the old one.
        drawOwed = s.current != before && s.current >= 0;
        // What the step drew belongs to it, as it does on the board.
        const size_t timed = k;
        if (drawOwed && k + 1 < record.steps.size() && record.steps[k + 1].kind == StepKind::Draw) {
            const int tile = s.TileOn(record.steps[k + 1].cell);
            if (tile >= 0 && s.tiles[tile].faceUp) {
                s.current = s.selected = tile;
                drawOwed = false;
                ++k;
            }
        }
        if (each) each(timed, s);
    }
    drawOwedAtEnd = drawOwed;
    return s;
}

}  // namespace

std::optional<PlayState> ReplayedSoFar(const MoveRecord& record, std::string* why) {
    ReplayVerdict v;
    int64_t played = 0;
    bool drawOwed = false;
    auto s = ReplaySteps(record, v, played, drawOwed, {});
    if (s && drawOwed) v.why = "the record ends before a draw", s.reset();
    if (!s && why) *why = v.why;
    return s;
}

ReplayVerdict ReplayMoveRecord(const MoveRecord& record, int64_t claimedMs,
                               const std::function<void(size_t, const PlayState&)>& each) {
    ReplayVerdict v;
    int64_t played = 0;
    bool drawOwed = false;
    std::optional<PlayState> replayed = ReplaySteps(record, v, played, drawOwed, each);
    if (!replayed) return v;
    const PlayState& s = *replayed;
    if (drawOwed) return Refuse(v, "the record ends before a draw");
    if (s.LiveCount() != 0) return Refuse(v, "the board is not clear");
    if (s.playing) return Refuse(v, "the game did not end");
    // Set before the time is compared, so a verdict refused for its time still tells what the
    // steps add up to.
    v.playedMs = static_cast<int32_t>(std::min<int64_t>(played, INT32_MAX));
    // With steps adding up to 61234 ms, claims of 61234 and 61235 pass, while 61233 and 61236 are
    // refused.
    if (claimedMs < played || claimedMs > played + 1)
        return Refuse(v, "the steps' times come to " + std::to_string(played) + " ms, not " +
                             std::to_string(claimedMs));
    v.verified = true;
    return v;
}

void MoveRecorder::Begin(const common::Deal& deal) {
    record_ = MoveRecord{deal, {}};
    lastMs_ = 0;
    open_ = true;
}

void MoveRecorder::Resume(MoveRecord sofar) {
    int64_t sum = 0;
    // Summed before `sofar` is moved from. Draws add 0, so the sum is the clock at the last timed
    // step.
    for (const RecordStep& step : sofar.steps) sum += step.ms;
    record_ = std::move(sofar);
    lastMs_ = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    open_ = true;
}

void MoveRecorder::Timed(StepKind kind, int cell, int32_t atMs) {
    if (!open_) return;
    if (record_.steps.size() >= kMaxRecordSteps) {
        // A record lacking one step could not be replayed beyond it, so recording stops for good
        // until Begin or Resume.
        open_ = false;
        return;
    }
    // The play clock never runs back here, so the steps add up to it.
    const int32_t ms = std::max(0, atMs - lastMs_);
    lastMs_ = std::max(lastMs_, atMs);
    record_.steps.push_back({kind, cell, ms});
}

void MoveRecorder::Removed(int cell, int32_t atMs) {
    Timed(StepKind::Remove, cell, atMs);
}

// Has to follow the removal that caused the draw, since the replay expects it right there. The
// clock reading stays untouched, so the next timed step counts from the step before the draw.
void MoveRecorder::Drew(int cell) {
    if (!open_) return;
    if (record_.steps.size() >= kMaxRecordSteps) {
        open_ = false;
        return;
    }
    record_.steps.push_back({StepKind::Draw, cell, 0});
}

void MoveRecorder::Undid(int32_t atMs) {
    Timed(StepKind::Undo, 0, atMs);
}

void MoveRecorder::Hinted(int32_t atMs) {
    Timed(StepKind::Hint, 0, atMs);
}

}  // namespace pellumo::rules
