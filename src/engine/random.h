// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <random>

namespace pellumo::engine {

// The one seeded source of randomness; `--seed` makes a whole run repeatable.
class Random {
public:
    explicit Random(uint64_t seed = std::random_device{}()) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }
    // Uniform integer in [lo, hi], both inclusive; lo when hi < lo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi)(engine_);
    }
    float Unit() { return std::uniform_real_distribution<float>(0.f, 1.f)(engine_); }

private:
    std::mt19937_64 engine_;
};

}  // namespace pellumo::engine
