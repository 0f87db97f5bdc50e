// SPDX-License-Identifier: Apache-2.0
// The window's frame loop keeps the game's timelines on the wall clock, however
// long it sleeps: the end-of-game display lasts what it lasts in the tests'
// frame-by-frame world, and the demo removes a pair every 2 s.
#include "platform/loop/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/game_world.h"

namespace {

using pellumo::MyDeze;
using pellumo::platform::FrameLoop;
using pellumo::testing::GameWorld;

// A window whose clock moves only when it sleeps or draws. Its sleeps run
// long, as a loaded machine's do, and each frame costs a few milliseconds.
class FakeWindow : public pellumo::platform::LoopWindow {
  public:
    explicit FakeWindow(double wallStart) : wallStart_(wallStart) {}
    double Now() override { return t; }
    double WallSeconds() override { return wallStart_ + t; }
    bool WaitForInput(double seconds) override {
        longestSleep = std::max(longestSleep, seconds);
        t += seconds + oversleep;
        if (t >= stopAt && engine) engine->Quit();
        return false;
    }
    void TakeInput() override {}
    bool Draw() override {
        t += frameCost;
        ++frames;
        if (onFrame) onFrame();
        return true;
    }

    double t = 0;
    double oversleep = 0.004;
    double frameCost = 0.003;
    double longestSleep = 0;
    int frames = 0;
    std::function<void()> onFrame;
    // Past this time the loop is told to stop, frames or none.
    double stopAt = 1e9;
    pellumo::engine::Engine* engine = nullptr;

  private:
    double wallStart_;
};

class FrameLoopTest : public ::testing::Test {
  protected:
    MyDeze& g() { return w.Game(); }
    // Plays a whole game; the display begins.
    void Win() {
        w.StartPlaying();
        for (int i = 0; i < 106 && g().Session()._GameStage == pellumo::_PlayingGame; ++i)
            w.PlayOneStep();
        ASSERT_TRUE(g().Session().bDisplayingZhongzi);
    }
    // Runs the window's loop until `done` (told the window's clock), on a
    // clock that starts where the world's stands; returns the seconds the
    // loop ran.
    double RunLoopUntil(const std::function<bool(double)>& done, double limit = 60) {
        FakeWindow window(w.engine.WallTime());
        window.onFrame = [&] {
            if (done(window.t) || window.t > limit) w.engine.Quit();
        };
        FrameLoop loop;
        loop.Run(w.engine, window);
        EXPECT_GT(window.longestSleep, 0.3) << "the loop never slept long";
        return window.t;
    }
    GameWorld w;
};

// One frame of the loop while things move, and what a sleep may run over.
constexpr double kTolerance = FrameLoop::kAnimationPeriod + 0.01;

TEST_F(FrameLoopTest, EndOfGameDisplayLastsWhatItLastsFrameByFrame) {
    Win();
    const double start = w.engine.Time();
    while (g().Session().bDisplayingZhongzi && w.engine.Time() < start + 60) w.Frame();
    const double frameByFrame = w.engine.Time() - start;
    ASSERT_GT(frameByFrame, 5.0);

    // The next game's display, through the window's loop.
    w.Advance(1);
    for (const auto* d : w.Dialogs()) w.Shell().PressDialogButton(d->id, 0);
    w.Advance(0.5);
    g().onClickNew();
    w.Advance(1);
    Win();
    const double inLoop = RunLoopUntil([&](double) { return !g().Session().bDisplayingZhongzi; });
    EXPECT_NEAR(inLoop, frameByFrame, kTolerance);
}

TEST_F(FrameLoopTest, DemoRemovesAPairEveryTwoSecondsWithoutDrift) {
    g().demo().CheckToDemo();
    std::vector<double> removals;
    int live = w.LiveCount();
    RunLoopUntil([&](double t) {
        const int now = w.LiveCount();
        if (now < live) removals.push_back(t);
        live = now;
        return removals.size() >= 10;
    });
    // The first drop is the hole the demo's deal makes; the removals follow.
    ASSERT_EQ(removals.size(), 10u);
    for (size_t k = 2; k < removals.size(); ++k)
        EXPECT_NEAR(removals[k] - removals[1], 2.0 * static_cast<double>(k - 1), kTolerance)
            << "removal " << k;
}

TEST_F(FrameLoopTest, ADealtBoardWaitsWithoutFrames) {
    // The buttons' and the clock's checks come twice a second and once a
    // second; while they change nothing, nothing is drawn.
    FakeWindow window(w.engine.WallTime());
    window.engine = &w.engine;
    window.stopAt = 25;
    int settled = 0;  // frames after the welcome has gone
    window.onFrame = [&] { settled += window.t > 5 ? 1 : 0; };
    FrameLoop loop;
    loop.Run(w.engine, window);
    EXPECT_EQ(settled, 0) << "frames in 20 s of a waiting board";
    EXPECT_GT(window.longestSleep, 0.3);
}

// A window whose player clicks once: a press and its release back to back,
// as a quick click or a fast tap sends them, taken in one batch of events.
class ClickingWindow : public FakeWindow {
  public:
    ClickingWindow(double wallStart, pellumo::engine::InputState& input, double clickAt,
                   pellumo::engine::Vec2 at)
        : FakeWindow(wallStart), input_(input), clickAt_(clickAt), at_(at) {}
    bool WaitForInput(double seconds) override {
        if (clicked_ || t + seconds + oversleep < clickAt_)
            return FakeWindow::WaitForInput(seconds);
        t = clickAt_;
        clicked_ = true;
        input_.Press(at_.x, at_.y);
        input_.Release(at_.x, at_.y);
        return true;
    }

