/*
 * Turns each key into a keyed hash and leaves the counting to the account store, so locking,
 * recording and clearing agree on one stored key.
 */
#include "server/attempt_limiter.h"

#include "server/account_crypto.h"

namespace pellumo::server {

std::string AttemptLimiter::StoredKey(const std::string& key) const {
    // The kind keeps an address's failures apart from its mails.
    return HmacSha256Hex(secret_, kind_ + '\n' + key);
}

bool AttemptLimiter::Locked(const std::string& key, int64_t now_ms) {
    const auto count = store_.CountAttempts(StoredKey(key), now_ms - window_ms_);
    // Reaching the limit locks: with a limit of 5, the fifth failure still inside the window does.
    return !count || *count >= limit_;
}

void AttemptLimiter::Fail(const std::string& key, int64_t now_ms) {
    store_.RecordAttempt(StoredKey(key), now_ms);
}

void AttemptLimiter::Clear(const std::string& key) {
    store_.ClearAttempts(StoredKey(key));
}

}  // namespace pellumo::server
