// SPDX-License-Identifier: Apache-2.0
#include "storage/play_record.h"

#include <algorithm>
#include <cstdlib>

namespace pellumo {

// Copies a state of play into a record and back, and both directions refuse a board whose tile
// count is not kRecordTiles. Whether a tile is live travels in the sign of its saved cell: a live
// tile keeps its cell as it is, any other is stored as zero or below. Steps count from 1 in play
// but from 0 in the record. The way back reads neither the session facts nor the deal.
std::optional<GameRecord> MakeGameRecord(const rules::PlayState& play, const SessionFacts& facts,
                                         const TileRow& dealt) {
    if (static_cast<int>(play.tiles.size()) != kRecordTiles) return std::nullopt;
    GameRecord r;
    r.gameStage = facts.gameStage;
    r.puzzleStartTime = facts.puzzleStartTime;
    r.coinsTotal = facts.coinsTotal;
    r.groupIndex = facts.groupIndex;
    r.remainingNotice = play.left.remainingNotice;
    r.hintOne = play.left.hintOne;
    r.hints = play.left.hints;
    r.currentTile = play.Valid(play.current) ? play.current : -1;
    for (int k = 1; k <= play.step; ++k) {
        auto row = play.steps.Row(k);
        // A row of another size ends the copy, so the record holds an unbroken run of steps: with
        // five steps and a bad third row, it keeps the first two.
        if (static_cast<int>(row.size()) != kRecordTiles) break;
        TileRow copy{};
        std::copy(row.begin(), row.end(), copy.begin());
        r.steps.push_back(copy);
    }
    r.dealt = dealt;
    for (int k = 0; k < kRecordTiles; ++k) {
        const rules::PlayTile& t = play.tiles[k];
        // Taking the absolute value first keeps the sign right for a cell that is already
        // negative: 17 and -17 both become -17.
        r.tileStates[k] = t.live ? t.cell : -std::abs(t.cell);
    }
    return r;
}

bool PlayFromGameRecord(const GameRecord& r, rules::PlayState* play) {
    if (!play || static_cast<int>(play->tiles.size()) != kRecordTiles) return false;
    play->left.remainingNotice = r.remainingNotice;
    play->left.hintOne = r.hintOne;
    play->left.hints = r.hints;
    // A record without a current tile (-1) leaves the one `play` already has.
    if (r.currentTile >= 0) play->current = r.currentTile;
    play->step = static_cast<int>(r.steps.size());
    for (int k = 1; k <= play->step; ++k) play->steps.Record(k, r.steps[k - 1]);
    for (int k = 0; k < kRecordTiles; ++k) {
        rules::PlayTile& t = play->tiles[k];
        const int v = r.tileStates[k];
        if (v >= 1) {
            t.cell = v;
            t.live = true;
            t.faceUp = true;
        } else {
            t.live = false;
            t.cell = -std::abs(v);
        }
    }
    return true;
}

}  // namespace pellumo
