// SPDX-License-Identifier: Apache-2.0
#include "rules/step_table.h"

#include <algorithm>

namespace pellumo::rules {

// Keeps the history in one flat block, where step k, counted from 1, starts at (k - 1) * columns.
// Allocate must come before Record, since a table without rows refuses each step, and calling it
// again wipes what was recorded.
void StepTable::Allocate(int rows, int columns) {
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    cells_.assign(static_cast<size_t>(rows_) * columns_, 0);
}

bool StepTable::Record(int k, std::span<const int> positions) {
    if (!HasRow(k) || static_cast<int>(positions.size()) != columns_) return false;
    std::copy(positions.begin(), positions.end(), MutableRow(k).begin());
    return true;
}

std::span<const int> StepTable::Row(int k) const {
    if (!HasRow(k)) return {};
    // With 144 columns, step 3 starts at element 288.
    return {cells_.data() + static_cast<size_t>(k - 1) * columns_, static_cast<size_t>(columns_)};
}

std::span<int> StepTable::MutableRow(int k) {
    if (!HasRow(k)) return {};
    return {cells_.data() + static_cast<size_t>(k - 1) * columns_, static_cast<size_t>(columns_)};
}

}  // namespace pellumo::rules
