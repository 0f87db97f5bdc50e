// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace pellumo::server {

inline constexpr size_t kMaxNameBytes = 64;
inline constexpr size_t kMaxShortField = 64;
inline constexpr size_t kMaxDealField = 2048;

// Why a player name is refused, or kOk.
enum class NameProblem { kOk, kEmpty, kTooLong, kNotUtf8, kControlCharacter, kReservedWord };

// Names are stored and sent back byte for byte, so they must not be able to
// change the shape of a reply: no control characters (TAB, CR and LF separate
// fields, rows and lines), valid UTF-8, and never the word "Failed", which the
// game takes as the failure of any reply that contains it.
NameProblem CheckPlayerName(std::string_view name);

using common::IsValidUtf8;

// A positive decimal integer without sign or leading zeros that fits in 32
// bits signed: the form the game writes its scores in.
std::optional<int64_t> ParsePositiveScore(std::string_view text);

// A decimal count 0..999'999'999 without sign.
std::optional<int64_t> ParseSmallCount(std::string_view text);

// Comparison whose time does not depend on where the texts differ. Both sides
// are hashed first, so not even the length of a secret shows.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// The same for two digests of one fixed length (no hashing needed).
bool DigestEquals(std::string_view a, std::string_view b);

// 32 hexadecimal digits, returned in lower case.
std::optional<std::string> NormaliseMd5Hex(std::string_view text);

}  // namespace pellumo::server
