// SPDX-License-Identifier: Apache-2.0
#include "platform/loop/frame_loop.h"

#include <algorithm>

namespace pellumo::platform {

void FrameLoop::Run(engine::Engine& engine, LoopWindow& window) {
    double last = window.Now();
    bool redraw = true, first = true;
    while (!engine.QuitRequested()) {
        if (!redraw) {
            // Sleep until input or the next timed step, which is due that
            // long after the last frame.
            const std::optional<double> wake = engine.NextWakeIn();
            const double waited = window.Now() - last;
            bool input = false;
            if (!wake || *wake > waited) {
                const double sleep = wake ? std::min(*wake - waited, kLongestSleep) : kLongestSleep;
                input = window.WaitForInput(sleep);
                if (!input && (!wake || window.Now() - last < *wake)) continue;
            }
            // Woken for a timed step: the steps that only look whether the
            // picture must change run without a frame.
            if (!input) {
                const double now = window.Now();
                engine.SetWallTime(window.WallSeconds());
                const double before = engine.Time();
                const bool needed = engine.StepBetweenFrames(now - last);
                if (engine.Time() != before) last = now;
                if (!needed) continue;
            }
        }
        const double start = window.Now();
        window.TakeInput();
        const double now = window.Now();
        engine.SetWallTime(window.WallSeconds());
        engine.Frame(now - last);
        last = now;
        const bool drew = window.Draw();
        if (afterFrame) afterFrame({window.Now() - start, drew});
        if (first && drew) {
            first = false;
            if (afterFirstPicture) afterFirstPicture();
        }
        // One more frame after input so the interface settles.
        redraw = engine.Animating() || engine.input.pointerDown;
        // Pace animation, still waking at once for input, and in time for
        // a timed step that falls due before the next frame (a quiet one,
        // which only looks whether the picture changes, runs in that frame).
        if (redraw) {
            double left = PeriodFor(engine);
            if (auto step = engine.scheduler.NextLoudDueIn(engine.Time()))
                left = std::min(left, *step);
            left -= window.Now() - now;
            if (left > 0.001) window.WaitForInput(left);
        }
    }
}

}  // namespace pellumo::platform