  private:
    pellumo::engine::InputState& input_;
    double clickAt_;
    pellumo::engine::Vec2 at_;
    bool clicked_ = false;
};

TEST_F(FrameLoopTest, AQuickClickOnAnIdleBoardStartsTheDeal) {
    w.Advance(8);  // the dealing wave and the welcome are over
    ASSERT_EQ(g().Session()._GameStage, pellumo::_ChangingLayout);
    ASSERT_EQ(g().Session().revealStep, 0);
    const pellumo::engine::Rect start = w.Bar().ButtonRect("Start");
    ASSERT_GT(start.w, 0);
    ClickingWindow window(w.engine.WallTime(), w.engine.input, 5,
                          {start.x + start.w / 2, start.y + start.h / 2});
    window.engine = &w.engine;
    window.stopAt = 8;
    FrameLoop loop;
    loop.Run(w.engine, window);
    // Started: revealing, or already in play.
    EXPECT_TRUE(g().Session().revealStep != 0 || g().Session()._GameStage == pellumo::_PlayingGame)
        << "the click was lost";
}

}  // namespace

// While only the current tile pulses the loop draws at its slower pace; a
// tile moving across the board brings back the smooth one.
class FramePaceTest : public FrameLoopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FramePaceTest, APulseAloneIsDrawnAtTheSlowerPace) {
    const bool moving = GetParam();
    w.StartPlaying();
    w.Advance(10);  // the deal, the reveal and the greetings are over
    ASSERT_NE(g().boardRules().GetNextQiziToTap(), nullptr);
    pellumo::CCQizi* tile = w.Board().arrayQizi.back().get();
    if (moving) tile->moveTo(tile->GetPosition(), 5.f);
    FakeWindow window(w.engine.WallTime());
    window.engine = &w.engine;
    window.stopAt = 4;
    FrameLoop loop;
    loop.Run(w.engine, window);
    // Each sleep runs a little over; the buttons' checks and the clock's,
    // which only look, wait for the frames that come anyway.
    const double each =
        (moving ? FrameLoop::kAnimationPeriod : FrameLoop::kSlowAnimationPeriod) + window.oversleep;
    const double expected = 4 / each;
    EXPECT_NEAR(window.frames, expected, expected * 0.1) << window.frames << " frames in 4 s";
}

INSTANTIATE_TEST_SUITE_P(PulsingOrMoving, FramePaceTest, ::testing::Bool());
