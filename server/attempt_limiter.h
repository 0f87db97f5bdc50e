#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "server/account_store.h"

namespace pellumo::server {

// Counts failed tries by key (an account, an address) over a sliding window.
// A key with `limit` failures inside the window is locked until the oldest
// of them leaves it; tries refused meanwhile are not counted, so the lock
// ends on time however often it is knocked on. The counts live in the
// account store, so every process on one database shares them and a restart
// keeps them; the store sees only a keyed hash of `kind` and the key.
class AttemptLimiter {
  public:
    AttemptLimiter(AccountStore& store, std::string kind, std::string secret, int limit,
                   int64_t window_ms)
        : store_(store),
          kind_(std::move(kind)),
          secret_(std::move(secret)),
          limit_(limit),
          window_ms_(window_ms) {}

    // Also true when the store cannot count: a failing database must not
    // open the door to unlimited guesses.
    bool Locked(const std::string& key, int64_t now_ms);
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

}  // namespace pellumo::server
