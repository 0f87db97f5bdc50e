// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sstream>
#include <string>

namespace pellumo::engine {

// Joins values into one text, for log lines.
template <class... Args>
std::string Cat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace pellumo::engine
