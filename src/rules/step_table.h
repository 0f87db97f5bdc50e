// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <vector>

namespace pellumo::rules {

// `iStepQiziStatus`: row k - 1 holds every tile's cell just before removal
// step k. Each step removes one live tile, so a game makes at most as many
// steps as there are tiles; the table has a row for each of them (rather
// than half as many), so undo reaches back to the first step and a saved
// game keeps its whole history however long the game ran.
class StepTable {
  public:
    StepTable() = default;
    StepTable(int rows, int columns) { Allocate(rows, columns); }
    void Allocate(int rows, int columns);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool HasRow(int k) const { return k >= 1 && k <= rows_; }

    // Writes row k - 1; false, and nothing written, for a step outside the
    // table or a list of the wrong length.
    bool Record(int k, std::span<const int> positions);
    // Row k - 1; empty for a step outside the table.
    std::span<const int> Row(int k) const;
    std::span<int> MutableRow(int k);

  private:
    int rows_ = 0, columns_ = 0;
    std::vector<int> cells_;
};

}  // namespace pellumo::rules
