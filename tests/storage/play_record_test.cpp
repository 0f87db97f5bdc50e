// SPDX-License-Identifier: Apache-2.0
// The state of play to the saved-game record and back, without the controller.
#include "storage/play_record.h"

#include <gtest/gtest.h>

#include "record_fixtures.h"

namespace {

using pellumo::GameRecord;
using pellumo::kRecordTiles;
using pellumo::rules::PlayState;

// The state a record of `steps` steps holds, read into a fresh whole board
// whose tiles all start face down.
PlayState StateOf(const GameRecord& r) {
    PlayState s;
    s.tiles.resize(kRecordTiles);
    // Four tiles to a kind, which makes 36 kinds on 144 tiles.
    for (int k = 0; k < kRecordTiles; ++k) s.tiles[k].kind = k / 4;
    // The step table gets its room before the record is read into the state.
    s.steps.Allocate(pellumo::testing::kStepTableRows, kRecordTiles);
    // EXPECT and not ASSERT, since a failing ASSERT does a plain return, which a function
    // returning a value cannot have.
    EXPECT_TRUE(pellumo::PlayFromGameRecord(r, &s));
    return s;
}

TEST(PlayRecord, AStateGoesToItsRecordAndBackAtEveryStepCount) {
    for (int steps : {0, 1, 30, 68}) {
        SCOPED_TRACE(steps);
        const GameRecord saved = pellumo::testing::MakeRecord(steps);
        const PlayState s = StateOf(saved);
        EXPECT_EQ(s.step, steps);
        EXPECT_EQ(s.current, saved.currentTile);
        EXPECT_EQ(s.left.hints, saved.hints);
        EXPECT_EQ(s.left.hintOne, saved.hintOne);
        EXPECT_EQ(s.left.remainingNotice, saved.remainingNotice);
        int live = 0;
        for (int k = 0; k < kRecordTiles; ++k) {
            const auto& t = s.tiles[k];
            // A state of 1 or more is the tile's cell plus one, and a removed tile has -1.
            EXPECT_EQ(t.live, saved.tileStates[k] >= 1) << k;
            EXPECT_EQ(t.faceUp, t.live) << "a live tile of a game in play is face up";
            EXPECT_EQ(t.kind, k / 4) << "kinds are the deal's, not the record's";
            live += t.live;
        }
        EXPECT_EQ(s.LiveCount(), live);

        // The stage, start time, coins, group and deal are handed in beside the state, taken from
        // the saved record.
        const auto again = pellumo::MakeGameRecord(
            s, {saved.gameStage, saved.puzzleStartTime, saved.coinsTotal, saved.groupIndex},
            saved.dealt);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, saved);
    }
}

TEST(PlayRecord, OnlyAWholeBoardHasARecord) {
    PlayState small;
    small.tiles.resize(6);
    EXPECT_FALSE(pellumo::MakeGameRecord(small, {}, {}).has_value());
    // A copy from before the call, to show that a refused read leaves the step and the tiles as
    // they were rather than half filled.
    const PlayState before = small;
    EXPECT_FALSE(pellumo::PlayFromGameRecord(pellumo::testing::MakeRecord(2), &small));
    EXPECT_EQ(small.step, before.step);
    EXPECT_EQ(small.tiles.size(), before.tiles.size());
}

}  // namespace
