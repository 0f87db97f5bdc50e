// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>

namespace pellumo::server {

// Milliseconds since 1970-01-01 00:00 UTC. Everything that depends on the
// date (period cuts, achievement times) reads this, so tests can move time.
using Clock = std::function<int64_t()>;

Clock SystemClock();

}  // namespace pellumo::server
