// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "support/game_world.h"

namespace {

using pellumo::CCQizi;
using pellumo::MyDeze;
using pellumo::testing::GameWorld;

// Checks the rules of play by tapping, dragging, undoing and asking for hints in a simulated game,
// then reading the session, the board, the sounds and the messages. Each test gets a fresh world
// that SetUp has already brought into play, so a current tile, qiziKenbo, is drawn and 106 tiles
// are live. Sounds and messages pile up until a Take call empties their list, which is why several
// tests take and discard them just before the action they check.
class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override { w.StartPlaying(); }
    MyDeze& g() { return w.Game(); }
    // Takes every other copy of the current kind off the board, as if they
    // had been removed before the deal was made.
    void LeaveCurrentAlone() {
        // Goes to the board directly, so the step count stays at 0 and the tap that follows makes
        // step 1.
        for (CCQizi* q : w.OthersOfCurrentKind()) w.Board().RemoveQizi(q);
    }
    GameWorld w;
};

TEST_F(PlayTest, TapsRemoveTheCurrentKindOneByOne) {
    CCQizi* current = g().Session().qiziKenbo;
    auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    for (size_t i = 0; i < others.size(); ++i) {
        w.Tap(others[i]);
        EXPECT_FALSE(others[i]->bActive);
        EXPECT_EQ(others[i]->iPosition, -1);
        EXPECT_EQ(g().Session().play.step, static_cast<int>(i) + 1);
        // The current tile stays the same while copies of it are left; its own removal draws the
        // next.
        EXPECT_EQ(g().Session().qiziKenbo, current);
    }
    EXPECT_TRUE(w.Played("winpoint.wav"));
    w.audio.TakePlayed();
    w.Tap(current);  // the last of its kind now
    EXPECT_FALSE(current->bActive);
    EXPECT_EQ(g().Session().play.step, static_cast<int>(others.size()) + 1);
    ASSERT_NE(g().Session().qiziKenbo, nullptr);
    EXPECT_NE(g().Session().qiziKenbo, current);
    EXPECT_TRUE(g().Session().qiziKenbo->bSelected);
    // Each step removes one tile: with three others, four steps leave 106 - 4 = 102.
    EXPECT_EQ(w.LiveCount(), 106 - g().Session().play.step);
}

TEST_F(PlayTest, TapOnAnotherKindOnlyBloops) {
    CCQizi* other = nullptr;
    for (const auto& q : w.Board().arrayQizi)
        if (q->bActive && !g().boardRules().CanRemoveTwoQizi(q.get(), g().Session().qiziKenbo))
            other = q.get();
    ASSERT_NE(other, nullptr);
    w.Tap(other);
    EXPECT_EQ(g().Session().play.step, 0);
    EXPECT_TRUE(other->bActive);
    EXPECT_EQ(w.audio.TakePlayed(), std::vector<std::string>{"bloop5.wav"});
}

// The current tile has to go last of its kind. Tapping it while copies remain is forgiven at step
// 0 with a notice, but ends the game once a step has been played, as the next test shows.
TEST_F(PlayTest, EarlyTapOnTheCurrentTileShowsTheRuleBeforeTheFirstStep) {
    ASSERT_FALSE(w.OthersOfCurrentKind().empty());
    w.Tap(g().Session().qiziKenbo);
    EXPECT_EQ(g().Session().play.step, 0);
    EXPECT_TRUE(g().Session().qiziKenbo->bActive);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    EXPECT_EQ(w.Dialogs().front()->txtDialogMessage,
              "Remove the same first and then remove this one");
    EXPECT_EQ(w.Dialogs().front()->txtButtonCancel, "OK");
    // While the notice is open the board takes no taps.
    w.Tap(w.OthersOfCurrentKind().front());
    EXPECT_EQ(g().Session().play.step, 0);
}

TEST_F(PlayTest, EarlyTapOnTheCurrentTileAfterAStepEndsTheGame) {
    auto others = w.OthersOfCurrentKind();
    ASSERT_GE(others.size(), 2u);  // leaves one besides the current tile
    w.Tap(others[0]);
    w.audio.TakePlayed();
    w.Shell().TakeRequestedMessages();
    w.Tap(g().Session().qiziKenbo);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    EXPECT_EQ(g().Session().play.step, 1);
    EXPECT_TRUE(g().Session().bHintFoundPairs);
    EXPECT_TRUE(w.Played("end.wav"));
    EXPECT_TRUE(w.Played("Qoz_End_Have_Pair.wav"));
    EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{"Please try again!"});
    ASSERT_EQ(w.Dialogs().size(), 1u);  // the completion notice
    // One step of 106 is 0.943 percent, shown with two decimals.
    EXPECT_EQ(w.Dialogs().front()->txtDialogMessage, "Game Over\n\nCompletion: 0.94%");
    EXPECT_TRUE(others[1]->bActive);
}

