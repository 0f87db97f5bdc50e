// SPDX-License-Identifier: Apache-2.0
#include "engine/http.h"

#include <cctype>

namespace pellumo::engine {

// Copies what isalnum accepts and - _ . ~ as they are and writes each other byte as % and two hex
// digits, so a space (0x20) becomes %20.
std::string UrlEncode(const std::string& value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace pellumo::engine
