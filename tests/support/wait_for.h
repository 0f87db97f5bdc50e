#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pellumo::testing {

// Waits for a condition that comes true on its own (a server seen again),
// not for a time; false after `seconds`.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace pellumo::testing
