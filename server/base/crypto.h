// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::server {

// Argon2id cost: passes over `memory_bytes` of memory per hash.
struct PasswordCost {
    uint64_t passes = 2;
    size_t memory_bytes = size_t(19) << 20;

    // The least libsodium accepts: still Argon2id, for tests only.
    static PasswordCost Minimum();
};

// Hashes and checks passwords (libsodium's crypto_pwhash_str, Argon2id). At
// most `concurrency` hashes run at once, so the memory the hashing takes is
// bounded by concurrency x memory_bytes however many requests arrive.
class PasswordHasher {
  public:
    PasswordHasher(PasswordCost cost, int concurrency);
    ~PasswordHasher();

    std::optional<std::string> Hash(std::string_view password);
    bool Verify(const std::string& hash, std::string_view password);
    // Costs as much as a Verify that fails, for accounts that do not exist,
    // so the time of an answer does not tell whether one does.
    void VerifyNothing(std::string_view password);
    bool NeedsRehash(const std::string& hash) const;
    const PasswordCost& cost() const { return cost_; }

  private:
    class Gate;
    PasswordCost cost_;
    std::unique_ptr<Gate> gate_;
    std::string decoy_;
};

// A code for the player to type from an e-mail: 12 characters of Crockford's
// base 32 (60 random bits), shown in groups of four.
std::string NewCode();
// What the player typed, in the form the code was made: upper case, without
// blanks or dashes, with O read as 0 and I or L as 1. Nothing for a text that
// cannot be a code.
std::optional<std::string> NormaliseCode(std::string_view typed);
// Groups of four for the e-mail: ABCD-EFGH-JKMN.
std::string ShowCode(const std::string& code);

// 256 random bits in hexadecimal: a session token.
std::string NewToken();

// Random printable secret: 48 hexadecimal digits (192 bits).
std::string RandomSecret();

// SHA-256 in hexadecimal: how codes and tokens are kept (they carry enough
// randomness that a fast hash is enough).
std::string Sha256Hex(std::string_view text);
// HMAC-SHA-256 in hexadecimal: names a player's address in a stored row
// without the row giving it away to whoever reads the database alone.
std::string HmacSha256Hex(std::string_view key, std::string_view text);

}  // namespace pellumo::server
