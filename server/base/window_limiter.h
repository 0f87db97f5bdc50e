// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellumo::server {

// Counts events by key (a client's address) over a sliding window, in this
// process's memory: for requests that need no database to be refused. A key
// that had `limit` events inside the window is refused until the oldest
// leaves it; refused tries are not counted, so the refusal ends on time.
//
// At most `max_keys` keys are remembered; when they are all in use, a new
// key is refused until some age out, so a flood of addresses cannot make
// the table grow without end.
class WindowLimiter {
  public:
    WindowLimiter(int limit, int64_t window_ms, size_t max_keys = 100'000)
        : limit_(limit), window_ms_(window_ms), max_keys_(max_keys) {}

    // True, and the event counts, when `key` is within the limit.
    bool Take(const std::string& key, int64_t now_ms);

  private:
    void ForgetOld(int64_t now_ms);

    const int limit_;
    const int64_t window_ms_;
    const size_t max_keys_;
    std::mutex mutex_;
    // The times of each key's events inside the window, oldest first.
    std::unordered_map<std::string, std::vector<int64_t>> events_;
    int64_t next_sweep_ms_ = 0;
};

}  // namespace pellumo::server
