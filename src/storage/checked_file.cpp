// SPDX-License-Identifier: Apache-2.0
#include "storage/checked_file.h"

namespace pellumo {
namespace {

// Packs a payload into the envelope and checks it on the way back, with a CRC table built at
// compile time. `WrapPayload` writes the checksum last because it covers everything before it.
// `UnwrapPayload` tests size, magic, version, length and checksum in turn; the size test comes
// first because `U32At` does no bounds check of its own.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Bits leave at the low end, so the polynomial is in its bit-reversed form.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t U32At(std::string_view bytes, std::size_t at) {
    // Without the unsigned char step, a byte of 0x80 or more could sign-extend and set the higher
    // bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::optional<std::string_view> Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    // Inverting on entry and exit lets a sum be continued: passing the CRC of a first part as
    // `crc` gives the CRC of both parts joined.
    crc = ~crc;
    for (char ch : bytes)
        crc = kCrcTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void AppendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

std::optional<std::uint32_t> ReadU32(std::string_view bytes, std::size_t* offset) {
    // The offset is compared first because the unsigned subtraction would wrap past the end. On
    // failure `*offset` stays unchanged.
    if (*offset > bytes.size() || bytes.size() - *offset < 4) return std::nullopt;
    std::uint32_t value = U32At(bytes, *offset);
    *offset += 4;
    return value;
}

std::string WrapPayload(const FileMagic& magic, std::uint32_t version, std::string_view payload) {
    std::string out;
    out.reserve(payload.size() + kEnvelopeOverhead);
    out.append(magic.data(), magic.size());
    AppendU32(out, version);
    AppendU32(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    AppendU32(out, Crc32(out));
    return out;
}

std::optional<std::string_view> UnwrapPayload(std::string_view file, const FileMagic& magic,
                                              std::uint32_t version, std::string* why) {
    if (file.size() < kEnvelopeOverhead)
        return Refuse(why, "file too short: " + std::to_string(file.size()) + " bytes");
    if (file.substr(0, 4) != std::string_view(magic.data(), magic.size()))
        return Refuse(why, "not a file of this kind (wrong magic)");
    std::uint32_t fileVersion = U32At(file, 4);
    if (fileVersion != version)
        return Refuse(why, "format version " + std::to_string(fileVersion) + ", expected " +
                               std::to_string(version));
    // Held in 64 bits so that adding the overhead to a length near 2^32 cannot wrap to a small
    // number.
    std::uint64_t length = U32At(file, 8);
    if (length + kEnvelopeOverhead != file.size())
        return Refuse(why, "payload length " + std::to_string(length) +
                               " does not match a file of " + std::to_string(file.size()) +
                               " bytes");
    std::size_t body = file.size() - 4;
    if (Crc32(file.substr(0, body)) != U32At(file, body)) return Refuse(why, "checksum mismatch");
    // A view into the caller's bytes, valid only while they are.
    return file.substr(12, static_cast<std::size_t>(length));
}

}  // namespace pellumo
