#include "engine/scheduler.h"

#include <algorithm>

namespace pellumo::engine {

Scheduler::StepId Scheduler::After(Owner owner, double seconds, std::function<void()> fn) {
    StepId id = nextId_++;
    steps_.push_back(
        {id, nextSeq_++, owner, now_ + std::max(0.0, seconds), 0, false, std::move(fn)});
    return id;
}

Scheduler::StepId Scheduler::Every(Owner owner, double seconds, std::function<void()> fn) {
    StepId id = nextId_++;
    double period = std::max(seconds, 1e-3);
    steps_.push_back({id, nextSeq_++, owner, now_ + period, period, false, std::move(fn)});
    return id;
}

Scheduler::StepId Scheduler::NextFrame(Owner owner, std::function<void()> fn) {
    StepId id = nextId_++;
    steps_.push_back({id, nextSeq_++, owner, now_, 0, true, std::move(fn)});
    return id;
}

void Scheduler::Cancel(Owner owner) {
    std::erase_if(steps_, [owner](const Step& s) { return s.owner == owner; });
}

void Scheduler::CancelStep(StepId id) {
    std::erase_if(steps_, [id](const Step& s) { return s.id == id; });
}

bool Scheduler::HasPending(Owner owner) const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [owner](const Step& s) { return s.owner == owner; });
}

void Scheduler::RunDue(double now) {
    now_ = now;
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
        std::function<void()> fn;
        const double due = best->nextFrame ? now : best->due;
        if (best->period > 0) {
            fn = best->fn;
            best->due += best->period;
            if (best->due <= now) best->due = now + best->period;
            best->seq = nextSeq_++;  // so it does not run twice in this frame
        } else {
            fn = std::move(best->fn);
            steps_.erase(best);
        }
        // A step that schedules the next one of a chain counts from when it
        // was due, not from when the frame came, so a chain never drifts.
        now_ = due;
        fn();
    }
    now_ = now;
}

std::optional<double> Scheduler::NextDueIn(double now) const {
    std::optional<double> best;
    for (const Step& s : steps_) {
        double in = s.nextFrame ? 0.0 : std::max(0.0, s.due - now);
        if (!best || in < *best) best = in;
    }
    return best;
}

}  // namespace pellumo::engine
