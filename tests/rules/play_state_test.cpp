// SPDX-License-Identifier: Apache-2.0
// The moves of the game as pure transitions of the state of play, driven
// directly: no board, no scene, no clock.
#include "rules/play_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pellumo::rules;
using pellumo::engine::Random;
using K = EffectKind;

// Two kinds are enough: the current one and another.
constexpr int kA = 1, kB = 2;

// Six tiles on a row of six cells: four of kind A (0, 1, 2 and 5) and two of
// kind B (3, 4); tile 5 is already taken off. Tile 0 is current and selected.
PlayState SixTiles() {
    // A tile is written as cell, kind, live, face up. One taken off has cell -1 and is not live,
    // but keeps its kind and its face.
    PlayState s;
    s.tiles = {{1, kA, true, true}, {2, kA, true, true}, {3, kA, true, true},
               {4, kB, true, true}, {5, kB, true, true}, {-1, kA, false, true}};
    // Both are indices into `tiles`, not cells; -1 means none.
    s.current = 0;
    s.selected = 0;
    s.playing = true;
    // Room for six steps of six tiles each. The undo allowance starts at 2, which the undo test
    // counts down from.
    s.steps.Allocate(6, 6);
    s.left = {2, 2, 1, 1};
    return s;
}

// The order is kept, so comparing the result checks the sequence of effects as well as their
// kinds.
std::vector<K> Kinds(const std::vector<Effect>& effects) {
    std::vector<K> out;
    for (const Effect& e : effects) out.push_back(e.kind);
    return out;
}

std::vector<std::string_view> Sounds(const std::vector<Effect>& effects) {
    std::vector<std::string_view> out;
    for (const Effect& e : effects)
        if (e.kind == K::Sound) out.push_back(e.sound);
    return out;
}

