// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace pellumo::common {

// MD5 of the bytes of `text` as 32 lower-case hexadecimal digits. The score
// server signs submissions with MD5(name + score + key); the text is hashed
// exactly as given (the caller supplies UTF-8).
std::string Md5Hex(std::string_view text);

}  // namespace pellumo::common
