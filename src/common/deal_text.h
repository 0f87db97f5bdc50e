// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::common {

inline constexpr int kDealTiles = 144;

// The dealt layout: for each cell (0 to 143) the natural index of the tile
// dealt there.
using Deal = std::array<int, kDealTiles>;

// Reads a deal text: TAB-separated pieces, at least 144 of them; the first 144
// must be decimal integers 0..143 (digits only) that together form a
// permutation. Pieces after the 144th (such as the empty one after the final
// TAB) are ignored.
std::optional<Deal> ParseDealText(std::string_view text);

// Each index followed by a TAB, the form the game writes.
std::string FormatDealText(const Deal& deal);

}  // namespace pellumo::common
