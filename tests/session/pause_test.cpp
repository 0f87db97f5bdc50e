// SPDX-License-Identifier: Apache-2.0
// The player's pause: the clock held to the millisecond, the board not to be
// played, and the options that pause when the window is left and hide the
// clock during play.
#include <gtest/gtest.h>

#include <set>

#include "support/game_world.h"
#include "ui/time_options.h"

namespace {

using pellumo::testing::GameWorld;

// The tiles' places and the step count: what a refused tap must leave.
std::vector<int> Places(const GameWorld& w) {
    std::vector<int> out;
    for (const auto& q : w.Board().arrayQizi) out.push_back(q->bActive ? q->iPosition : -1);
    out.push_back(w.Game().Session().play.step);
    return out;
}

TEST(Pause, HoldsTheClockExactlyAndRefusesTapsUntilResumed) {
    GameWorld w;
    w.StartPlaying();
    w.PlayOneStep();
    w.Advance(10);
    ASSERT_TRUE(w.Game().Pause());
    EXPECT_TRUE(w.Game().IsPaused());
    const int32_t held = w.Game().Session().iPlayMsCarried;
    const std::string shown = w.Game().GetCurrentTimeString();
    EXPECT_FALSE(w.Game().Pause()) << "a second pause is nothing";

    // Frames and the wall clock both go on; the game's time does not.
    w.Advance(600);
    w.engine.SetWallTime(w.engine.WallTime() + 3600);
    w.Frame();
    EXPECT_EQ(w.Game().GetCurrentTimeString(), shown);
    EXPECT_EQ(w.Bar().clockText, shown);

    const auto before = Places(w);
    const auto* next = w.Game().boardRules().GetNextQiziToTap();
    ASSERT_NE(next, nullptr);
    w.audio.TakePlayed();
    w.TapCell(next->iPosition);
    w.Advance(1);
    EXPECT_EQ(Places(w), before) << "a tap on the covered board played";
    EXPECT_EQ(w.audio.TakePlayed(), std::vector<std::string>{"bloop5.wav"});
    EXPECT_FALSE(w.Bar().Press("Undo")) << "undo works on the covered board";
    // A hint would show a covered tile: the hint menu offers none.
    ASSERT_TRUE(w.Bar().Press("Hint"));
    w.Frame();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    EXPECT_FALSE(w.Dialogs().back()->arrayDialogMessages.at(0).bEnabled);
    w.Shell().PressDialogButton(w.Dialogs().back()->id, 0);
    w.Advance(0.5);
    ASSERT_TRUE(w.Dialogs().empty());

    ASSERT_TRUE(w.Game().Resume());
    EXPECT_FALSE(w.Game().Resume());
    EXPECT_EQ(w.Game().GetCurrentTimeString(), shown);
    w.Advance(5);
    w.Game().FinishGame(true);
    // Exactly the time held and the five seconds since, as its frames count them.
    EXPECT_EQ(w.Game().Session().iPuzzleScore - held, 5000);
}

TEST(Pause, PlayGoesOnAfterAResume) {
    GameWorld w;
    w.StartPlaying();
    ASSERT_TRUE(w.Game().Pause());
    ASSERT_TRUE(w.Game().Resume());
    const int steps = w.Game().Session().play.step;
    w.PlayOneStep();
    w.Frame();
    EXPECT_EQ(w.Game().Session().play.step, steps + 1);
}

TEST(Pause, OnlyARealGameInPlayPauses) {
    GameWorld w;
    w.Advance(0.5);
    EXPECT_FALSE(w.Game().Pause()) << "before Start";
    w.Game().SetDemoFlags(true, true);
    w.Game().EnterStage(pellumo::_PlayingGame);
    EXPECT_FALSE(w.Game().Pause()) << "a demo";
    GameWorld finished;
    finished.StartPlaying();
    finished.Game().FinishGame(true);
    EXPECT_FALSE(finished.Game().Pause()) << "a finished game";
}

TEST(Pause, LeavingTheWindowPausesOnlyForAPlayerWhoChoseSo) {
    struct Case {
        const char* name;
        bool chosen;
        bool focusLost;  // else minimised
        bool paused;
    } cases[] = {
        {"not chosen, focus lost", false, true, false},
        {"not chosen, minimised", false, false, false},
        {"chosen, focus lost", true, true, true},
        {"chosen, minimised", true, false, true},
    };
    for (const auto& c : cases) {
        GameWorld w;
        if (c.chosen) w.preferences.SetInt(pellumo::ui::kPrefPauseWhenAway, 1);
        w.StartPlaying();
        if (c.focusLost)
            w.engine.SendFocus(false);
        else
            w.engine.SendPause(true);
        w.Frame();
        EXPECT_EQ(w.Game().IsPaused(), c.paused) << c.name;
        // Coming back does not resume: the player does, when ready.
        w.engine.SendFocus(true);
        w.engine.SendPause(false);
        w.Frame();
        EXPECT_EQ(w.Game().IsPaused(), c.paused) << c.name;
    }
}

TEST(HiddenClock, ShowsNoTimeDuringPlayButTakesItAndShowsItAtTheEnd) {
    GameWorld w;
    w.preferences.SetInt(pellumo::ui::kPrefHideClock, 1);
    w.StartPlaying();
    w.Advance(65);
    EXPECT_EQ(w.Bar().clockText, "Time");
    w.Bar().Press("Time");
    w.Frame();
    EXPECT_EQ(w.Bar().panelTime.txtScoreTime, "Time");
    w.Game().FinishGame(true);
    w.Frame();
    EXPECT_GE(w.Game().Session().iPuzzleScore, 65000);
    EXPECT_EQ(w.Bar().clockText, pellumo::MyDeze::GetTimeScore(w.Game().Session().iPuzzleScore));
    EXPECT_NE(w.Bar().clockText, "Time");
}

}  // namespace

