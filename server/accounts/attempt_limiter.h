// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "server/stores/account_store.h"

namespace pellumo::server {

// Counts tries by key (an account, an address) over a sliding window. A key
// with `limit` failures inside the window is locked until the oldest of them
// leaves it; tries refused meanwhile are not counted, so the lock ends on
// time however often it is knocked on. The counts live in the account store,
// so every process on one database shares them and a restart keeps them;
// the store sees only a keyed hash of `kind` and the key.
//
// A try is counted before it is judged: Take records it and only then
// counts, so of tries made at the same moment, on threads of one process or
// on processes sharing the database, the k-th to be recorded sees at least
// k, and no more than `limit` pass however many arrive together.
class AttemptLimiter {
  public:
    AttemptLimiter(AccountStore& store, std::string kind, std::string secret, int limit,
                   int64_t window_ms)
        : store_(store),
          kind_(std::move(kind)),
          secret_(std::move(secret)),
          limit_(limit),
          window_ms_(window_ms) {}

    // True when the try is within the limit: it now counts, until it is
    // given back. False when the key is locked, with nothing counted; also
    // when the store cannot count, as a failing database must not open the
    // door to unlimited guesses.
    bool Take(const std::string& key, int64_t now_ms);
    // A try taken at `now_ms` that turned out to be no failure.
    void GiveBack(const std::string& key, int64_t now_ms);
    // A failure that needs no answer first; like every try, not counted
    // while the key is locked.
    void Fail(const std::string& key, int64_t now_ms);
    void Clear(const std::string& key);
    // What the store keeps for `key`.
    std::string StoredKey(const std::string& key) const;

  private:
    AccountStore& store_;
    const std::string kind_;
    const std::string secret_;
    const int limit_;
    const int64_t window_ms_;
};

// A try held for the length of one request: given back when it goes out of
// scope, unless the request kept it as a failure.
class AttemptTry {
  public:
    AttemptTry() = default;
    AttemptTry(const AttemptTry&) = delete;
    AttemptTry& operator=(const AttemptTry&) = delete;
    ~AttemptTry();

    // False when the limiter refused it; nothing is held then.
    bool Take(AttemptLimiter& limiter, std::string key, int64_t now_ms);
    // The request failed: the try counts for its whole window.
    void Keep();
    // Every try of the key goes, this one with them.
    void Clear();

  private:
    AttemptLimiter* limiter_ = nullptr;  // while a try is held
    std::string key_;
    int64_t at_ms_ = 0;
};

}  // namespace pellumo::server
