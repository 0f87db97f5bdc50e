// SPDX-License-Identifier: Apache-2.0
// Text that came from a server, made fit for the place on screen that shows
// it. A server can send anything, so nothing it sends is drawn as it came.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::common {

// `text` as a place of `maxChars` characters (code points) shows it: blanks
// trimmed at both ends, each run of line breaks and tabs inside made one
// space, and cut after `maxChars - 1` characters with "…" when longer.
// Nothing when it is no message a person could read: not valid UTF-8, other
// control characters, or no letter at all (empty, a bare number, symbols).
std::optional<std::string> ShowableServerText(std::string_view text, size_t maxChars);

// A name a server hands out or lists, taken as it is or not at all: valid
// UTF-8 of at most `maxBytes` bytes, without control characters.
bool IsShowableName(std::string_view name, size_t maxBytes);

// A name that passed IsShowableName as a place of `maxChars` characters
// shows it: cut after `maxChars - 1` characters with "…" when longer;
// "?" for one that did not pass, so that the place never draws it raw.
std::string NameForPlace(std::string_view name, size_t maxBytes, size_t maxChars);

}  // namespace pellumo::common
