// SPDX-License-Identifier: Apache-2.0
#include "engine/scheduler.h"

#include <algorithm>

namespace pellumo::engine {

// Keeps timed steps in one unsorted list and runs the due ones when RunDue is called with the
// frame's time. The scheduling methods differ only in the due time, period and kind of callback
// they hand to Add, which stamps each step with an id for cancelling and a sequence number for
// ordering. RunDue moves now_ while steps run, and new steps count from now_, so what a step
// schedules depends on when that step was due.
Scheduler::StepId Scheduler::Add(Owner owner, double due, double period, bool nextFrame,
                                 std::function<void()> fn, std::function<bool()> quiet) {
    StepId id = nextId_++;
    steps_.push_back(
        {id, nextSeq_++, owner, due, period, nextFrame, std::move(fn), std::move(quiet)});
    return id;
}

Scheduler::StepId Scheduler::After(Owner owner, double seconds, std::function<void()> fn) {
    // A negative delay counts as zero. A step due at 10.0 that runs in a frame at 10.3 and asks
    // for 1 second gets 11.0, not 11.3.
    return Add(owner, now_ + std::max(0.0, seconds), 0, false, std::move(fn), nullptr);
}

Scheduler::StepId Scheduler::Every(Owner owner, double seconds, std::function<void()> fn) {
    // The period must stay above zero: RunDue takes 0 for a one-shot step and erases it.
    const double period = std::max(seconds, 1e-3);
    return Add(owner, now_ + period, period, false, std::move(fn), nullptr);
}

Scheduler::StepId Scheduler::NextFrame(Owner owner, std::function<void()> fn) {
    return Add(owner, now_, 0, true, std::move(fn), nullptr);
}

Scheduler::StepId Scheduler::AfterQuietly(Owner owner, double seconds, std::function<bool()> fn) {
    return Add(owner, now_ + std::max(0.0, seconds), 0, false, nullptr, std::move(fn));
}

Scheduler::StepId Scheduler::EveryQuietly(Owner owner, double seconds, std::function<bool()> fn) {
    const double period = std::max(seconds, 1e-3);
    return Add(owner, now_ + period, period, false, nullptr, std::move(fn));
}

void Scheduler::Cancel(Owner owner) {
    std::erase_if(steps_, [owner](const Step& s) { return s.owner == owner; });
}

// A repeating step keeps its id when it is re-armed, so its first id cancels it for good; an id
// already gone removes nothing.
void Scheduler::CancelStep(StepId id) {
    std::erase_if(steps_, [id](const Step& s) { return s.id == id; });
}

bool Scheduler::HasPending(Owner owner) const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [owner](const Step& s) { return s.owner == owner; });
}

bool Scheduler::LoudStepDue(double now) const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [now](const Step& s) { return !s.quiet && (s.nextFrame || s.due <= now); });
}

bool Scheduler::RunDue(double now) {
    now_ = now;
    bool asked = false;
    // Steps added or re-armed from here on get this number or a higher one, and the search below
    // skips them.
    const uint64_t firstNew = nextSeq_;
    // A step may schedule or cancel others, so pick one due step at a time.
    for (;;) {
        auto best = steps_.end();
        for (auto it = steps_.begin(); it != steps_.end(); ++it) {
            if (it->seq >= firstNew || it->due > now) continue;
            if (best == steps_.end() || it->due < best->due ||
                (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == steps_.end()) break;
        // The callback is taken out of the list before it is called, since it may add or cancel
        // steps and so invalidate `best`.
        std::function<void()> fn;
        std::function<bool()> quiet;
        const double due = best->nextFrame ? now : best->due;
        if (best->period > 0) {
            fn = best->fn;
            quiet = best->quiet;
            best->due += best->period;
            // Missed turns are dropped, not caught up: with period 1, due 10 and now 13.4, 11 has
            // passed, so the next is 14.4.
            if (best->due <= now) best->due = now + best->period;
            best->seq = nextSeq_++;  // so it does not run twice in this frame
        } else {
            fn = std::move(best->fn);
            quiet = std::move(best->quiet);
            steps_.erase(best);
        }
        // A step that schedules the next one of a chain counts from when it
        // was due, not from when the frame came, so a chain never drifts.
        now_ = due;
        // quiet() stands before `asked` so that it runs even when an earlier step has already
        // asked for a frame.
        if (quiet)
            asked = quiet() || asked;
        else
            fn();
    }
    now_ = now;
    return asked;
}

std::optional<double> Scheduler::NextDueIn(double now) const {
    std::optional<double> best;
    for (const Step& s : steps_) {
        double in = s.nextFrame ? 0.0 : std::max(0.0, s.due - now);
        if (!best || in < *best) best = in;
    }
    return best;
}

std::optional<double> Scheduler::NextLoudDueIn(double now) const {
    std::optional<double> best;
    for (const Step& s : steps_) {
        if (s.quiet) continue;
        double in = s.nextFrame ? 0.0 : std::max(0.0, s.due - now);
        if (!best || in < *best) best = in;
    }
    return best;
}

}  // namespace pellumo::engine
