// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace pellumo::common {

// `s` without the blanks (space, tab, CR, LF) at either end: what people
// type around a value in a file, a form or a query is never part of it.
std::string_view Trim(std::string_view s);

}  // namespace pellumo::common