// With no copy left to remove first, the tap that brought up the notice at step 0 is an ordinary
// step here.
TEST_F(PlayTest, CurrentTileAloneGoesEvenBeforeTheFirstStep) {
    LeaveCurrentAlone();
    CCQizi* current = g().Session().qiziKenbo;
    w.Tap(current);
    EXPECT_FALSE(current->bActive);
    EXPECT_EQ(g().Session().play.step, 1);
    EXPECT_NE(g().Session().qiziKenbo, current);
}

// Undos in a row form a chain that costs one allowance, here for two steps taken back; a new tap
// closes the chain. The allowance goes from 2 to 1 for the first chain and from 1 to 0 for the
// second, and the message counts chains used, not steps.
TEST_F(PlayTest, UndoChainsCostOneAllowanceEach) {
    auto others = w.OthersOfCurrentKind();
    ASSERT_GE(others.size(), 2u);
    w.Tap(others[0]);
    w.Tap(others[1]);
    ASSERT_EQ(g().Session().play.step, 2);
    w.Shell().TakeRequestedMessages();

    g().coins().onClickUndo();
    EXPECT_TRUE(others[1]->bActive);
    EXPECT_TRUE(others[1]->bMatched);  // the fast pulse of a returned tile
    EXPECT_EQ(others[1]->qiziBaseSprite->tint, pellumo::board::kSelectedTint);
    EXPECT_FALSE(others[0]->bActive);
    EXPECT_EQ(g().Session().play.left.undo, 1);
    EXPECT_EQ(g().Session().play.step, 1);
    g().coins().onClickUndo();  // the same chain: no further allowance
    EXPECT_TRUE(others[0]->bActive);
    EXPECT_EQ(g().Session().play.left.undo, 1);
    EXPECT_EQ(g().Session().play.step, 0);
    EXPECT_EQ(w.Shell().TakeRequestedMessages(),
              (std::vector<std::string>{"Undo: 1/2", "Undo: 1/2"}));
    EXPECT_FALSE(g().boardRules().CanEnableUndo());  // back at the start

    w.Tap(others[0]);
    g().coins().onClickUndo();  // the second chain
    EXPECT_EQ(g().Session().play.left.undo, 0);
    EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{"Undo: 2/2"});
    w.Tap(others[0]);
    // There is a step to take back, but the tap ended the second chain and no allowance is left to
    // begin a third.
    EXPECT_FALSE(g().boardRules().CanEnableUndo());
    g().coins().onClickUndo();  // refused with the usage limit
    EXPECT_FALSE(others[0]->bActive);
    EXPECT_EQ(g().Session().play.step, 1);
    EXPECT_EQ(w.Shell().TakeRequestedMessages(),
              std::vector<std::string>{"You can use this feature only 2 time in one game."});
}

// Undo restores the board but not the earlier draw: the old tile is back on a cell while the tile
// drawn after it stays current.
TEST_F(PlayTest, UndoingTheRemovalOfTheCurrentTileKeepsTheNewCurrentTile) {
    LeaveCurrentAlone();
    CCQizi* old = g().Session().qiziKenbo;
    w.Tap(old);
    CCQizi* drawn = g().Session().qiziKenbo;
    ASSERT_NE(drawn, nullptr);
    g().coins().onClickUndo();
    EXPECT_TRUE(old->bActive);
    EXPECT_GT(old->iPosition, 0);
    EXPECT_EQ(g().Session().qiziKenbo, drawn);
    EXPECT_FALSE(drawn->bSelected);  // undo unselects everything
    EXPECT_EQ(g().Session().selectedQizi, nullptr);
}

TEST_F(PlayTest, UndoReachesBackPastTheSeventySecondStep) {
    for (int i = 0; i < 100; ++i) w.PlayOneStep();
    ASSERT_EQ(g().Session().play.step, 100);
    // Row 80 holds each tile's cell, by iArrayIndex, as it stood after 79 steps. It is copied
    // first so that the undos cannot change what they are compared with.
    std::vector<int> before(g().Session().play.steps.Row(80).begin(),
                            g().Session().play.steps.Row(80).end());
    // 21 undos from step 100 end at 79, leaving 106 - 79 = 27 tiles live. They call the rule
    // itself instead of the player's undo action.
    for (int i = 0; i < 21; ++i) {
        ASSERT_TRUE(g().boardRules().CanEnableUndo()) << i;
        g().boardRules().Undo();
    }
    EXPECT_EQ(g().Session().play.step, 79);
    for (const auto& q : w.Board().arrayQizi) EXPECT_EQ(q->iPosition, before[q->iArrayIndex]);
    EXPECT_EQ(w.LiveCount(), 106 - 79);
}

