#include "server/attempt_limiter.h"

namespace pellumo::server {

void AttemptLimiter::Forget(std::deque<int64_t>& times, int64_t now_ms) const {
    while (!times.empty() && times.front() <= now_ms - window_ms_) times.pop_front();
}

bool AttemptLimiter::Locked(const std::string& key, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(key);
    if (it == failures_.end()) return false;
    Forget(it->second, now_ms);
    return int(it->second.size()) >= limit_;
}

void AttemptLimiter::Fail(const std::string& key, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // Keys that an attacker can make up (addresses never seen again) must
    // not pile up: whatever has left the window goes, once per window.
    if (now_ms >= next_sweep_ms_) {
        for (auto it = failures_.begin(); it != failures_.end();) {
            Forget(it->second, now_ms);
            it = it->second.empty() ? failures_.erase(it) : std::next(it);
        }
        next_sweep_ms_ = now_ms + window_ms_;
    }
    auto& times = failures_[key];
    Forget(times, now_ms);
    times.push_back(now_ms);
    // More than the limit is never needed to know the key is locked.
    while (int(times.size()) > limit_) times.pop_front();
}

void AttemptLimiter::Clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    failures_.erase(key);
}

}  // namespace pellumo::server
