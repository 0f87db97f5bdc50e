// SPDX-License-Identifier: Apache-2.0
#pragma once

// For calls that might block for ever (a FIFO where a file should be): the call
// runs in a child process, and a child still running after the time is killed,
// so such a fault fails its test instead of hanging the whole run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "wait_for.h"

namespace pellumo::testing {

inline bool FinishesWithin(double seconds, const std::function<void()>& call) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        call();
        ::_exit(0);
    }
    int status = 0;
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    if (!WaitFor([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, limit,
                 std::chrono::milliseconds(10))) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pellumo::testing
