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

namespace pellumo::testing {

inline bool FinishesWithin(double seconds, const std::function<void()>& call) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        call();
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pellumo::testing
