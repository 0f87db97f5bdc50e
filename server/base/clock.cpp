// SPDX-License-Identifier: Apache-2.0
#include "server/base/clock.h"

#include <chrono>

namespace pellumo::server {

Clock SystemClock() {
    return [] {
        using namespace std::chrono;
        // The cast drops fractions of a millisecond, and the count since the epoch involves no
        // time zone.
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
}

}  // namespace pellumo::server
