// SPDX-License-Identifier: Apache-2.0
#include "server/base/validation.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "common/score_protocol.h"

namespace pellumo::server {

// Checks single text fields and turns numbers and digests into one plain form; a refused text
// gives nullopt or the first problem found. The functions share no state, so they can run in any
// order and on several threads. Control characters are looked for before UTF-8, so a name with
// both faults reports the control character.
NameProblem CheckPlayerName(std::string_view name) {
    if (name.empty()) return NameProblem::kEmpty;
    if (name.size() > kMaxNameBytes) return NameProblem::kTooLong;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return NameProblem::kControlCharacter;
    }
    if (!IsValidUtf8(name)) return NameProblem::kNotUtf8;
    if (name.find(common::kReplyFailed) != std::string_view::npos)
        return NameProblem::kReservedWord;
    return NameProblem::kOk;
}

std::optional<int64_t> ParsePositiveScore(std::string_view text) {
    // Ten digits at most keep the sum below 10^10, far inside int64_t, so the 32-bit limit can
    // wait until after the loop. Refusing a first '0' rules out zero itself too.
    if (text.empty() || text.size() > 10 || text[0] == '0') return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 2147483647) return std::nullopt;
    return value;
}

std::optional<int64_t> ParseSmallCount(std::string_view text) {
    // Nine digits cannot pass 999999999, so no range check follows. Leading zeros are accepted:
    // "007" gives 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    unsigned char da[SHA256_DIGEST_LENGTH];
    unsigned char db[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
    return CRYPTO_memcmp(da, db, sizeof da) == 0;
}

bool DigestEquals(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because CRYPTO_memcmp reads a.size() bytes from both
    // sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> NormaliseMd5Hex(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return out;
}

}  // namespace pellumo::server
