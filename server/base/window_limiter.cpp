// SPDX-License-Identifier: Apache-2.0
#include "server/base/window_limiter.h"

#include <algorithm>

namespace pellumo::server {

// Refuses a key that has used up its limit within the last window. Take drops the key's expired
// times and then counts the rest, while ForgetOld erases whole keys whose newest time has expired.
// ForgetOld takes no lock, so it must be called with mutex_ held, as Take does.
void WindowLimiter::ForgetOld(int64_t now_ms) {
    const int64_t oldest = now_ms - window_ms_;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->second.empty() || it->second.back() <= oldest) {
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
    next_sweep_ms_ = now_ms + window_ms_;
}

bool WindowLimiter::Take(const std::string& key, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    if (now_ms >= next_sweep_ms_) ForgetOld(now_ms);
    auto found = events_.find(key);
    if (found == events_.end()) {
        if (events_.size() >= max_keys_) ForgetOld(now_ms);
        if (events_.size() >= max_keys_) return false;
        found = events_.emplace(key, std::vector<int64_t>()).first;
    }
    auto& times = found->second;
    const int64_t oldest = now_ms - window_ms_;
    // With a window of 1000 and now at 5000, times up to and including 4000 go.
    times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), oldest));
    if (int(times.size()) >= limit_) return false;
    // A clock set back must not leave the times out of order.
    times.push_back(std::max(now_ms, times.empty() ? now_ms : times.back()));
    return true;
}

}  // namespace pellumo::server