TEST(PlayTap, EachOutcomeChangesWhatItShouldAndNothingElse) {
    struct Case {
        const char* name;
        int tile;
        bool selected;
        int step;  // steps made before the tap
        bool playing;
        TapOutcome outcome;
        std::vector<K> effects;
        int stepAfter;
        int liveAfter;
    };
    // Five tiles are live at the start, and only a removal lowers that to 4 and raises the step.
    // When the game ends early, the two pairs of Circle and HintTint match the two other live
    // tiles of kind A.
    const std::vector<Case> cases = {
        {"another of the current kind goes",
         1,
         false,
         0,
         true,
         TapOutcome::RemoveSameKind,
         {K::Remove, K::Explode, K::Sound, K::NoticeEnd},
         1,
         4},
        {"the current tile too soon shows the rule",
         0,
         true,
         0,
         true,
         TapOutcome::ShowRule,
         {K::Circle, K::RuleMessage, K::Sound},
         0,
         5},
        {"the current tile too soon after a step ends the game",
         0,
         true,
         1,
         true,
         TapOutcome::EndGameEarly,
         {K::Circle, K::HintTint, K::Circle, K::HintTint, K::Sound, K::HintMessage, K::FinishEarly,
          K::Sound},
         1,
         5},
        {"another kind is no move", 3, false, 0, true, TapOutcome::NoMove, {K::Sound}, 0, 5},
        {"another kind once selected is let go",
         3,
         true,
         0,
         true,
         TapOutcome::Unselect,
         {K::Unselect, K::Sound},
         0,
         5},
        {"no tile", -1, false, 0, true, TapOutcome::NoMove, {K::Sound}, 0, 5},
        {"no game in play", 1, false, 0, false, TapOutcome::NoMove, {K::Sound}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayState s = SixTiles();
        // The step number is set without any row in the step table, because here it only has to
        // choose between showing the rule and ending the game.
        s.step = c.step;
        s.playing = c.playing;
        Random random(1);
        const Transition t = Tap(s, c.tile, c.selected, random);
        EXPECT_EQ(t.outcome, c.outcome);
        EXPECT_EQ(Kinds(t.effects), c.effects);
        EXPECT_EQ(t.state.step, c.stepAfter);
        EXPECT_EQ(t.state.LiveCount(), c.liveAfter);
        EXPECT_EQ(t.state.current, 0) << "the current kind is still on the board";
    }
}

TEST(PlayTap, ARemovalRecordsTheCellsBeforeItAndClearsTheHintMarks) {
    PlayState s = SixTiles();
    // Both marks are set beforehand so that the checks below can see the removal clear them.
    s.waitingAfterHint = true;
    s.undone = true;
    Random random(1);
    const Transition t = RemoveTile(s, 2, random);
    const auto row = t.state.steps.Row(1);
    // The row has one entry per tile, holding its cell before the move: tile 2 is still in cell 3,
    // and tile 5, already off, has -1. Undo depends on this.
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), (std::vector<int>{1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(t.effects.front().kind, K::ClearHints);
    EXPECT_FALSE(t.state.waitingAfterHint);
    EXPECT_FALSE(t.state.undone) << "a removal ends a run of undos";
    EXPECT_EQ(t.state.tiles[2].cell, -1);
    EXPECT_FALSE(t.state.tiles[2].live);
    EXPECT_TRUE(t.state.tiles[2].faceUp) << "a tile taken off keeps its face";
    EXPECT_EQ(Sounds(t.effects), std::vector<std::string_view>{"winpoint.wav"});
}

TEST(PlayTap, TheLastOfAKindDrawsTheNextCurrentTileAndTheLastTileWins) {
    PlayState s = SixTiles();
    // With tiles 1 and 2 gone, tile 0 is the last of kind A, so tapping it is allowed and leaves
    // only tiles 3 and 4.
    for (int tile : {1, 2}) s.tiles[tile] = {-1, kA, false, true};
    // Two generators with one seed give the same numbers, so `same` can foretell the draw. This
    // holds only while Tap uses no randomness before drawing.
    Random random(5), same(5);
    const Transition t = Tap(s, 0, true, random);
    EXPECT_EQ(t.outcome, TapOutcome::RemoveCurrent);
    // Drawn among the live face-up tiles, with the engine's randomness.
    const int expected = std::vector<int>{3, 4}[same.Range(0, 1)];
    EXPECT_EQ(t.state.current, expected);
    EXPECT_EQ(t.state.selected, expected);
    EXPECT_EQ(Kinds(t.effects), (std::vector<K>{K::Remove, K::Explode, K::Sound, K::NoticeEnd,
                                                K::Select, K::Circle}));

    PlayState last = SixTiles();
    // Only tile 0 is left live. Taking it leaves nothing to draw from, so Won comes in place of
    // NoticeEnd, Select and Circle, and no current tile remains.
    for (int tile : {1, 2, 3, 4}) last.tiles[tile] = {-1, tile < 3 ? kA : kB, false, true};
    const Transition won = Tap(last, 0, true, random);
    EXPECT_EQ(Kinds(won.effects), (std::vector<K>{K::Remove, K::Explode, K::Sound, K::Won}));
    EXPECT_EQ(won.state.current, -1);
    EXPECT_FALSE(won.state.playing);
}

TEST(PlayUndo, PutsTheTilesBackAndTheFirstOfARunCostsOne) {
    PlayState s = SixTiles();
    Random random(1);
    // Step 1 takes tile 1 from cell 2, and step 2 takes tile 2 from cell 3.
    s = RemoveTile(s, 1, random).state;
    s = RemoveTile(s, 2, random).state;
    ASSERT_EQ(s.step, 2);
    ASSERT_TRUE(CanUndo(s));

    // The row of step 2 was written when tile 1 was already off, so going back to it returns tile
    // 2 alone.
    Transition t = Undo(s);
    EXPECT_EQ(t.state.step, 1);
    EXPECT_TRUE(t.state.tiles[2].live);
    EXPECT_EQ(t.state.tiles[2].cell, 3);
    EXPECT_FALSE(t.state.tiles[1].live) << "only the last step comes back";
    EXPECT_EQ(t.state.left.undo, 1);
    EXPECT_EQ(t.state.selected, -1);
    EXPECT_EQ(Kinds(t.effects),
              (std::vector<K>{K::ResetLive, K::Restore, K::Place, K::Sound, K::UndoMessage}));
    // This starts from the state the first undo left, so it belongs to the same run and the
    // allowance stays at 1. A removal in between would end the run.
    t = Undo(t.state);
    EXPECT_EQ(t.state.step, 0);
    EXPECT_EQ(t.state.left.undo, 1) << "the second undo of a run is free";
    EXPECT_EQ(t.state.LiveCount(), 5);

    // Nothing to undo: before any step, or with the allowance spent.
    EXPECT_FALSE(CanUndo(t.state));
    // An undo that is not allowed gives no effects and leaves the step where it was, so a caller
    // need not ask CanUndo first.
    EXPECT_TRUE(Undo(t.state).effects.empty());
    PlayState spent = RemoveTile(SixTiles(), 1, random).state;
    spent.left.undo = 0;
    EXPECT_FALSE(CanUndo(spent));
    EXPECT_EQ(Undo(spent).state.step, 1);
}

TEST(PlayHint, CirclesTheOthersOfTheCurrentKindOneAfterAnother) {
    const Transition t = Hint(SixTiles(), false);
    std::vector<std::pair<int, float>> circles;
    for (const Effect& e : t.effects)
        if (e.kind == K::Circle) circles.emplace_back(e.tile, e.delay);
    // Each circle waits half a second longer than the one before. Tile 0, the current one, and
    // tile 5, off the board, get none.
    EXPECT_EQ(circles, (std::vector<std::pair<int, float>>{{1, 0.5f}, {2, 1.f}}));
    EXPECT_TRUE(t.state.waitingAfterHint);
    EXPECT_EQ(Sounds(t.effects), std::vector<std::string_view>{"end.wav"});
    EXPECT_EQ(t.effects.back().kind, K::HintMessage);
    // With the second argument true, the hint ends in FinishEarly instead of the message.
    EXPECT_EQ(Hint(SixTiles(), true).effects.back().kind, K::FinishEarly);
}

TEST(PlayReveal, TurnsOneRowFaceUp) {
    PlayState s = SixTiles();
    for (auto& tile : s.tiles) tile.faceUp = false;
    // Rows count from 0, so row 1 of width 3 covers cells 4 to 6. Tiles 3 and 4 lie there; tile 5
    // has no cell and stays face down.
    const Transition t = RevealRow(s, 1, 3);  // cells 4 to 6
    std::vector<bool> up;
    for (const auto& tile : t.state.tiles) up.push_back(tile.faceUp);
    EXPECT_EQ(up, (std::vector<bool>{false, false, false, true, true, false}));
    EXPECT_EQ(Kinds(t.effects), (std::vector<K>{K::FaceUp, K::FaceUp}));
}

TEST(PlayHole, TakesTheCellsOffWithSparksAndDrawsTheFirstCurrentTile) {
    PlayState s = SixTiles();
    // The hole opens before there is a current tile, so the draw at its end is the first.
    s.current = s.selected = -1;
    Random random(3);
    const std::vector<int> cells = {2, 4, 6};  // 6 is empty already
    const Transition t = OpenHole(s, cells, random);
    EXPECT_FALSE(t.state.tiles[1].live);
    // Unlike a tile removed in play, one taken by the hole is turned face down.
    EXPECT_FALSE(t.state.tiles[1].faceUp);
    EXPECT_FALSE(t.state.tiles[3].live);
    EXPECT_EQ(t.state.LiveCount(), 3);
    // Both tiles go before the one sound and the explosions, and the draw comes last, so it cannot
    // pick a tile the hole took. Cell 6 is empty and adds no effect.
    EXPECT_EQ(Kinds(t.effects), (std::vector<K>{K::Remove, K::Remove, K::Sound, K::Explode,
                                                K::Explode, K::Select, K::Circle}));
    EXPECT_EQ(t.effects[2].sound, "rangzidanfei.wav");
    EXPECT_TRUE(t.state.tiles[t.state.current].live);
    EXPECT_EQ(t.state.step, 0) << "the hole is no step";
}

}  // namespace
