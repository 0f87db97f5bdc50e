// SPDX-License-Identifier: Apache-2.0
#include "rules/tap_rule.h"

namespace pellumo::rules {

// Sorts a tap by tests in a fixed order, from the gathered facts alone.
TapOutcome JudgeTap(const TapFacts& f) {
    if (!f.playing || !f.hasTile) return TapOutcome::NoMove;
    if (f.isCurrent) {
        // The count includes the tapped tile, so below 2 means no other is left.
        if (f.currentSameKindCount < 2) return TapOutcome::RemoveCurrent;
        return f.iCurrStepNumber != 0 ? TapOutcome::EndGameEarly : TapOutcome::ShowRule;
    }
    if (f.isSelected) return TapOutcome::Unselect;
    if (f.sameKindAsCurrent) return TapOutcome::RemoveSameKind;
    return TapOutcome::NoMove;
}

}  // namespace pellumo::rules
