// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellumo::server {

// What to send for a Range header. The game never asks for part of an
// answer; a browser or a download tool may, of a web page. Such a page sends
// at most one part: ranges that overlap or touch are merged first, and what
// still asks for several parts, or cannot be read, gets the whole page, so an
// answer is never larger than the page itself however many ranges are asked.
struct RangeChoice {
    enum class Kind { kWhole, kPart, kUnsatisfiable };
    Kind kind = Kind::kWhole;
    size_t first = 0;   // kPart: the part's bytes
    size_t length = 0;  // kPart
};

// For the value of a request's only Range header and a body of `size` bytes.
RangeChoice ChooseRange(std::string_view value, size_t size);

// The Content-Range of a kPart ("bytes 0-3/518") or kUnsatisfiable
// ("bytes */518") answer.
std::string ContentRange(const RangeChoice& choice, size_t size);

}  // namespace pellumo::server
