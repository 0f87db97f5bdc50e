// SPDX-License-Identifier: Apache-2.0
#include "server/http/byte_ranges.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/text.h"
#include "server/http/request_framing.h"

namespace pellumo::server {

namespace {

// A position: digits only; one past what any body holds reads as "beyond".
bool ReadPosition(std::string_view digits, uint64_t* out) {
    if (digits.empty()) return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        // Above this threshold one more digit could overflow, so the value jumps to UINT64_MAX and
        // stays there whatever digits follow.
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + uint64_t(c - '0');
    }
    *out = value;
    return true;
}

}  // namespace

RangeChoice ChooseRange(std::string_view value, size_t size) {
    // Returned whenever the header cannot be read: one malformed range discards the good ones
    // beside it.
    const RangeChoice whole;
    value = common::Trim(value);
    const size_t equals = value.find('=');
    if (equals == std::string_view::npos || !SameHeaderName(value.substr(0, equals), "bytes"))
        return whole;
    // The satisfiable ranges, as [first, end).
    std::vector<std::pair<uint64_t, uint64_t>> wanted;
    bool any = false;
    for (size_t start = equals + 1;;) {
        const size_t comma = value.find(',', start);
        // For the last item comma is npos, and substr cuts the huge length down to what is left.
        const std::string_view part = common::Trim(value.substr(start, comma - start));
        // Empty items are skipped, so "bytes=,0-3" holds one range, while "bytes=" leaves any
        // false.
        if (!part.empty()) {
            any = true;
            const size_t dash = part.find('-');
            if (dash == std::string_view::npos) return whole;
            const std::string_view from = part.substr(0, dash);
            const std::string_view to = part.substr(dash + 1);
            uint64_t first = 0;
            uint64_t last = UINT64_MAX;
            if (from.empty()) {  // the last `to` bytes
                uint64_t count = 0;
                if (!ReadPosition(to, &count)) return whole;
                // A count above the size takes the whole body: "-500" of 300 bytes gives [0, 300).
                // "-0" adds nothing, so on its own it is unsatisfiable.
                if (count > 0 && size > 0)
                    wanted.emplace_back(size - std::min<uint64_t>(count, size), size);
            } else {
                if (!ReadPosition(from, &first)) return whole;
                // Without an end, last stays UINT64_MAX and is cut to the body below. A reversed
                // range such as "5-3" counts as unreadable.
                if (!to.empty() && (!ReadPosition(to, &last) || last < first)) return whole;
                // This also proves size is above zero, so size - 1 cannot wrap; taking the minimum
                // before adding 1 keeps UINT64_MAX from overflowing.
                if (first < size)
                    wanted.emplace_back(first, std::min<uint64_t>(last, size - 1) + 1);
            }
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (!any) return whole;
    if (wanted.empty()) return RangeChoice{RangeChoice::Kind::kUnsatisfiable};
    // Sorting by start lets one pass find gaps.
    std::sort(wanted.begin(), wanted.end());
    auto [first, end] = wanted.front();
    for (const auto& [f, e] : wanted) {
        // Ends are exclusive, so "0-3,4-9" becomes [0, 4) and [4, 10) and merges into 10 bytes.
        // "0-3,5-9" leaves out byte 4 and gets the whole body.
        if (f > end) return whole;  // a second, separate part
        end = std::max(end, e);
    }
    return RangeChoice{RangeChoice::Kind::kPart, size_t(first), size_t(end - first)};
}

std::string ContentRange(const RangeChoice& choice, size_t size) {
    const std::string total = "/" + std::to_string(size);
    if (choice.kind == RangeChoice::Kind::kPart) {
        // The header's last position is inclusive, hence the minus 1: first 0 and length 4 give
        // "0-3". ChooseRange makes no part of length zero, so this cannot wrap.
        return "bytes " + std::to_string(choice.first) + "-" +
               std::to_string(choice.first + choice.length - 1) + total;
    }
    return "bytes *" + total;
}

}  // namespace pellumo::server
