// SPDX-License-Identifier: Apache-2.0
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace pellumo::common {

namespace {

// Converts bytes to padded Base64 text and back. Encoding packs three bytes into a 24-bit number
// and uses each six-bit slice as an index into kAlphabet; decoding turns characters back into
// six-bit values through kReverse and cuts the number into bytes again. The reverse table is
// computed from the alphabet at compile time, so the two directions cannot drift apart.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks a byte outside the alphabet, '=' included. The second loop stops at 64 so that the
// string's closing NUL gets no value.
constexpr std::array<int8_t, 256> MakeReverse() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
    return table;
}

constexpr std::array<int8_t, 256> kReverse = MakeReverse();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through uint8_t keeps a byte of 0x80 or more from sign-extending over its
        // neighbours. "Man" is 0x4D616E, slices 19, 22, 5 and 46, which gives "TWFu".
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint32_t(uint8_t(bytes[i + 2]));
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = 1;
    if (text.size() >= 2 && text[text.size() - 2] == '=') padding = 2;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const size_t pad_here = last ? padding : 0;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            // Padded places shift in zeros, so the bytes sit at the same bit positions as in a
            // full group.
            if (j >= 4 - pad_here) {
                v <<= 6;
                continue;
            }
            const int8_t d = kReverse[static_cast<unsigned char>(text[i + j])];
            if (d < 0) return std::nullopt;  // '=' inside the text lands here too
            v = v << 6 | uint32_t(d);
        }
        out.push_back(char((v >> 16) & 0xff));
        if (pad_here < 2) out.push_back(char((v >> 8) & 0xff));
        if (pad_here < 1) out.push_back(char(v & 0xff));
        // Bits that no output byte carries must be zero, or two different
        // texts would decode to the same bytes.
        if ((pad_here == 1 && (v & 0xff) != 0) || (pad_here == 2 && (v & 0xffff) != 0)) {
            // "QQ==" gives 0x410000 and passes; "QR==" gives 0x411000, whose low 16 bits are not
            // zero.
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace pellumo::common
