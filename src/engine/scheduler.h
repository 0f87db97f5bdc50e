// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellumo::engine {

// Timed steps on the main thread. Every step belongs to an owner; destroying
// the owner (or calling Cancel) drops its pending steps, so a step never runs
// on an object that is gone.
class Scheduler {
  public:
    using Owner = const void*;
    using StepId = uint64_t;

    StepId After(Owner owner, double seconds, std::function<void()> fn);
    StepId Every(Owner owner, double seconds, std::function<void()> fn);
    StepId NextFrame(Owner owner, std::function<void()> fn);
    // Steps that only look whether what is shown must change (a clock's
    // text, the buttons' state) and say so by returning true. Between frames
    // they run without one, and a frame follows only when one returned true.
    StepId AfterQuietly(Owner owner, double seconds, std::function<bool()> fn);
    StepId EveryQuietly(Owner owner, double seconds, std::function<bool()> fn);

    void Cancel(Owner owner);
    void CancelStep(StepId id);
    bool HasPending(Owner owner) const;

    // Runs, in due order, every step that is due at `now` and was scheduled
    // before this call; steps scheduled while running wait for the next frame.
    // While a step runs, Now() is the time it was due. True when a quiet
    // step asked for a frame.
    bool RunDue(double now);
    // Whether a step that is not quiet is due at `now`.
    bool LoudStepDue(double now) const;

    // Seconds until the next step falls due (0 when one is due now or a
    // next-frame step waits), nothing when no step is pending.
    std::optional<double> NextDueIn(double now) const;
    // The same for the steps that are not quiet: while frames come anyway,
    // a quiet step can wait for the next one.
    std::optional<double> NextLoudDueIn(double now) const;

    double Now() const { return now_; }
    void SetNow(double now) { now_ = now; }
    size_t PendingCount() const { return steps_.size(); }

  private:
    struct Step {
        StepId id;
        uint64_t seq;  // when it was (re)armed; later ones wait a frame
        Owner owner;
        double due;
        double period;  // 0 for one-shot steps
        bool nextFrame;
        std::function<void()> fn;
        std::function<bool()> quiet;  // set instead of fn for a quiet step
    };
    StepId Add(Owner owner, double due, double period, bool nextFrame, std::function<void()> fn,
               std::function<bool()> quiet);
    std::vector<Step> steps_;
    StepId nextId_ = 1;
    uint64_t nextSeq_ = 1;
    double now_ = 0;
};

}  // namespace pellumo::engine
