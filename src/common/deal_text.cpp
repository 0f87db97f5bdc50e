// SPDX-License-Identifier: Apache-2.0
#include "common/deal_text.h"

#include <bitset>

namespace pellumo::common {

// Converts a deal between its array form and TAB-separated decimal text. Parsing walks the pieces
// with `pos` and marks each value in `seen`, giving up at the first bad piece.
std::optional<Deal> ParseDealText(std::string_view text) {
    Deal deal{};
    std::bitset<kDealTiles> seen;
    size_t pos = 0;
    for (int i = 0; i < kDealTiles; ++i) {
        if (pos > text.size()) return std::nullopt;  // fewer than 144 pieces
        size_t end = text.find('\t', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(pos, end - pos);
        // Three digits keep the value at 999 or less, so it cannot overflow.
        if (piece.empty() || piece.size() > 3) return std::nullopt;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // 144 different values below 144 must include each one, so no final permutation check is
        // needed.
        if (value >= kDealTiles || seen.test(size_t(value))) return std::nullopt;
        seen.set(size_t(value));
        deal[size_t(i)] = value;
        // A piece ended by the text's end puts pos at size + 1, which the next round detects.
        pos = end + 1;
    }
    return deal;
}

std::string FormatDealText(const Deal& deal) {
    std::string text;
    text.reserve(deal.size() * 4);
    for (int index : deal) {
        text += std::to_string(index);
        text.push_back('\t');
    }
    return text;
}

}  // namespace pellumo::common
