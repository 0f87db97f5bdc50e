// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <set>

#include "common/base64.h"
#include "rules/zhongzi.h"
#include "support/game_world.h"

namespace {

using pellumo::MyDeze;
using pellumo::testing::GameWorld;

// Follows a session through its stages: the deal and its opening wave, Start with its reveal and
// the cutting of the hole, play, the end and the next New. Building a GameWorld already deals the
// first game. The wave and the reveal advance with simulated time and share the counter
// iFanQiziIndex, so the tests move frames or seconds before they look. FaceUpCount goes through
// all the tiles, live or not.
int FaceUpCount(GameWorld& w) {
    int n = 0;
    for (const auto& q : w.Board().arrayQizi) n += q->IsFaceUp() ? 1 : 0;
    return n;
}

TEST(SessionFlow, NewDealsSortedAndResetsTheAllowances) {
    GameWorld w;
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    auto* first = w.Board().GetQiziFromPos(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->iArrayIndex, 0);
    EXPECT_EQ(first->iColor, 1);
    EXPECT_EQ(first->iOrder, 1);
    EXPECT_EQ(w.Game().Session().play.left.hints, 2);
    EXPECT_EQ(w.Game().Session().play.left.undo, 2);
    EXPECT_EQ(w.Game().Session().play.left.hintOne, 1);
    EXPECT_EQ(w.Game().Session().play.left.remainingNotice, 1);
    EXPECT_EQ(w.Game().Session().qiziKenbo, nullptr);
    w.Advance(0.5);
    EXPECT_EQ(FaceUpCount(w), 144);
}

TEST(SessionFlow, DealingWaveOpensOneAntiDiagonalPerStep) {
    GameWorld w;
    // Lets the first deal's wave run out, so that the steps counted below belong to the new one
    // alone.
    w.Advance(0.5);
    w.Game().onClickNew_Do(std::nullopt);  // step 1 runs at once
    ASSERT_EQ(w.Game().Session().iFanQiziIndex, 1);
    // Each frame runs the one step that fell due.
    auto faceUpAfterStep = [&](int k) {
        // The index falls back to 0 when the wave ends, so the test for 0 keeps the loop from
        // running on after it.
        while (w.Game().Session().iFanQiziIndex != 0 && w.Game().Session().iFanQiziIndex < k)
            w.Frame();
        std::set<int> up;
        for (const auto& q : w.Board().arrayQizi)
            if (q->IsFaceUp()) up.insert(q->iPosition);
        return up;
    };
    // Step k has opened the cells with x + y up to k - 1: step 3 only (1,1), step 13 the 11 + 10 +
    // ... + 1 = 66 cells up to sum 12, and step 24 all but (12,12), which step 25 opens.
    auto expected = [](int k) {
        std::set<int> s;
        for (int x = 1; x <= 12; ++x)
            for (int y = 1; y <= 12; ++y)
                if (x + y <= k - 1) s.insert(pellumo::board::GetiPositionFromXY(x, y));
        return s;
    };
    EXPECT_TRUE(faceUpAfterStep(2).empty());
    EXPECT_EQ(faceUpAfterStep(3), std::set<int>{1});
    EXPECT_EQ(faceUpAfterStep(13), expected(13));
    EXPECT_EQ(expected(13).size(), 66u);
    EXPECT_EQ(faceUpAfterStep(24), expected(24));
    w.Frame();  // step 25 ends the wave
    EXPECT_EQ(w.Game().Session().iFanQiziIndex, 0);
    EXPECT_EQ(FaceUpCount(w), 144);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
}

TEST(SessionFlow, StartRevealsRowsCutsTheHoleAndDrawsTheCurrentTile) {
    GameWorld w;
    w.Advance(0.5);
    w.Game().onClickStart();
    EXPECT_EQ(w.Game().Session().iFanQiziIndex, 1);  // the first row at once
    // The reveal must still run at 0.5 s and be over by 0.6 s, when play begins.
    w.Advance(0.5);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    w.Advance(0.1);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_EQ(w.LiveCount(), 106);
    // The pattern's cells are the hole: 144 - 38 = 106 tiles stay.
    const auto pattern = pellumo::rules::PatternCells(pellumo::rules::SetZhongZiInfoFixed12x12());
    ASSERT_EQ(pattern.size(), 38u);
    for (int cell : pattern) EXPECT_EQ(w.Board().GetQiziFromPos(cell), nullptr) << cell;
    ASSERT_NE(w.Game().Session().qiziKenbo, nullptr);
    EXPECT_TRUE(w.Game().Session().qiziKenbo->bActive);
    EXPECT_TRUE(w.Game().Session().qiziKenbo->bSelected);
    EXPECT_EQ(w.Game().Session().play.step, 0);
    EXPECT_GT(w.Board().LiveCircles(), 0);
    EXPECT_TRUE(w.Played("fanfare.wav"));
    EXPECT_TRUE(w.Played("rangzidanfei.wav"));
}

// Start takes over the counter the wave was using. Afterwards no live tile may be left face down
// or without its order shown, wherever the wave had got to.
TEST(SessionFlow, StartDuringTheDealingWaveStopsTheWave) {
    GameWorld w;
    w.Frame();
    w.Frame();
    ASSERT_GT(w.Game().Session().iFanQiziIndex, 0);  // the wave still runs
    w.Game().onClickStart();
    w.Advance(1.0);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_EQ(w.LiveCount(), 106);
    for (const auto& q : w.Board().arrayQizi)
        if (q->bActive) {
            EXPECT_TRUE(q->bOrderVisible) << q->iPosition;
            EXPECT_TRUE(q->IsFaceUp()) << q->iPosition;
        }
}

TEST(SessionFlow, SecondNewRestartsTheWave) {
    GameWorld w;
    w.StartPlaying();
    w.Game().onClickEnd();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    const auto* d = w.Dialogs().front();
    ASSERT_EQ(d->arrayDialogMessages.size(), 2u);
    EXPECT_EQ(d->txtDialogTitle, "Do you want to end the game?");
    EXPECT_TRUE(d->arrayDialogMessages[0].bEnabled);
    EXPECT_EQ(d->arrayDialogMessages[0].iMessageIndex, pellumo::iVanta_EndDo);
    EXPECT_EQ(d->arrayDialogMessages[1].iMessageIndex,
              pellumo::iVanta_NotUseCoinByAskRemainingPairs);
    // Button numbers do not match the array: button 1 carries out entry 0, the confirmed end, not
    // the question about remaining pairs.
    EXPECT_TRUE(w.Shell().PressDialogButton(d->id, 1));
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    EXPECT_EQ(w.DialogsOpen(), 0);
    // Ended with no step: no completion notice, only the closing message.
    EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{"Please try again!"});
    EXPECT_TRUE(w.Played("Qoz_End_Have_Pair.wav"));
    w.Advance(0.2);
    // New works here because the game has ended; it puts all 144 tiles back, the hole's 38
    // included, and leaves no current tile until the next Start.
    w.Game().onClickNew();
    EXPECT_EQ(w.Game().Session().iFanQiziIndex, 1);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    EXPECT_EQ(w.LiveCount(), 144);
    EXPECT_EQ(w.Game().Session().qiziKenbo, nullptr);
}

