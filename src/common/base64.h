// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellumo::common {

// Standard Base64 (RFC 4648, alphabet with '+' and '/', '=' padding).
std::string Base64Encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of four, padding may only
// close the text, no white space, and the unused bits of the last group must
// be zero (so every byte string has exactly one accepted encoding). Anything
// else gives no value.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace pellumo::common
