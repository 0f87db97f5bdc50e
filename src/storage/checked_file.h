// SPDX-License-Identifier: Apache-2.0
#pragma once

// The envelope around every file we keep, so a truncated, damaged or foreign file
// is recognised before its content is believed:
//
//   offset  size  field
//   0       4     magic, four ASCII bytes naming the kind of file
//   4       4     format version, unsigned, little-endian
//   8       4     payload length N, unsigned, little-endian
//   12      N     payload
//   12+N    4     CRC-32 (IEEE 802.3, as zlib computes it) of bytes 0 .. 12+N-1, little-endian
//
// Nothing may follow the checksum.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo {

using FileMagic = std::array<char, 4>;

inline constexpr std::size_t kEnvelopeOverhead = 16;

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

std::string WrapPayload(const FileMagic& magic, std::uint32_t version, std::string_view payload);

// The payload inside `file`, or nullopt and *why when anything does not add up.
std::optional<std::string_view> UnwrapPayload(std::string_view file, const FileMagic& magic,
                                              std::uint32_t version, std::string* why);

// Little-endian helpers for payloads of our own.
void AppendU32(std::string& out, std::uint32_t value);
std::optional<std::uint32_t> ReadU32(std::string_view bytes, std::size_t* offset);

}  // namespace pellumo
