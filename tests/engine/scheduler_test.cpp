// SPDX-License-Identifier: Apache-2.0
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pellumo::engine::Scheduler;

namespace {

// Runs frames of 1/60 s up to `until`.
void RunFrames(Scheduler& s, double& now, double until) {
    // Adding 1/60 repeatedly leaves rounding errors; the small margin avoids an extra frame when
    // the time is a hair under the target. The caller's clock is advanced, so a later call goes on
    // from there.
    while (now + 1e-9 < until) {
        now += 1.0 / 60;
        s.RunDue(now);
    }
}

}  // namespace

TEST(Scheduler, RunsStepsInDueOrderDuringTheFrameTheyFallDue) {
    Scheduler s;
    std::vector<std::string> log;
    // Its address serves as the owner's identity; the number itself plays no part.
    int owner = 0;
    s.After(&owner, 0.5, [&] { log.push_back("b@0.5"); });
    s.After(&owner, 0.2, [&] { log.push_back("a@0.2"); });
    // Due at the same time as b and scheduled after it, so it must also run after it.
    s.After(&owner, 0.5, [&] { log.push_back("c@0.5"); });
    double now = 0;
    RunFrames(s, now, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.2"}));
    RunFrames(s, now, 1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.2", "b@0.5", "c@0.5"}));
    EXPECT_EQ(s.PendingCount(), 0u);
}

TEST(Scheduler, CancellingAnOwnerDropsOnlyItsSteps) {
    Scheduler s;
    int a = 0, b = 0, ranA = 0, ranB = 0;
    s.After(&a, 0.1, [&] { ++ranA; });
    s.Every(&a, 0.1, [&] { ++ranA; });
    s.After(&b, 0.1, [&] { ++ranB; });
    // Drops both the single and the repeating step of a, while b's step, due at the same time,
    // still runs.
    s.Cancel(&a);
    EXPECT_FALSE(s.HasPending(&a));
    s.RunDue(1.0);
    EXPECT_EQ(ranA, 0);
    EXPECT_EQ(ranB, 1);
}

TEST(Scheduler, RepeatingStepsKeepTheirPeriodAndRunOnceAFrame) {
    Scheduler s;
    int owner = 0, ticks = 0;
    auto id = s.Every(&owner, 0.5, [&] { ++ticks; });
    double now = 0;
    // Ticks fall at 0.5, 1.0, 1.5 and 2.0; the extra 0.01 allows one more frame in case rounding
    // leaves the clock just short of 2.0.
    RunFrames(s, now, 2.01);
    EXPECT_EQ(ticks, 4);
    // A long frame catches up once, not in a burst.
    s.RunDue(now + 10);
    EXPECT_EQ(ticks, 5);
    // Cancels by the step's own id, not by its owner.
    s.CancelStep(id);
    s.RunDue(now + 20);
    EXPECT_EQ(ticks, 5);
}

TEST(Scheduler, StepsScheduledWhileRunningWaitForTheNextFrame) {
    Scheduler s;
    int owner = 0, inner = 0;
    s.After(&owner, 0, [&] {
        // If a step with no delay could run in the pass that scheduled it, one that reschedules
        // itself would never let that pass end.
        s.After(&owner, 0, [&] { ++inner; });
        s.NextFrame(&owner, [&] { ++inner; });
    });
    s.RunDue(0.1);
    EXPECT_EQ(inner, 0);
    s.RunDue(0.2);
    EXPECT_EQ(inner, 2);
}

TEST(Scheduler, ASelfCancellingStepStopsItsOwnersOtherSteps) {
    Scheduler s;
    int owner = 0, later = 0;
    // Both steps are due in the same pass, and the first cancels the second. A pass must therefore
    // notice cancellations made while it runs.
    s.After(&owner, 0.1, [&] { s.Cancel(&owner); });
    s.After(&owner, 0.1, [&] { ++later; });
    s.RunDue(1);
    EXPECT_EQ(later, 0);
}

TEST(Scheduler, TellsWhenTheNextStepIsDue) {
    Scheduler s;
    int owner = 0;
    // With nothing scheduled there is no time to give, which differs from 0, meaning due now.
    EXPECT_FALSE(s.NextDueIn(0).has_value());
    s.After(&owner, 2.0, [] {});
    s.Every(&owner, 0.5, [] {});
    EXPECT_DOUBLE_EQ(*s.NextDueIn(0), 0.5);
    s.NextFrame(&owner, [] {});
    EXPECT_DOUBLE_EQ(*s.NextDueIn(0), 0.0);
}

// A step that only looks can wait for a frame that comes anyway; the others
// are told apart.
TEST(Scheduler, TellsWhenTheNextStepThatIsNotQuietIsDue) {
    Scheduler s;
    int owner = 0;
    s.EveryQuietly(&owner, 0.5, [] { return false; });
    EXPECT_DOUBLE_EQ(*s.NextDueIn(0), 0.5);
    EXPECT_FALSE(s.NextLoudDueIn(0).has_value());
    s.After(&owner, 2.0, [] {});
    EXPECT_DOUBLE_EQ(*s.NextLoudDueIn(0), 2.0);
    s.AfterQuietly(&owner, 0.1, [] { return true; });
    // At 1.5 the ordinary step due at 2.0 is 0.5 away; the quiet steps, though overdue by then,
    // don't count.
    EXPECT_DOUBLE_EQ(*s.NextLoudDueIn(1.5), 0.5);
    EXPECT_DOUBLE_EQ(*s.NextDueIn(0), 0.1);
}

TEST(Scheduler, QuietStepsSayWhetherTheyChangedWhatIsShown) {
    Scheduler s;
    int owner = 0, looks = 0;
    bool change = false;
    // The step returns whether it changed something, and RunDue passes that on. The flag is
    // captured by reference, so the test can turn the answer later.
    s.EveryQuietly(&owner, 0.5, [&] {
        ++looks;
        return change;
    });
    EXPECT_FALSE(s.LoudStepDue(0.5));
    EXPECT_FALSE(s.RunDue(0.5)) << "nothing changed, no frame asked";
    change = true;
    EXPECT_TRUE(s.RunDue(1.0));
    EXPECT_EQ(looks, 2);
    // The delay counts from the last run at 1.0, so the step is due at 1.2: not yet at 1.1, but at
    // 1.2.
    s.After(&owner, 0.2, [] {});
    EXPECT_FALSE(s.LoudStepDue(1.1));
    EXPECT_TRUE(s.LoudStepDue(1.2)) << "an ordinary step needs its frame";
}
