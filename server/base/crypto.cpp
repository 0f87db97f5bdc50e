// SPDX-License-Identifier: Apache-2.0
#include "server/base/crypto.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <cstdlib>
#include <mutex>
#include <semaphore>

namespace pellumo::server {

namespace {

// Leaves out I, L, O and U. NormaliseCode maps the first three to digits and refuses U. There must
// be exactly 32 characters, because NewCode picks one with five bits.
constexpr char kCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr size_t kCodeLength = 12;

void InitSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Without it libsodium's generator is not usable: nothing may go on.
        if (sodium_init() < 0) std::abort();
    });
}

std::string Hex(const unsigned char* bytes, size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High four bits first, so the byte 0x3f becomes "3f".
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 15]);
    }
    return hex;
}

}  // namespace

PasswordCost PasswordCost::Minimum() {
    return PasswordCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// Bounds how many hashes run at once. Enter blocks while no slot is free, and each Enter needs its
// Leave or the slot is lost for good. The starting count may not exceed 4096, the semaphore's
// declared maximum.
class PasswordHasher::Gate {
  public:
    explicit Gate(int n) : slots_(n) {}
    void Enter() { slots_.acquire(); }
    void Leave() { slots_.release(); }

  private:
    std::counting_semaphore<4096> slots_;
};

PasswordHasher::PasswordHasher(PasswordCost cost, int concurrency)
    : cost_(cost), gate_(std::make_unique<Gate>(concurrency > 0 ? concurrency : 1)) {
    InitSodium();
    std::string random = NewToken();
    // Hash needs gate_, which the initialiser list has already built. The random token is not
    // kept, so the decoy is a real hash at the configured cost whose password nobody holds.
    decoy_ = Hash(random).value_or(std::string());
}

PasswordHasher::~PasswordHasher() = default;

std::optional<std::string> PasswordHasher::Hash(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    gate_->Enter();
    const int rc =
        crypto_pwhash_str(out, password.data(), password.size(), cost_.passes, cost_.memory_bytes);
    gate_->Leave();
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password) {
    gate_->Enter();
    // The cost is read from the hash itself, so hashes made under an earlier cost still verify
    // after cost_ changes. NeedsRehash is what picks those out.
    const int rc = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
    gate_->Leave();
    return rc == 0;
}

void PasswordHasher::VerifyNothing(std::string_view password) {
    if (!decoy_.empty()) Verify(decoy_, password);
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
    // Also true for a string that libsodium cannot read as a hash, since it answers -1 for those.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.passes, cost_.memory_bytes) != 0;
}

std::string NewCode() {
    InitSodium();
    std::string code;
    while (code.size() < kCodeLength) {
        unsigned char bytes[kCodeLength];
        randombytes_buf(bytes, sizeof bytes);
        // 32 letters: five bits of each byte, no bias.
        for (unsigned char b : bytes) {
            // 256 is a multiple of 32, so each letter stands for eight byte values. The byte 42,
            // for example, gives 42 & 31 = 10, the letter A.
            if (code.size() < kCodeLength) code.push_back(kCodeAlphabet[b & 31]);
        }
    }
    return code;
}

std::optional<std::string> NormaliseCode(std::string_view typed) {
    std::string code;
    for (char ch : typed) {
        char c = ch;
        if (c == ' ' || c == '-' || c == '\t') continue;
        // Upper-casing comes first so that a typed o, i or l also reaches the two replacements
        // below.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        bool known = false;
        for (const char* p = kCodeAlphabet; *p; ++p) known = known || *p == c;
        // A thirteenth character refuses the whole text instead of being cut off; separators were
        // skipped above and do not count.
        if (!known || code.size() == kCodeLength) return std::nullopt;
        code.push_back(c);
    }
    if (code.size() != kCodeLength) return std::nullopt;
    return code;
}

std::string ShowCode(const std::string& code) {
    std::string shown;
    for (size_t i = 0; i < code.size(); ++i) {
        // A twelve-character code gets its dashes before positions 4 and 8; the test for 0 avoids
        // a leading one.
        if (i > 0 && i % 4 == 0) shown.push_back('-');
        shown.push_back(code[i]);
    }
    return shown;
}

std::string NewToken() {
    InitSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string RandomSecret() {
    unsigned char bytes[24];
    // An empty string means that OpenSSL had no random bytes to give, so callers must check for it
    // before using the secret.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(digest, sizeof digest);
}

std::string HmacSha256Hex(std::string_view key, std::string_view text) {
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    // The init, update and final form accepts a key of any length, where libsodium's one-call form
    // expects a fixed key size.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size());
    crypto_auth_hmacsha256_final(&state, digest);
    return Hex(digest, sizeof digest);
}

}  // namespace pellumo::server
