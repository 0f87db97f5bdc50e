// SPDX-License-Identifier: Apache-2.0
#include "common/text.h"

namespace pellumo::common {

// Narrows the view from both ends without copying, so the result points into the caller's
// characters and must not outlive them.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace pellumo::common
