// SPDX-License-Identifier: Apache-2.0
#pragma once

// The seed of a test that draws random cases: PELLUMO_TEST_SEED when set, so
// a failure can be replayed, else a fresh one. Printed either way, because a
// seed that is not in the log cannot be replayed.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace pellumo::testing {

inline unsigned TestSeed(const char* testName) {
    unsigned seed = 0;
    const char* given = std::getenv("PELLUMO_TEST_SEED");
    if (given && *given) {
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    } else {
        seed = std::random_device{}();
    }
    std::printf("[ seed ] %s: %u (rerun with PELLUMO_TEST_SEED=%u)\n", testName, seed, seed);
    std::fflush(stdout);
    return seed;
}

}  // namespace pellumo::testing
