// SPDX-License-Identifier: Apache-2.0
#include "rules/zhongzi.h"

namespace pellumo::rules {

// Builds the packed table of strokes and flattens it into a list of cells, taking each entry's
// lowest three digits first.
ZhongziPattern SetZhongZiInfoFixed12x12() {
    ZhongziPattern p;
    p.iMeibiCardCount = {3, 11, 6, 8, 0, 0};
    p.iMeibiCardPosition[0] = {50, 62063, 75};
    p.iMeibiCardPosition[1] = {51, 52, 41, 42, 43, 44, 45, 46, 47, 58059, 70};
    p.iMeibiCardPosition[2] = {88, 77, 78, 79, 80, 81};
    p.iMeibiCardPosition[3] = {18019020, 30031, 54055, 66067, 90091, 102103, 114115, 127};
    return p;
}

std::vector<int> UnpackEntry(int entry) {
    std::vector<int> cells;
    for (int k = 0; k < 3; ++k) {
        // 18019020 gives 20, 19, then 18; 62063 gives 63 and 62, then stops at 0.
        int c = entry % 1000;
        if (c == 0) break;
        cells.push_back(c);
        entry /= 1000;
    }
    return cells;
}

std::vector<int> PatternCells(const ZhongziPattern& p) {
    std::vector<int> cells;
    // The counts bound the inner loop, so the zero padding behind a stroke's entries is not
    // visited.
    for (int row = 0; row < 6; ++row)
        for (int e = 0; e < p.iMeibiCardCount[row]; ++e)
            for (int c : UnpackEntry(p.iMeibiCardPosition[row][e])) cells.push_back(c);
    return cells;
}

}  // namespace pellumo::rules