TEST_F(PlayTest, DragsSelectOnlyWhereTheRunCanSlide) {
    // Cell 1 is never in the hole; the run of row 1 reaches the left edge.
    CCQizi* corner = w.Board().GetQiziFromPos(1);
    ASSERT_NE(corner, nullptr);
    CCQizi* current = g().Session().qiziKenbo;
    w.audio.TakePlayed();
    w.Drag(1, -3.f, 0.f);
    EXPECT_TRUE(g().touch().Run().empty());
    // The corner may happen to be the current tile, which is selected from the start.
    EXPECT_FALSE(corner->bSelected && corner != current);
    EXPECT_TRUE(w.audio.TakePlayed().empty());
    EXPECT_EQ(g().Session().play.step, 0);

    // Row 2 has the hole from column 6: a tile at column 5 can slide right.
    CCQizi* t = w.Board().GetQiziFromPos(pellumo::board::GetiPositionFromXY(5, 2));
    ASSERT_NE(t, nullptr);
    w.Drag(t->iPosition, 3.f, 0.f);
    EXPECT_TRUE(t->bSelected);
    EXPECT_EQ(g().Session().selectedQizi, t);
    if (t != current) {
        EXPECT_FALSE(current->bSelected);
    }
    EXPECT_EQ(g().Session().play.step, 0);
    // A press that stays under the threshold is a tap, here on the same tile.
    w.audio.TakePlayed();
    w.Drag(t->iPosition, 1.5f, 0.f);
    // If t is the current tile, the tap follows that tile's own rule instead, so nothing is
    // checked then.
    if (t != current) {
        EXPECT_FALSE(t->bSelected);  // a tap on a selected tile unselects it
        EXPECT_TRUE(w.Played("switch3.wav"));
    }
}

TEST_F(PlayTest, HintDisplayCirclesTheOthersOneAfterAnother) {
    const auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    w.Advance(1.1);  // the current tile's circle is gone
    ASSERT_EQ(w.Board().LiveCircles(), 0);
    g().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskAllHint);
    EXPECT_EQ(g().Session().play.left.hints, 1);
    // The tint marks all the other copies at once, while the circles come one by one; a marked
    // tile does not count as selected.
    for (CCQizi* q : others) EXPECT_EQ(q->qiziBaseSprite->tint, pellumo::board::kSelectedTint);
    EXPECT_FALSE(others.front()->bSelected);
    // The first circle is due after half a second: none at 0.45 s, one at 0.55 s.
    w.Advance(0.45);
    EXPECT_EQ(w.Board().LiveCircles(), 0);
    w.Advance(0.1);
    EXPECT_EQ(w.Board().LiveCircles(), 1);
    w.Advance(0.5 * static_cast<double>(others.size()));
    // The next removal clears the marks.
    w.Tap(others.front());
    for (CCQizi* q : others) EXPECT_EQ(q->qiziBaseSprite->tint, pellumo::board::kNormalTint);
}

TEST_F(PlayTest, RemovablePairsCountUsesTheReachabilityRule) {
    EXPECT_EQ(g().boardRules().GetCountOfSeekMatchableQizi(),
              pellumo::rules::CountRemovablePairs(g().boardRules().MakeBoardView()));
    g().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskRemainingPairs);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    EXPECT_EQ(w.Dialogs().front()->txtDialogTitle, "How many removable");
    EXPECT_EQ(w.Dialogs().front()->txtDialogMessage,
              std::to_string(g().boardRules().GetCountOfSeekMatchableQizi()) + " pairs removable");
    EXPECT_EQ(g().Session().play.left.remainingNotice, 0);
    // The answer's dialog is closed first, so the second request meets only the limit of one use.
    w.Shell().PressDialogButton(w.Dialogs().front()->id, 0);
    w.Shell().TakeRequestedMessages();
    g().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskRemainingPairs);
    EXPECT_EQ(w.Shell().TakeRequestedMessages(),
              std::vector<std::string>{"You can use this feature only 1 time in one game."});

    // The sorted deal has every kind's four copies in one row (New itself
    // waits for the end of the game in play).
    g().onClickNew_Do(std::nullopt);
    // 144 tiles make 36 kinds of four, and four copies make 6 pairs: 36 x 6 = 216, every pair
    // removable.
    EXPECT_EQ(g().boardRules().GetCountOfSeekMatchableQizi(), 216);
}

TEST_F(PlayTest, WholeGameEndsWonWithAScore) {
    // The stage check ends the loop early if a step loses the game, and the step count below then
    // tells a full game from a short one.
    for (int i = 0; i < 106 && w.Game().Session()._GameStage == pellumo::_PlayingGame; ++i) {
        w.PlayOneStep();
        w.Frame();
    }
    EXPECT_EQ(g().Session().play.step, 106);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    EXPECT_TRUE(g().Session().bGameTotallyCompleted);
    EXPECT_EQ(g().Session().qiziKenbo, nullptr);
    EXPECT_GT(g().Session().iPuzzleScore, 0);
    EXPECT_TRUE(w.Played("wingame.wav"));
    // The score message follows the character display (tests/end).
    EXPECT_TRUE(g().Session().bDisplayingZhongzi);
    EXPECT_TRUE(w.Dialogs().empty());
}

}  // namespace
