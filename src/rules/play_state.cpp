// SPDX-License-Identifier: Apache-2.0
#include "rules/play_state.h"

#include <algorithm>

namespace pellumo::rules {
namespace {

// Applies the rules of play as functions that take a state by value and return a Transition: the
// new state plus a list of effects for the caller to carry out in order. Tap gathers facts, lets
// JudgeTap decide, and passes the state to the function that fits the outcome. RemoveTile saves
// the tiles' cells in the step table before it changes them, and Undo reads that same row back, so
// `step` must stay in line with the table. Chance enters only through the Random passed in and can
// be overridden by `drawNext`.
Effect Sound(const char* name) {
    Effect e{EffectKind::Sound};
    e.sound = name;
    return e;
}

Effect On(EffectKind kind, int tile, int cell = 0) {
    Effect e{kind};
    e.tile = tile;
    e.cell = cell;
    return e;
}

Effect CircleAfter(int tile, float delay) {
    Effect e{EffectKind::Circle};
    e.tile = tile;
    e.delay = delay;
    return e;
}

}  // namespace

// Tiles off the board have cell -1, so the guard keeps a search for -1 or 0 from matching one.
// Gives -1 for an empty cell.
int PlayState::TileOn(int cell) const {
    if (cell < 1) return -1;
    for (size_t k = 0; k < tiles.size(); ++k)
        if (tiles[k].live && tiles[k].cell == cell) return static_cast<int>(k);
    return -1;
}

// Counts face-down tiles too, unlike SameKindLeft, so a board with hidden tiles is not taken for a
// won one.
int PlayState::LiveCount() const {
    return static_cast<int>(std::count_if(
        tiles.begin(), tiles.end(), [](const PlayTile& t) { return t.live && t.cell != -1; }));
}

bool PlayState::SameKind(int a, int b) const {
    return Valid(a) && Valid(b) && tiles[a].kind == tiles[b].kind;
}

// Counts the tile itself while it is live and face up. A removed tile can still be asked about,
// because removal keeps its kind.
int PlayState::SameKindLeft(int tile) const {
    if (!Valid(tile)) return 0;
    int n = 0;
    for (size_t k = 0; k < tiles.size(); ++k)
        if (tiles[k].live && tiles[k].faceUp && tiles[k].kind == tiles[tile].kind) ++n;
    return n;
}

TapFacts TapFactsFor(const PlayState& s, int tile, bool tileSelected) {
    TapFacts f;
    f.playing = s.playing;
    f.hasTile = s.Valid(tile);
    if (f.hasTile) {
        f.isCurrent = tile == s.current;
        f.currentSameKindCount = s.SameKindLeft(s.current);
        f.iCurrStepNumber = s.step;
        f.isSelected = tileSelected;
        f.sameKindAsCurrent = s.SameKind(tile, s.current);
    }
    return f;
}

Transition Tap(PlayState s, int tile, bool tileSelected, engine::Random& random) {
    // Judged before the switch, since each case moves the state away.
    const TapOutcome outcome = JudgeTap(TapFactsFor(s, tile, tileSelected));
    Transition t;
    switch (outcome) {
        case TapOutcome::RemoveCurrent:
        case TapOutcome::RemoveSameKind:
            t = RemoveTile(std::move(s), tile, random);
            break;
        case TapOutcome::Unselect:
            t = Unselect(std::move(s), tile);
            break;
        case TapOutcome::EndGameEarly:
            // Only asks for the early finish through an effect; `playing` stays as it was.
            t = Hint(std::move(s), true);
            t.effects.push_back(Sound("bloop5.wav"));
            break;
        case TapOutcome::ShowRule:
            t = ShowRule(std::move(s));
            t.effects.push_back(Sound("bloop5.wav"));
            break;
        case TapOutcome::NoMove:
            t.state = std::move(s);
            t.effects = {Sound("bloop5.wav")};
            break;
    }
    // Set after the switch, because the cases replace `t` as a whole.
    t.outcome = outcome;
    return t;
}

Transition ShowRule(PlayState s) {
    Transition t;
    // Step 0 means no removal stands, which is also true once every one has been undone. Later in
    // the game the state comes back with no effects.
    if (s.playing && s.step == 0) {
        if (s.Valid(s.current)) t.effects.push_back(CircleAfter(s.current, 0));
        t.effects.push_back(Effect{EffectKind::RuleMessage});
    }
    t.state = std::move(s);
    return t;
}

Transition Unselect(PlayState s, int tile) {
    Transition t;
    if (s.playing && s.Valid(tile)) {
        s.selected = -1;
        t.effects.push_back(On(EffectKind::Unselect, tile));
    }
    t.effects.push_back(Sound("switch3.wav"));
    t.state = std::move(s);
    return t;
}

Transition DrawCurrent(PlayState s, engine::Random& random) {
    Transition t;
    // Cleared first, so a board with nothing to draw ends with no current tile.
    s.current = -1;
    std::vector<int> eligible;
    for (size_t k = 0; k < s.tiles.size(); ++k)
        if (s.tiles[k].cell > 0 && s.tiles[k].live && s.tiles[k].faceUp)
            eligible.push_back(static_cast<int>(k));
    if (!eligible.empty()) {
        // A requested tile counts only if it could have been drawn anyway; otherwise chance
        // decides.
        const bool given =
            std::find(eligible.begin(), eligible.end(), s.drawNext) != eligible.end();
        s.current =
            given ? s.drawNext : eligible[random.Range(0, static_cast<int>(eligible.size()) - 1)];
        // Spent by any successful draw, even one that passed it over, so a request cannot linger
        // into a later draw.
        s.drawNext = -1;
        // Only a game in play has a selection.
        if (s.playing) {
            s.selected = s.current;
            t.effects.push_back(On(EffectKind::Select, s.current));
        }
        t.effects.push_back(CircleAfter(s.current, 0));
    }
    t.state = std::move(s);
    return t;
}

Transition RemoveTile(PlayState s, int tile, engine::Random& random) {
    Transition t;
    if (!s.playing || !s.Valid(tile)) {
        t.state = std::move(s);
        return t;
    }
    // Ends the chain of undos, so the next undo costs an allowance again.
    s.undone = false;
    // Raised before the row is written, so row 1 holds the layout before the first removal and row
    // n the one before the n-th. Undo relies on this numbering.
    ++s.step;
    // An empty table fails this test, which lets a replay without undos skip the saving.
    if (static_cast<int>(s.tiles.size()) == s.steps.Columns()) {
        auto row = s.steps.MutableRow(s.step);
        for (size_t j = 0; j < row.size(); ++j) row[j] = s.tiles[j].cell;
    }
    if (s.waitingAfterHint) {
        t.effects.push_back(Effect{EffectKind::ClearHints});
        s.waitingAfterHint = false;
    }
    if (s.selected == tile) s.selected = -1;
    // The kind is left in place: `current` may go on naming a removed tile while other copies of
    // it remain.
    s.tiles[tile].live = false;
    s.tiles[tile].cell = -1;
    t.effects.push_back(On(EffectKind::Remove, tile));
    t.effects.push_back(On(EffectKind::Explode, tile));
    t.effects.push_back(Sound("winpoint.wav"));
    const bool won = s.LiveCount() == 0;
    t.effects.push_back(Effect{won ? EffectKind::Won : EffectKind::NoticeEnd});
    if (won) s.playing = false;
    // The current kind holds until its last face-up copy is gone. With three copies left, two
    // removals keep it and the third brings a new draw. After a win nothing is eligible, so
    // `current` becomes -1.
    if (s.SameKindLeft(s.current) == 0) {
        Transition drawn = DrawCurrent(std::move(s), random);
        s = std::move(drawn.state);
        t.effects.insert(t.effects.end(), drawn.effects.begin(), drawn.effects.end());
    }
    t.state = std::move(s);
    return t;
}

bool CanUndo(const PlayState& s) {
    if (s.step <= 0 || !s.steps.HasRow(s.step)) return false;
    // One allowance pays for a whole chain. With 1 left, the first undo brings it to 0 and sets
    // `undone`, further undos pass by the second test, and a removal clears `undone` so that 0 no
    // longer suffices.
    return s.left.undo > 0 || (s.left.undo >= 0 && s.undone);
}

Transition Undo(PlayState s) {
    Transition t;
    if (!s.playing || !CanUndo(s)) {
        t.state = std::move(s);
        return t;
    }
    if (!s.undone) {
        s.undone = true;
        --s.left.undo;
    }
    const auto row = s.steps.Row(s.step);
    if (!row.empty()) {
        t.effects.push_back(Effect{EffectKind::ResetLive});
        s.selected = -1;
        const size_t n = std::min(s.tiles.size(), row.size());
        for (size_t j = 0; j < n; ++j) {
            PlayTile& tile = s.tiles[j];
            const int p = row[j];
            // Only tiles that moved produce effects. Tiles lost to the opening hole are at -1 both
            // in the row and now, so they stay out.
            if (p == tile.cell) continue;
            if (p > 0 && !tile.live) {
                tile.live = true;
                t.effects.push_back(On(EffectKind::Restore, static_cast<int>(j)));
            }
            tile.cell = p;
            t.effects.push_back(On(EffectKind::Place, static_cast<int>(j), p));
        }
        t.effects.push_back(Sound("winpoint.wav"));
    }
    // Points the next undo at the row before. `current` is not put back, which is why a replay
    // expects no draw after an undo.
    --s.step;
    t.effects.push_back(Effect{EffectKind::UndoMessage});
    t.state = std::move(s);
    return t;
}

Transition Hint(PlayState s, bool finishGame) {
    Transition t;
    if (s.Valid(s.current)) {
        int k = 0;
        for (size_t j = 0; j < s.tiles.size(); ++j) {
            const int tile = static_cast<int>(j);
            if (s.tiles[j].cell <= 0 || !s.tiles[j].live || tile == s.current ||
                !s.SameKind(tile, s.current))
                continue;
            ++k;
            // Staggers the circles: the first other copy gets a delay of 0.5, the second 1.0, the
            // third 1.5.
            t.effects.push_back(CircleAfter(tile, 0.5f * static_cast<float>(k)));
            t.effects.push_back(On(EffectKind::HintTint, tile));
        }
    }
    t.effects.push_back(Sound("end.wav"));
    t.effects.push_back(Effect{EffectKind::HintMessage});
    // Makes the next removal emit ClearHints, which takes the tints off again.
    s.waitingAfterHint = true;
    if (finishGame) t.effects.push_back(Effect{EffectKind::FinishEarly});
    t.state = std::move(s);
    return t;
}

Transition RevealRow(PlayState s, int row, int columns) {
    Transition t;
    // Rows count from 0 and cells from 1: row 2 with 12 columns covers cells 25 to 36. Empty cells
    // are passed over.
    for (int cell = row * columns + 1; cell <= row * columns + columns; ++cell) {
        const int tile = s.TileOn(cell);
        if (tile < 0) continue;
        s.tiles[tile].faceUp = true;
        t.effects.push_back(On(EffectKind::FaceUp, tile));
    }
    t.state = std::move(s);
    return t;
}

Transition OpenHole(PlayState s, std::span<const int> cells, engine::Random& random) {
    Transition t;
    std::vector<int> hole;
    for (int cell : cells) {
        const int tile = s.TileOn(cell);
        if (tile < 0) continue;
        // Keeps only the kind. The opening raises no step and saves no row, so it cannot be
        // undone.
        s.tiles[tile] = PlayTile{-1, s.tiles[tile].kind, false, false};
        if (s.selected == tile) s.selected = -1;
        t.effects.push_back(On(EffectKind::Remove, tile));
        hole.push_back(tile);
    }
    t.effects.push_back(Sound("rangzidanfei.wav"));
    for (int tile : hole) t.effects.push_back(On(EffectKind::Explode, tile));
    // Drawn after the hole is cut, so the first current tile cannot be one of those just removed.
    Transition drawn = DrawCurrent(std::move(s), random);
    t.effects.insert(t.effects.end(), drawn.effects.begin(), drawn.effects.end());
    t.state = std::move(drawn.state);
    return t;
}

}  // namespace pellumo::rules
