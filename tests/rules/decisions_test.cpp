// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <vector>

#include "rules/pointer.h"
#include "rules/step_table.h"
#include "rules/tap_rule.h"

namespace {

using pellumo::rules::TapFacts;
using pellumo::rules::TapOutcome;

// With a limit of 2 a move of exactly 2 is no drag and 2.01 is one; biPad 1 raises the limit to 4.
// Each axis is held against it alone: 1.9 by 1.9 is about 2.7 long, yet passes on neither axis.
TEST(Drag, ThresholdIsExclusiveAndDoublesOnTablets) {
    struct Case {
        float dx, dy;
        int biPad;
        bool drag;
    } cases[] = {
        {2.f, 0, 0, false},     {2.01f, 0, 0, true}, {0, -2.f, 0, false}, {0, -2.01f, 0, true},
        {1.9f, 1.9f, 0, false}, {4.f, 0, 1, false},  {4.01f, 0, 1, true}, {0, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::rules::PassesDragThreshold(c.dx, c.dy, 2.f, c.biPad), c.drag)
            << c.dx << "," << c.dy << " biPad " << c.biPad;
}

// Sideways wins only when dx is strictly the larger in size, so 3 by 3 counts as vertical. A
// positive dy means up; anything else, zero included, means down.
TEST(Drag, DirectionTiesGoVertical) {
    struct Case {
        float dx, dy;
        pellumo::MovingDirectionType d;
    } cases[] = {
        {3, -3, pellumo::_iMovingToDown}, {-3, 2.5f, pellumo::_iMovingToLeft},
        {3, 3, pellumo::_iMovingToUp},    {5, 1, pellumo::_iMovingToRight},
        {0, 0, pellumo::_iMovingToDown},  {-1, -4, pellumo::_iMovingToDown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::rules::DragDirection(c.dx, c.dy), c.d) << c.dx << "," << c.dy;
}

TEST(TapRule, JudgesEveryKindOfTap) {
    // The current tile is of its own kind by definition, so rows about it may pass false for
    // sameKind.
    auto facts = [](bool current, int count, int steps, bool selected, bool sameKind) {
        TapFacts f;
        f.playing = f.hasTile = true;
        f.isCurrent = current;
        f.currentSameKindCount = count;
        f.iCurrStepNumber = steps;
        f.isSelected = selected;
        f.sameKindAsCurrent = sameKind || current;
        return f;
    };
    // These two differ from the "same kind" row in one flag each, so NoMove there can come only
    // from that flag.
    TapFacts notPlaying = facts(false, 3, 0, false, true);
    notPlaying.playing = false;
    TapFacts noTile = facts(false, 3, 0, false, true);
    noTile.hasTile = false;
    // For the current tile the count decides first: 1 removes it at step 0 or 7 alike, while with
    // more left the step number picks between the rule and the early end. Being selected outranks
    // being of the same kind.
    struct Case {
        const char* what;
        TapFacts f;
        TapOutcome expected;
    } cases[] = {
        {"not playing", notPlaying, TapOutcome::NoMove},
        {"no tile", noTile, TapOutcome::NoMove},
        {"current, last of its kind, no step yet", facts(true, 1, 0, true, false),
         TapOutcome::RemoveCurrent},
        {"current, last of its kind", facts(true, 1, 7, true, false), TapOutcome::RemoveCurrent},
        {"current too early, no step yet", facts(true, 2, 0, true, false), TapOutcome::ShowRule},
        {"current too early after a step", facts(true, 3, 1, true, false),
         TapOutcome::EndGameEarly},
        {"a selected dragged tile", facts(false, 3, 0, true, true), TapOutcome::Unselect},
        {"same kind", facts(false, 3, 0, false, true), TapOutcome::RemoveSameKind},
        {"another kind", facts(false, 3, 0, false, false), TapOutcome::NoMove},
    };
    for (const auto& c : cases) EXPECT_EQ(pellumo::rules::JudgeTap(c.f), c.expected) << c.what;
}

TEST(StepTable, HasARowForEveryStepAndReadsNothingOutside) {
    pellumo::rules::StepTable t(144, 144);
    std::vector<int> row(144);
    // Steps count from 1, and each row carries its own number, so a row stored in the wrong place
    // would show.
    for (int k = 1; k <= 144; ++k) {
        row[0] = k;
        ASSERT_TRUE(t.Record(k, row)) << k;
    }
    EXPECT_EQ(t.Row(106)[0], 106);
    EXPECT_EQ(t.Row(144)[0], 144);
    EXPECT_TRUE(t.Row(0).empty());
    EXPECT_TRUE(t.Row(145).empty());
    // Refused are a step past the last row and a row of 10 cells in a table 144 wide; neither may
    // touch what row 1 already holds.
    EXPECT_FALSE(t.Record(145, row));
    EXPECT_FALSE(t.Record(1, std::vector<int>(10)));
    EXPECT_EQ(t.Row(1)[0], 1);
}

}  // namespace
