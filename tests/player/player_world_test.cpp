// SPDX-License-Identifier: Apache-2.0
// The faults a new player meets first, on the real controllers: a second
// Start, silent refusals, a press that slides onto the toolbar, a quick
// click, the back key over the menu scenes, a demo over a won game, and
// what a hint paints.
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/pointer.h"
#include "support/game_world.h"
#include "ui/toolbar.h"

namespace {

using pellumo::CCQizi;
using pellumo::MyDeze;
using pellumo::Toolbar;
using pellumo::testing::GameWorld;

pellumo::engine::Vec2 CentreOf(const pellumo::engine::Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

TEST(PressesWeighTheGame, ASecondStartNeverDealsAgain) {
    // Pressed again during the reveal, just after it (before the toolbar's
    // refresh), and long after: one shuffle, one hole, one start time.
    for (double second : {0.2, 0.6, 2.0}) {
        SCOPED_TRACE(second);
        GameWorld w;
        w.Advance(1.0);
        ASSERT_TRUE(w.Bar().Press("Start"));
        w.Advance(second);
        std::vector<int> cells;
        for (const auto& q : w.Board().arrayQizi) cells.push_back(q->iPosition);
        const double started = w.Game().Session()._tPuzzleStartTime;
        EXPECT_FALSE(w.Bar().Press("Start"));
        // The handler itself refuses too, as a dialog command or a stale
        // press would reach it.
        w.Game().onClickStart();
        w.Advance(1.0);
        EXPECT_EQ(w.LiveCount(), 106);
        EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
        if (second > 0.55) {
            EXPECT_EQ(w.Game().Session()._tPuzzleStartTime, started);
        }
        std::vector<int> after;
        for (const auto& q : w.Board().arrayQizi) after.push_back(q->iPosition);
        if (second > 0.55) {
            EXPECT_EQ(after, cells);
        }
    }
}

TEST(PressesWeighTheGame, NewEndAndStartKeepToTheirStages) {
    GameWorld w;
    w.StartPlaying();
    w.PlayOneStep();
    w.audio.TakePlayed();
    // New in play, Start in play: only the click.
    w.Game().onClickNew();
    w.Game().onClickStart();
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_EQ(w.Game().Session().play.step, 1);
    EXPECT_EQ(w.audio.TakePlayed(), (std::vector<std::string>{"click2.wav", "click2.wav"}));

    // The End question open while the game finishes: its End changes nothing.
    w.Game().onClickEnd();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    w.Game().onClickEndDo();
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    const auto score = w.Game().Session().iPuzzleScore;
    w.Advance(12);
    w.Game().onClickEndDo();
    EXPECT_EQ(w.Game().Session().iPuzzleScore, score);
    EXPECT_FALSE(w.Game().Session().bIsAboutToPlayExtraAd);
    // The menus' commands weigh the game as well: New's deals only now.
    w.Advance(0.2);
    EXPECT_TRUE(w.context.commands.Run(pellumo::iVanta_NewDo));
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    w.StartPlaying();
    EXPECT_TRUE(w.context.commands.Run(pellumo::iVanta_NewDo));
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    w.Game().onClickEnd();
    w.Game().onClickEndDo();
    w.Advance(12);
    // End after the game: no question.
    for (const auto* d : w.Dialogs()) w.Shell().PressDialogButton(d->id, 0);
    w.Advance(0.2);
    w.Game().onClickEnd();
    EXPECT_TRUE(w.Dialogs().empty());
}

TEST(PressesWeighTheGame, StartDuringADemoKeepsTheDemoDeal) {
    GameWorld w;
    w.Advance(0.5);
    w.Game().demo().CheckToDemo();
    w.Advance(0.2);
    EXPECT_FALSE(w.Bar().Press("Start"));
    w.Game().onClickStart();
    w.Advance(0.7);
    // Natural index 110 is dealt on cell 1 by the demo deal.
    EXPECT_EQ(w.Board().QiziAt(110)->iPosition, 1);
    EXPECT_EQ(w.LiveCount(), 106);
}

TEST(RefusedPresses, ARefusedUndoStillClicks) {
    GameWorld w;
    w.StartPlaying();
    // No step yet, then every allowance spent: each press clicks, once.
    EXPECT_TRUE(w.Bar().Press("Undo"));
    EXPECT_EQ(w.audio.TakePlayed(), std::vector<std::string>{"click2.wav"});
    for (int k = 0; k < w.Game().Session().TOTALUNDO; ++k) {
        w.PlayOneStep();
        ASSERT_TRUE(w.Bar().Press("Undo"));
    }
    w.PlayOneStep();
    w.audio.TakePlayed();
    w.Shell().TakeRequestedMessages();
    EXPECT_TRUE(w.Bar().Press("Undo"));
    EXPECT_EQ(w.audio.TakePlayed(), std::vector<std::string>{"click2.wav"});
    EXPECT_EQ(w.Shell().TakeRequestedMessages(),
              std::vector<std::string>{"You can use this feature only 2 time in one game."});
}

TEST(PressesOnTheBoard, APressThatReachesTheToolbarEndsThere) {
    GameWorld w;
    w.StartPlaying();
    const auto button = CentreOf(w.Bar().ButtonRect("Undo"));
    for (const auto& q : w.Board().arrayQizi) {
        if (!q->bActive || q.get() == w.Game().Session().qiziKenbo) continue;
        const auto from = w.ScreenOf(q->iPosition);
        const auto a = w.engine.camera.ScreenToWorld(from.x, from.y);
        const auto b = w.engine.camera.ScreenToWorld(button.x, button.y);
        const int d = pellumo::rules::DragDirection(b.x - a.x, b.y - a.y);
        w.Game().boardRules().SetMovableDistanceForDirection(q.get(), d);
        if (w.Game().Session().iMovableDistance[d] <= 0) continue;
        CCQizi* current = w.Game().Session().qiziKenbo;
        w.Press(from);
        w.MoveTo(button);
        // Ended as a release over no tile: no run, no new selection.
        EXPECT_FALSE(w.Game().touch().IsDown());
        EXPECT_TRUE(w.Game().touch().Run().empty());
        EXPECT_TRUE(current->bSelected);
        EXPECT_FALSE(q->bSelected);
        EXPECT_TRUE(w.Played("bloop5.wav"));
        w.audio.TakePlayed();
        w.Release(button);
        w.Frame();
        // Nor is the button under the release pressed.
        EXPECT_TRUE(w.audio.Played().empty());
        EXPECT_EQ(w.Game().Session().play.step, 0);
        return;
    }
    FAIL() << "no tile can be dragged towards the toolbar";
}

TEST(PressesOnTheBoard, APressAndReleaseInOneFrameIsATap) {
    GameWorld w;
    w.StartPlaying();
    const auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    const auto at = w.ScreenOf(others.front()->iPosition);
    w.engine.input.Press(at.x, at.y);
    w.engine.input.Release(at.x, at.y);
    w.Frame();
    EXPECT_EQ(w.Game().Session().play.step, 1);
    EXPECT_FALSE(others.front()->bActive);
    EXPECT_FALSE(w.Game().touch().IsDown());
}

TEST(BackKey, LeavesTheMenuScenesAndAsksOnlyOverTheGame) {
    GameWorld w;
    for (const char* name : {"OptionScene", "StoreScene"}) {
        SCOPED_TRACE(name);
        w.engine.LoadScene(name);
        w.Frame();
        w.Frame();
        ASSERT_EQ(w.engine.ActiveScene(), name);
        w.engine.input.backPressed = true;
        w.Frame();
        w.Frame();
        EXPECT_EQ(w.engine.ActiveScene(), "MahjongScene");
        EXPECT_TRUE(w.Dialogs().empty());
    }
    w.engine.input.backPressed = true;
    w.Frame();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    EXPECT_EQ(w.Dialogs().front()->txtDialogTitle, "Do you want to exit game?");
}

TEST(Demo, StartedOverAWonGameClearsTheBoardAsNewDoes) {
    GameWorld w;
    w.StartPlaying();
    while (w.Game().Session()._GameStage == pellumo::_PlayingGame) w.PlayOneStep();
    w.Advance(11);
    for (const auto* d : w.Dialogs()) w.Shell().PressDialogButton(d->id, 0);
    w.Advance(0.2);
    ASSERT_TRUE(w.Game().endDisplay().CertificateShown());
    ASSERT_FALSE(w.Game().endDisplay().CharacterTiles().empty());
    w.Game().demo().CheckToDemo();
    w.Advance(1.0);
    EXPECT_FALSE(w.Game().endDisplay().CertificateShown());
    EXPECT_TRUE(w.Game().endDisplay().CharacterTiles().empty());
    EXPECT_EQ(w.LiveCount(), 106);
    w.Advance(2.0);
    EXPECT_EQ(w.Game().Session().play.step, 1);
}

TEST(Hints, TheTilesAHintPaintsAreTheHintedOnes) {
    GameWorld w;
    w.StartPlaying();
    const auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    for (const auto& q : w.Board().arrayQizi) EXPECT_FALSE(q->ShowsHintMark());
    w.Game().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskAllHint);
    for (const auto& q : w.Board().arrayQizi) {
        const bool other = std::find(others.begin(), others.end(), q.get()) != others.end();
        EXPECT_EQ(q->ShowsHintMark(), other) << q->iArrayIndex;
    }
    w.Tap(others.front());
    for (const auto& q : w.Board().arrayQizi) EXPECT_FALSE(q->ShowsHintMark());
}

TEST(Resize, TheGameIsLaidOutAgainForTheNewScreen) {
    GameWorld w;
    w.StartPlaying();
    w.PlayOneStep();
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1280, 720}, Size{360, 640}, Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        w.engine.ResizeScreen(size.w, size.h);
        w.Frame();
        const bool landscape = size.w > size.h;
        EXPECT_EQ(w.Board().panelToolbarHeight,
                  landscape ? Toolbar::kPanelHeight / 2 : Toolbar::kPanelHeight);
        // Every tile stands on its cell as the new screen places it, at the
        // new scale, inside the screen and above the toolbar.
        const float toolbarTop = size.h - w.Bar().HeightPixels();
        for (const auto& q : w.Board().arrayQizi) {
            if (!q->bActive) continue;
            const auto at = w.Board().GetPositionFromiPos(q->iPosition);
            EXPECT_FLOAT_EQ(q->GetPosition().x, at.x);
            EXPECT_FLOAT_EQ(q->GetPosition().y, at.y);
            EXPECT_FLOAT_EQ(q->fScale, w.Board().fScaleQizi);
            const auto p = w.ScreenOf(q->iPosition);
            EXPECT_TRUE(p.x > 0 && p.x < size.w && p.y > 0 && p.y < toolbarTop);
        }
        // And the board still answers to the finger.
        const int steps = w.Game().Session().play.step;
        w.PlayOneStep();
        EXPECT_EQ(w.Game().Session().play.step, steps + 1);
    }
}

TEST(Resize, TheCertificateFollowsTheBoard) {
    GameWorld w;
    w.StartPlaying();
    while (w.Game().Session()._GameStage == pellumo::_PlayingGame) w.PlayOneStep();
    w.Advance(11);
    ASSERT_TRUE(w.Game().endDisplay().CertificateShown());
    const std::string date = w.Game().endDisplay().Lines().time->text;
    w.engine.ResizeScreen(1280, 720);
    w.Frame();
    ASSERT_TRUE(w.Game().endDisplay().CertificateShown());
    const auto title = w.Game().endDisplay().Lines().title->WorldPosition();
    const auto cell = w.Board().GetPositionFromXY(3, 1);
    EXPECT_FLOAT_EQ(title.x, cell.x);
    EXPECT_FLOAT_EQ(title.y, cell.y);
    EXPECT_EQ(w.Game().endDisplay().Lines().time->text, date);
    for (const auto& q : w.Game().endDisplay().CharacterTiles())
        EXPECT_FLOAT_EQ(q->GetPosition().x, w.Board().GetPositionFromiPos(q->iPosition).x);
}

}  // namespace
