// SPDX-License-Identifier: Apache-2.0
#include "server/accounts/attempt_limiter.h"

#include "server/base/crypto.h"

namespace pellumo::server {

std::string AttemptLimiter::StoredKey(const std::string& key) const {
    // The kind keeps an address's failures apart from its mails.
    return HmacSha256Hex(secret_, kind_ + '\n' + key);
}

bool AttemptLimiter::Take(const std::string& key, int64_t now_ms) {
    const std::string stored = StoredKey(key);
    // Whether a failed insert left its row is unknown; one row too many
    // only locks sooner.
    if (!store_.RecordAttempt(stored, now_ms)) return false;
    const auto count = store_.CountAttempts(stored, now_ms - window_ms_);
    if (count && *count <= limit_) return true;
    store_.RemoveAttempt(stored, now_ms);
    return false;
}

void AttemptLimiter::GiveBack(const std::string& key, int64_t now_ms) {
    store_.RemoveAttempt(StoredKey(key), now_ms);
}

void AttemptLimiter::Fail(const std::string& key, int64_t now_ms) {
    // A locked key is not counted further: its lock ends on time, and a flood
    // of requests adds no rows beyond the limit.
    Take(key, now_ms);
}

void AttemptLimiter::Clear(const std::string& key) {
    store_.ClearAttempts(StoredKey(key));
}

AttemptTry::~AttemptTry() {
    if (limiter_) limiter_->GiveBack(key_, at_ms_);
}

bool AttemptTry::Take(AttemptLimiter& limiter, std::string key, int64_t now_ms) {
    if (limiter_) limiter_->GiveBack(key_, at_ms_);
    limiter_ = nullptr;
    if (!limiter.Take(key, now_ms)) return false;
    limiter_ = &limiter;
    key_ = std::move(key);
    at_ms_ = now_ms;
    return true;
}

void AttemptTry::Keep() {
    limiter_ = nullptr;
}

void AttemptTry::Clear() {
    if (limiter_) limiter_->Clear(key_);
    limiter_ = nullptr;
}

}  // namespace pellumo::server