namespace {

TEST(Relaxed, IsChosenBeforeStartAndShowsNoClock) {
    GameWorld chosenLate;
    chosenLate.Advance(0.5);
    chosenLate.Game().onClickStart();
    chosenLate.preferences.SetInt(pellumo::ui::kPrefRelaxed, 1);
    chosenLate.Advance(20);
    EXPECT_FALSE(chosenLate.Game().Session().bRelaxed) << "a game already started became relaxed";
    EXPECT_NE(chosenLate.Bar().clockText, "Relaxed");

    GameWorld w;
    w.preferences.SetInt(pellumo::ui::kPrefRelaxed, 1);
    w.StartPlaying();
    w.Advance(20);
    EXPECT_TRUE(w.Game().Session().bRelaxed);
    EXPECT_EQ(w.Bar().clockText, "Relaxed");
    w.Game().FinishGame(true);
    w.Frame();
    EXPECT_EQ(w.Bar().clockText, "Relaxed");
    EXPECT_TRUE(w.Game().history().entries().empty()) << "a relaxed game entered the history";
}

}  // namespace

namespace {

TEST(ReduceMotion, StillsTheCurrentTilesPulseAndLeavesEveryFaceWhole) {
    for (const bool reduced : {false, true}) {
        GameWorld w;
        if (reduced) w.preferences.SetInt(pellumo::ui::kPrefReduceMotion, 1);
        // The choice is read when the game starts and when its scene comes back.
        w.Game().OnActiveSceneChanged("MahjongScene");
        w.StartPlaying();
        const auto* current = w.Game().Session().qiziKenbo;
        ASSERT_NE(current, nullptr);
        std::set<float> scales;
        for (int i = 0; i < 60; ++i) {
            w.Frame();
            scales.insert(current->CurrentScale());
        }
        EXPECT_EQ(scales.size() == 1, reduced) << "pulse with reduce motion " << reduced;
        // Every face is up after the wave, whole.
        for (const auto& q : w.Board().arrayQizi)
            if (q->bActive) {
                EXPECT_TRUE(q->IsFaceUp());
                EXPECT_FLOAT_EQ(q->qiziFaceSprite->tint.a, 1.f);
                EXPECT_FLOAT_EQ(q->qiziFaceSprite->widthFactor, 1.f);
            }
    }
}

}  // namespace

namespace {

TEST(ReduceMotion, TheEndOfGameDisplayGoesStraightToItsFinalPicture) {
    for (const bool reduced : {false, true}) {
        GameWorld w;
        if (reduced) w.preferences.SetInt(pellumo::ui::kPrefReduceMotion, 1);
        w.Game().OnActiveSceneChanged("MahjongScene");
        w.StartPlaying();
        for (int i = 0; i < 106 && w.Game().Session()._GameStage == pellumo::_PlayingGame; ++i) {
            w.PlayOneStep();
            w.Frame();
        }
        ASSERT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
        w.Advance(1);
        const auto& display = w.Game().endDisplay();
        EXPECT_EQ(display.CertificateShown(), reduced) << "reduce motion " << reduced;
        if (!reduced) continue;
        // The final picture: the whole character on the certificate, no fill
        // tile left on the board or in flight.
        EXPECT_FALSE(display.CharacterTiles().empty());
        for (const auto& q : display.FillTiles()) {
            EXPECT_FALSE(q->IsShown());
            EXPECT_LE(q->fMoveTime, 0.f);
        }
    }
}

}  // namespace
