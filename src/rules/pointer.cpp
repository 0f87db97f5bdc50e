// SPDX-License-Identifier: Apache-2.0
#include "rules/pointer.h"

#include <algorithm>
#include <cmath>

namespace pellumo::rules {

// Judges a pointer offset by its larger axis, first for direction and then for length, on plain
// numbers with no state.
MovingDirectionType DragDirection(float dx, float dy) {
    if (std::fabs(dx) > std::fabs(dy)) return dx < 0 ? _iMovingToLeft : _iMovingToRight;
    return dy > 0 ? _iMovingToUp : _iMovingToDown;
}

bool PassesDragThreshold(float dx, float dy, float fTouchDistance, int biPad) {
    float ax = std::fabs(dx), ay = std::fabs(dy);
    // Keeps a still pointer from counting as a drag even under a negative threshold.
    if (std::max(ax, ay) == 0) return false;
    float t = fTouchDistance * static_cast<float>(biPad + 1);
    return ax > t || ay > t;
}

}  // namespace pellumo::rules
