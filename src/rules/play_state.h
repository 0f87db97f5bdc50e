// SPDX-License-Identifier: Apache-2.0
// The state of play as a value, and the moves of the game as pure functions
// of it: each takes a state and returns the next one with the effects the
// controller plays (sounds, markers, messages, the tiles to take off or put
// back). Nothing here touches a scene object, so the very same code can
// replay a game anywhere.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/random.h"
#include "rules/step_table.h"
#include "rules/tap_rule.h"

namespace pellumo::rules {

// One tile of the deal, by its natural index.
struct PlayTile {
    int cell = -1;        // 1 to 144 while on the board; negative once taken off
    int kind = 0;         // `KindKey(iColor, iOrder)`
    bool live = false;    // still in play (`bActive`)
    bool faceUp = false;  // its face has been turned up (`bOrderVisible`)
};

// How many of each assist the game has left.
struct Allowances {
    int undo = 0;             // `iGameUndo`
    int hints = 0;            // `iGameHints`
    int hintOne = 0;          // `iGameHintOne`
    int remainingNotice = 0;  // `iRemaingNotice`
};

struct PlayState {
    std::vector<PlayTile> tiles;
    int current = -1;   // the current tile, or none
    int selected = -1;  // the selected tile, or none
    bool playing = false;
    int step = 0;     // `iCurrStepNumber`: removals made and not undone
    StepTable steps;  // `iStepQiziStatus`: every tile's cell before each step
    Allowances left;
    bool undone = false;            // `bQozUndoed`: the last move was an undo
    // `bWaitingForUserRemvoingAfterHint`: hint marks stand until the next removal.
    bool waitingAfterHint = false;
    // The tile the next draw takes, when it can be drawn, in place of a
    // random one: a recorded game watched again draws what it drew. Used
    // up by that draw.
    int drawNext = -1;

    // The live tile on `cell`, or none.
    int TileOn(int cell) const;
    // Live tiles, taken off or not yet.
    int LiveCount() const;
    // Live face-up tiles of `tile`'s kind, `tile` itself included.
    int SameKindLeft(int tile) const;
    bool SameKind(int a, int b) const;
    bool Valid(int tile) const { return tile >= 0 && tile < static_cast<int>(tiles.size()); }
};

enum class EffectKind {
    Sound,        // play `sound`
    Explode,      // sparks where `tile` stands
    Remove,       // `tile` leaves the board
    Select,       // `tile` becomes the selected one; the one before is let go
    Unselect,     // `tile` let go: no tile is selected
    Circle,       // the circle marker around `tile`, after `delay` seconds
    HintTint,     // `tile` tinted as one to take
    ClearHints,   // every hint mark and tint goes
    ResetLive,    // every live tile: plain tint, board scale, not selected
    Restore,      // `tile` comes back onto the board, tinted as restored
    Place,        // `tile` stands on `cell`
    FaceUp,       // `tile` turned face up
    RuleMessage,  // the tap rule told
    UndoMessage,  // the undo count told
    HintMessage,  // the completion told after a hint
    NoticeEnd,    // the end-of-board check armed again
    Won,          // the board is clear
    FinishEarly,  // the game ends now, the current kind still on the board
};

struct Effect {
    EffectKind kind;
    int tile = -1;
    int cell = 0;
    float delay = 0;
    std::string_view sound = {};  // one of the game's clip names, a literal

    bool operator==(const Effect&) const = default;
};

struct Transition {
    PlayState state;
    std::vector<Effect> effects;
    TapOutcome outcome = TapOutcome::NoMove;  // what a tap came to
};

// What a tap on `tile` (none: -1) comes to; `tileSelected` is its selection mark.
TapFacts TapFactsFor(const PlayState& s, int tile, bool tileSelected);

// A tap: a tile of the current kind, or the current tile once it is the last
// of its kind, is taken off (`RemoveTile`); the current tile tapped too soon
// shows the rule or, after the first step, ends the game; anything else
// changes nothing. The state comes back as it went in unless a tile went.
Transition Tap(PlayState s, int tile, bool tileSelected, engine::Random& random);

// One removal step: the cells of every tile are recorded for undo, `tile`
// leaves, and the next current tile is drawn once none of the current kind
// is left.
Transition RemoveTile(PlayState s, int tile, engine::Random& random);

// Draws the current tile among the live face-up ones on the board.
Transition DrawCurrent(PlayState s, engine::Random& random);

// The current tile tapped before the first step: circled, and the rule told.
Transition ShowRule(PlayState s);
// A selected tile tapped: let go.
Transition Unselect(PlayState s, int tile);

// Whether the last step can be undone: the first undo of a run of them costs
// one of the allowance; the rest of the run is free. Whether the game is in
// play is the caller's to know.
bool CanUndo(const PlayState& s);
// Puts every tile back where the last step found it.
Transition Undo(PlayState s);

// The hint: every other live tile of the current kind is circled, half a
// second after the one before; the marks stand until the next removal.
Transition Hint(PlayState s, bool finishGame);

// The reveal turns a row of the deal face up (row 0 at the top).
Transition RevealRow(PlayState s, int row, int columns);

// The opening hole: the tiles on `cells` leave, each with its sparks, and the
// first current tile is drawn.
Transition OpenHole(PlayState s, std::span<const int> cells, engine::Random& random);

}  // namespace pellumo::rules