// Confirming the end acts only on a game in play, so a deal still waiting for Start stays as it
// is.
TEST(SessionFlow, EndConfirmedOutsidePlayChangesNothing) {
    GameWorld w;
    w.Game().onClickEndDo();
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    EXPECT_TRUE(w.Dialogs().empty());
}

TEST(SessionFlow, LeavingTheSceneHidesTheToolbarAndIgnoresTouches) {
    GameWorld w;
    w.StartPlaying();
    w.Game().OnActiveSceneChanged("OptionScene");
    EXPECT_FALSE(w.Bar().shown);
    const auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    w.Tap(others.front());
    EXPECT_EQ(w.Game().Session().play.step, 0);
    // An ignored touch is silent, unlike a tap on a wrong tile during play.
    EXPECT_FALSE(w.Played("bloop5.wav"));
    w.Game().OnActiveSceneChanged("MahjongScene");
    EXPECT_TRUE(w.Bar().shown);
    w.Tap(others.front());
    EXPECT_EQ(w.Game().Session().play.step, 1);
}

TEST(SessionFlow, ChallengeDealIsDealtAtStartAndAnnounced) {
    GameWorld w;
    std::string text;
    // The deal is the numbers 0 to 143, each followed by a tab; the second argument is the average
    // time, 187000 ms = 187 s = 3:07.
    for (int i = 0; i < 144; ++i) text += std::to_string(i) + "\t";
    w.Game().onChallengeDelivered(pellumo::common::Base64Encode(text), 187000);
    ASSERT_EQ(w.Dialogs().size(), 1u);
    EXPECT_EQ(w.Dialogs().front()->txtDialogMessage,
              "Challenging game is ready. Its average score is: 3:07");
    w.Shell().PressDialogButton(w.Dialogs().front()->id, 0);
    w.StartPlaying();
    for (const auto& q : w.Board().arrayQizi)
        if (q->bActive) {
            // Number i puts tile i on cell i + 1, since cells count from 1. Tiles cut out for the
            // hole have no cell to compare.
            EXPECT_EQ(q->iPosition, q->iArrayIndex + 1);
        }
}

TEST(SessionFlow, ToolbarButtonsFollowTheStage) {
    GameWorld w;
    auto& bar = w.Bar();
    // A name that is not on the bar counts as disabled.
    auto enabled = [&](const std::string& name) {
        for (const auto& b : bar.buttons)
            if (b.name == name) return bar.IsEnabled(b);
        return false;
    };
    EXPECT_FALSE(enabled("New"));
    EXPECT_TRUE(enabled("Start"));
    EXPECT_FALSE(enabled("End"));
    EXPECT_TRUE(bar.Press("Start"));
    w.Advance(1.0);
    EXPECT_FALSE(enabled("Start"));
    EXPECT_TRUE(enabled("End"));
    EXPECT_TRUE(enabled("Undo"));
    EXPECT_FALSE(bar.Press("New"));
    bar.Press("End");
    EXPECT_FALSE(enabled("Undo"));  // a dialog is open
}

}  // namespace
