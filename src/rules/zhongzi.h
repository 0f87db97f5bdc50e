// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <vector>

namespace pellumo::rules {

// The character 中 on the 12 x 12 board: one row per stroke, each entry
// packing one to three cells in base 1000 (`iMeibiCardCount`,
// `iMeibiCardPosition`). Strokes 4 and 5 are empty; the end-of-game display
// uses their steps for the fill and the red tint.
struct ZhongziPattern {
    std::array<int, 6> iMeibiCardCount{};
    std::array<std::array<int, 12>, 6> iMeibiCardPosition{};
};

// `SetZhongZiInfoFixed12x12`.
ZhongziPattern SetZhongZiInfoFixed12x12();

// The cells of one entry, in unpacking order, stopping at the first 0.
std::vector<int> UnpackEntry(int entry);

// All 38 cells in table order: stroke 0 entry 0 to stroke 3 entry 7.
std::vector<int> PatternCells(const ZhongziPattern& p);

}  // namespace pellumo::rules
