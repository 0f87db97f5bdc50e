// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdlib>
#include <cstring>

namespace pellumo::engine {

// A place where the tests of crash safety make the program die at once,
// leaving its files as a kill at that moment would: the environment variable
// PELLUMO_FAULT_POINT names the place. Nothing is flushed or closed.
inline void FaultPoint(const char* name) {
    static const char* const wanted = std::getenv("PELLUMO_FAULT_POINT");
    if (wanted && std::strcmp(wanted, name) == 0) std::_Exit(86);
}

}  // namespace pellumo::engine
