// SPDX-License-Identifier: Apache-2.0
#pragma once

// Waiting for what another thread or process does: `done` is checked until
// it holds or `limit` has passed, and the answer says whether it held. The
// limit only guards against a hang, so a loaded machine makes a test slower,
// never red. `done` may do work of its own between the checks: a frame, a
// poll, a probe of a server.

#include <chrono>
#include <functional>
#include <thread>

namespace pellumo::testing {

inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::steady_clock::duration limit = std::chrono::seconds(10),
                    std::chrono::steady_clock::duration pause = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace pellumo::testing
