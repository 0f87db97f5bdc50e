// SPDX-License-Identifier: Apache-2.0
#pragma once

// The saved-game record of a state of play, and the state a record holds.
// Pure values in and out: the controller only adds what the session keeps
// beside play (the stage, the start time, the coins, the deal).

#include "rules/play_state.h"
#include "storage/game_record.h"

namespace pellumo {

// What a record keeps beside the state of play.
struct SessionFacts {
    int gameStage = 3;
    double puzzleStartTime = 0;
    int coinsTotal = 0;
    int groupIndex = 0;
};

// The record of `play` on the deal `dealt` (by cell index, the natural index
// dealt there). Nothing for a state that is not a whole board of 144 tiles.
std::optional<GameRecord> MakeGameRecord(const rules::PlayState& play, const SessionFacts& facts,
                                         const TileRow& dealt);

// Puts what a record holds into `play`: every tile's cell and whether it is
// live (a live tile is face up), the current tile, the steps made and the
// allowances. The kinds stay `play`'s own; a tile not live keeps its face.
// False, and `play` unchanged, when `play` is not a whole board.
bool PlayFromGameRecord(const GameRecord& record, rules::PlayState* play);

}  // namespace pellumo
