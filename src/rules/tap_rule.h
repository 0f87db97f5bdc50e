// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace pellumo::rules {

// What the board knows about one tap, gathered by the controller.
struct TapFacts {
    bool playing = false;          // stage `_PlayingGame`
    bool hasTile = false;          // a live tile is under the pointer
    bool isCurrent = false;        // it is the current tile
    int currentSameKindCount = 0;  // live, face-up tiles of the current tile's kind
    int iCurrStepNumber = 0;
    bool isSelected = false;
    bool sameKindAsCurrent = false;
};

enum class TapOutcome {
    NoMove,          // "bloop5.wav"
    RemoveCurrent,   // the current tile is the last of its kind
    EndGameEarly,    // the current tile tapped while its kind remains, after a step
    ShowRule,        // the same, before any step
    Unselect,        // a selected tile that is not the current one
    RemoveSameKind,  // a tile of the current tile's kind
};

// The tap rule of this game. Position and line of sight play no part: any
// face-up live tile of the current kind can go, in any order.
TapOutcome JudgeTap(const TapFacts& f);

}  // namespace pellumo::rules
