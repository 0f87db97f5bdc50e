#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pellumo::server {

// Counts failed tries by key (an account, an address) over a sliding window.
// A key with `limit` failures inside the window is locked until the oldest
// of them leaves it; tries refused meanwhile are not counted, so the lock
// ends on time however often it is knocked on. Memory only: a restart
// forgets the counts.
class AttemptLimiter {
  public:
    AttemptLimiter(int limit, int64_t window_ms) : limit_(limit), window_ms_(window_ms) {}

    bool Locked(const std::string& key, int64_t now_ms);
    void Fail(const std::string& key, int64_t now_ms);
    void Clear(const std::string& key);

  private:
    void Forget(std::deque<int64_t>& times, int64_t now_ms) const;

    const int limit_;
    const int64_t window_ms_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<int64_t>> failures_;
    int64_t next_sweep_ms_ = 0;
};

}  // namespace pellumo::server
