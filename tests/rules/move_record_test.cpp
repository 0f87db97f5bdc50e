// SPDX-License-Identifier: Apache-2.0
// The move record: its bytes, and its replay from the deal, on whole games
// won by the rules and on the ways a record can be wrong.
#include "rules/move_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/test_seed.h"
#include "support/won_games.h"

namespace {

using namespace pellumo::rules;
using pellumo::testing::ShuffledDeal;
using pellumo::testing::WinDeal;
using pellumo::testing::WonGame;

// Milliseconds for each step the tests add by hand. It must not fall below kFastestStepMs, or
// those steps could be refused for their speed instead of the fault under test.
constexpr int32_t kStep = 400;

// The first Remove step at or after `from`.
size_t RemoveAt(const MoveRecord& r, size_t from = 0) {
    for (size_t k = from; k < r.steps.size(); ++k)
        if (r.steps[k].kind == StepKind::Remove) return k;
    // The size stands for "none found" and is no valid index, so callers that use the result
    // directly count on a won game having enough removals.
    return r.steps.size();
}

// A cell holding a live tile of another kind than the one step `k` removes,
// in the game as the record stands before that step.
int CellOfAnotherKind(const MoveRecord& r, size_t k) {
    // Cells count from 1 while the deal is indexed from 0. Four copies of a kind have consecutive
    // numbers, so dividing by 4 gives the kind: 8 to 11 are all kind 2.
    const int natural = r.deal[r.steps[k].cell - 1];
    // In a record without undos, a tile removed after step `k` must still be on the board before
    // it, so looking ahead finds a live tile without replaying anything.
    for (size_t j = k + 1; j < r.steps.size(); ++j) {
        if (r.steps[j].kind != StepKind::Remove) continue;
        if (r.deal[r.steps[j].cell - 1] / 4 != natural / 4) return r.steps[j].cell;
    }
    // No cell has the number 0, so it can stand for "none".
    return 0;
}

TEST(MoveRecord, AWonGameReplaysAndItsBytesComeBackTheSame) {
    const unsigned seed = pellumo::testing::TestSeed("MoveRecord.AWonGame");
    for (unsigned g = 0; g < 20; ++g) {
        const WonGame game = WinDeal(ShuffledDeal(seed + g), seed + g, kStep + g);
        const std::string bytes = EncodeMoveRecord(game.record);
        EXPECT_LT(bytes.size(), 600u) << "a whole game's record grew";
        std::string why;
        const auto back = DecodeMoveRecord(bytes, &why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(*back, game.record);
        // The claimed time may be one millisecond above the sum of the steps. The verdict's
        // playedMs stays the sum itself, whatever was claimed.
        for (int64_t claimed : {game.score, game.score + 1}) {
            const ReplayVerdict v = ReplayMoveRecord(*back, claimed);
            EXPECT_TRUE(v.verified) << "game " << g << ": " << v.why;
            EXPECT_EQ(v.playedMs, game.score);
        }
    }
}

TEST(MoveRecord, ARecordThatIsNotARealWinAtThatTimeIsRefused) {
    const unsigned seed = pellumo::testing::TestSeed("MoveRecord.Refused");
    const WonGame game = WinDeal(ShuffledDeal(seed), seed, kStep);
    const WonGame other = WinDeal(ShuffledDeal(seed + 1), seed + 1, kStep);
    // Each case gets its own copy of a good record and of its time. A case that changes the times
    // by adding, dropping or shortening a step moves the claim by the same amount, so that the
    // refusal comes from the broken rule and not from a wrong sum.
    struct Case {
        const char* name;
        std::function<void(MoveRecord&, int64_t&)> spoil;
    };
    const Case cases[] = {
        {"one illegal step",
         [](MoveRecord& r, int64_t&) {
             // The replacement cell does hold a live tile, only of the wrong kind, which sets this
             // case apart from the next one, where the cell is empty.
             const size_t k = RemoveAt(r);
             r.steps[k].cell = CellOfAnotherKind(r, k);
         }},
        {"a step on an empty cell",
         [](MoveRecord& r, int64_t&) { r.steps[RemoveAt(r, 5)].cell = r.steps[RemoveAt(r)].cell; }},
        {"a step quicker than a tap",
         [](MoveRecord& r, int64_t& claimed) {
             // The claim has to be lowered first, while the step still holds its old time. The sum
             // then agrees again, and only the speed of the step is wrong.
             claimed -= r.steps[RemoveAt(r, 10)].ms - (kFastestStepMs - 1);
             r.steps[RemoveAt(r, 10)].ms = kFastestStepMs - 1;
         }},
        {"a time that does not add up", [](MoveRecord&, int64_t& claimed) { claimed -= 500; }},
        {"a time one millisecond short", [](MoveRecord&, int64_t& claimed) { claimed -= 1; }},
        {"a time two milliseconds over", [](MoveRecord&, int64_t& claimed) { claimed += 2; }},
        {"another deal's record",
         [&other](MoveRecord& r, int64_t&) { r.deal = other.record.deal; }},
        {"the last step left out",
         [](MoveRecord& r, int64_t& claimed) {
             // Without its last step the record stops short of the win, though its time adds up.
             claimed -= r.steps.back().ms;
             r.steps.pop_back();
         }},
        {"a step after the win",
         [](MoveRecord& r, int64_t& claimed) {
             r.steps.push_back({StepKind::Hint, 0, kStep});
             claimed += kStep;
         }},
        {"a draw of a tile that is gone",
         [](MoveRecord& r, int64_t&) {
             // The search starts at 1 because step 0 is the opening draw, made before anything was
             // removed. A later draw comes after the first removal, whose cell is empty by then.
             for (size_t k = 1; k < r.steps.size(); ++k)
                 if (r.steps[k].kind == StepKind::Draw) {
                     r.steps[k].cell = r.steps[RemoveAt(r)].cell;
                     return;
                 }
         }},
        {"a draw left out", [](MoveRecord& r, int64_t&) { r.steps.erase(r.steps.begin()); }},
        {"an undo before any step",
         [](MoveRecord& r, int64_t& claimed) {
             // Position 1 is just behind the opening draw, so no removal exists yet that could be
             // undone.
             r.steps.insert(r.steps.begin() + 1, RecordStep{StepKind::Undo, 0, kStep});
             claimed += kStep;
         }},
    };
    for (const Case& c : cases) {
        MoveRecord r = game.record;
        int64_t claimed = game.score;
        c.spoil(r, claimed);
        const ReplayVerdict v = ReplayMoveRecord(r, claimed);
        EXPECT_FALSE(v.verified) << c.name;
        EXPECT_FALSE(v.why.empty()) << c.name;
    }
}

TEST(MoveRecord, UndoneStepsAndHintsReplayWhenTheTimesAddUp) {
    const unsigned seed = pellumo::testing::TestSeed("MoveRecord.Undo");
    WonGame game = WinDeal(ShuffledDeal(seed), seed, kStep);
    // Undo a removal that drew no new tile, take the same tile again, and
    // ask for a hint.
    auto& steps = game.record.steps;
    // The loop looks at the step behind each removal, so it relies on finding one without a draw
    // before the game's last step.
    size_t k = RemoveAt(game.record);
    while (steps[k + 1].kind == StepKind::Draw) k = RemoveAt(game.record, k + 1);
    const RecordStep again = steps[k];
    // The order matters: the undo must directly follow the removal for the same cell to be live
    // again when `again` takes it.
    steps.insert(steps.begin() + static_cast<long>(k) + 1,
                 {{StepKind::Undo, 0, kStep}, again, {StepKind::Hint, 0, kStep}});
    // Undoing gives no time back. The undo, the repeated removal and the hint bring 400 ms each,
    // so the claim grows by 1200 while the first removal still counts.
    const ReplayVerdict v = ReplayMoveRecord(game.record, game.score + 3 * kStep);
    EXPECT_TRUE(v.verified) << v.why;
    EXPECT_EQ(v.hints, 1);
}

TEST(MoveRecord, BytesThatAreNoRecordAreToldApart) {
    const WonGame game = WinDeal(ShuffledDeal(7), 7, kStep);
    const std::string good = EncodeMoveRecord(game.record);
    std::string twice = good;
    // Byte 0 is the format and the deal starts at byte 1, so this gives the second tile the number
    // of the first.
    twice[2] = twice[1];
    std::string cut = good;
    cut.pop_back();  // the last step's cell
    std::string endless = good + std::string(5, '\xff');
    std::string noCell = good;
    // The last byte is the cell of the last step, and cells start at 1.
    noCell.back() = '\0';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"a deal only half there", good.substr(0, 80)},
        {"another format", std::string(1, '\x02') + good.substr(1)},
        {"a tile dealt twice", twice},
        {"a step cut short", cut},
        {"a number that never ends", endless},
        {"a cell 0", noCell},
        {"too long", good + std::string(kMaxRecordBytes, '\x08')},
    };
    for (const auto& [name, bytes] : cases) {
        std::string why;
        EXPECT_FALSE(DecodeMoveRecord(bytes, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

// A game cut off half way: the record so far brings the deal to the state
// the whole record passes through there, and a recorder resumed from it
// goes on to a record that replays whole.
TEST(MoveRecord, ARecordSoFarGivesTheBoardOfThatStepAndGoesOn) {
    const unsigned seed = pellumo::testing::TestSeed("MoveRecord.SoFar");
    const WonGame game = WinDeal(ShuffledDeal(seed), seed, kStep);
    // Starting the search at the middle step gives a cut that always ends on a removal.
    const size_t cut = RemoveAt(game.record, game.record.steps.size() / 2);
    ASSERT_LT(cut, game.record.steps.size());
    // The whole replay's state after step `cut` (and the draw it brought).
    std::optional<PlayState> want;
    // The replay hands its state to this callback along with the step's index. `want` stays empty
    // if the replay never reaches the cut, which the assertion below catches.
    ReplayMoveRecord(game.record, game.score, [&](size_t k, const PlayState& s) {
        if (k == cut) want = s;
    });
    ASSERT_TRUE(want);
    // The end of the range is exclusive, so `cut + 1` keeps the removal at `cut` itself.
    MoveRecord sofar{game.record.deal,
                     {game.record.steps.begin(), game.record.steps.begin() + cut + 1}};
    // A removal that finished its kind is followed by the draw of the next current tile. Without
    // that draw the shortened record would lack the current tile that `want` has.
    if (cut + 1 < game.record.steps.size() && game.record.steps[cut + 1].kind == StepKind::Draw)
        sofar.steps.push_back(game.record.steps[cut + 1]);
    std::string why;
    const auto got = ReplayedSoFar(sofar, &why);
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(got->current, want->current);
    for (size_t k = 0; k < got->tiles.size(); ++k) {
        EXPECT_EQ(got->tiles[k].live, want->tiles[k].live) << "tile " << k;
        EXPECT_EQ(got->tiles[k].cell, want->tiles[k].cell) << "tile " << k;
    }
    // A step that breaks the rules makes no state at all.
    MoveRecord spoiled = sofar;
    // The cut step is spoiled in its time alone, and the reason must name that fault.
    spoiled.steps[cut].ms = kFastestStepMs - 1;
    EXPECT_FALSE(ReplayedSoFar(spoiled, &why));
    EXPECT_NE(why.find("quicker"), std::string::npos) << why;

    MoveRecorder recorder;
    recorder.Resume(sofar);
    ASSERT_TRUE(recorder.Open());
    // A record holds the time between steps, but the recorder is told the time on the running
    // clock. The clock therefore starts at the sum so far: after 1200 ms, a step of 400 is
    // reported at 1600.
    int32_t at = 0;
    for (const RecordStep& step : sofar.steps) at += step.ms;
    for (size_t k = sofar.steps.size(); k < game.record.steps.size(); ++k) {
        const RecordStep& step = game.record.steps[k];
        at += step.ms;
        switch (step.kind) {
            case StepKind::Remove:
                recorder.Removed(step.cell, at);
                break;
            // A draw is reported without a time, since it belongs to the removal before it.
            case StepKind::Draw:
                recorder.Drew(step.cell);
                break;
            case StepKind::Undo:
                recorder.Undid(at);
                break;
            case StepKind::Hint:
                recorder.Hinted(at);
                break;
        }
    }
    // Equality covers the deal and each step with its time, so a resumed recorder leaves no trace
    // of the break.
    EXPECT_EQ(recorder.Record(), game.record);
    EXPECT_TRUE(ReplayMoveRecord(recorder.Record(), game.score).verified);
}

TEST(MoveRecorder, KeepsTheStepsAsTheyCameWithTheirTimesApart) {
    MoveRecorder recorder;
    recorder.Removed(5, 100);  // not begun: nothing kept
    EXPECT_FALSE(recorder.Open());
    recorder.Begin(ShuffledDeal(1));
    recorder.Drew(9);
    recorder.Removed(5, 300);
    recorder.Removed(9, 250);  // a clock set back counts as no time
    // The time runs from 300, the latest clock seen, and not from the 250 that was set back: 900 -
    // 300 gives the 600 expected below, where 250 would give 650.
    recorder.Undid(900);
    recorder.Hinted(1000);
    const std::vector<RecordStep> want = {{StepKind::Draw, 9, 0},
                                          {StepKind::Remove, 5, 300},
                                          {StepKind::Remove, 9, 0},
                                          {StepKind::Undo, 0, 600},
                                          {StepKind::Hint, 0, 100}};
    EXPECT_EQ(recorder.Record().steps, want);
    // After this the recorder is closed again, as it was before Begin.
    recorder.Forget();
    EXPECT_FALSE(recorder.Open());
}

}  // namespace
