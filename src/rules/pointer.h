// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "rules/reachability.h"

namespace pellumo::rules {

// The direction a drag takes from its offset in world units. Ties go
// vertical, and a vertical offset of 0 or less counts as down.
MovingDirectionType DragDirection(float dx, float dy);

// Whether an offset is far enough from the press to be a drag: more than
// `fTouchDistance` (doubled when `biPad` is 1) along either axis.
bool PassesDragThreshold(float dx, float dy, float fTouchDistance, int biPad);

}  // namespace pellumo::rules
