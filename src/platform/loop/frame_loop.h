// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>

#include "engine/engine.h"

namespace pellumo::platform {

// What the frame loop needs from a window: its clocks, sleeping until input
// comes, and drawing. The desktop window is one; a test's fake window with a
// clock of its own is another.
class LoopWindow {
  public:
    virtual ~LoopWindow() = default;
    // Seconds on a steady clock.
    virtual double Now() = 0;
    // Seconds since 1970, for the game's wall time.
    virtual double WallSeconds() = 0;
    // Sleeps up to `seconds` or until input comes, and handles what came;
    // true when something came that the game should see in a frame.
    virtual bool WaitForInput(double seconds) = 0;
    // Handles whatever input is waiting.
    virtual void TakeInput() = 0;
    // Draws what changed and shows it; false when nothing had changed.
    virtual bool Draw() = 0;
};

// The game's frame loop. Timed steps keep to the steady clock however long
// the loop slept: the engine's clock advances by the real time elapsed, and
// only the step handed to animations is clamped. While nothing moves it
// sleeps until input or the next timed step.
class FrameLoop {
  public:
    // What one turn of the loop cost: the game's frame, the drawing and the
    // presenting, without the sleeps.
    struct FrameReport {
        double workSeconds;
        bool drew;
    };
    std::function<void(const FrameReport&)> afterFrame;
    // Called once, after the first picture is shown.
    std::function<void()> afterFirstPicture;

    void Run(engine::Engine& engine, LoopWindow& window);

    // A tile's pulse or flight reads smoothly at 30 frames a second; a finger
    // on the screen gets 60.
    static constexpr double kAnimationPeriod = 1.0 / 30;
    // A slow change alone (Engine::KeepAnimatingSlowly): a tile's pulse
    // moves a pixel or two from one frame to the next at this pace.
    static constexpr double kSlowAnimationPeriod = 1.0 / 15;
    // The pace of the next frame while something animates.
    static double PeriodFor(const engine::Engine& engine) {
        if (engine.input.pointerDown) return kPointerPeriod;
        return engine.AnimatingOnlySlowly() ? kSlowAnimationPeriod : kAnimationPeriod;
    }
    static constexpr double kPointerPeriod = 1.0 / 60;
    // The longest sleep with nothing due, so that a change of the wall clock
    // (the date the game shows) is seen soon.
    static constexpr double kLongestSleep = 1.0;
};

}  // namespace pellumo::platform
