// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "engine/math.h"

namespace pellumo {
namespace engine {
class Engine;
}

// Constants of the application, fixed for the process, and its clock.
class App {
public:
    static constexpr int XNUM0 = 12;
    static constexpr int YNUM0 = 12;
    static constexpr int QNUM0 = 36;
    static constexpr int TNUM0 = 144;
    static constexpr int TOTALHINT = 2;
    static constexpr int TOTALUNDO = 2;
    static constexpr int This_Product_Index = 23;
    static constexpr engine::Color colorButtonEnabled{1, 1, 1, 1};
    static constexpr engine::Color colorButtonDisabled{0.5f, 0.5f, 0.5f, 1};

    // Face image names: 5 rows of 9, "" where a row has no picture.
    static const std::string arrayMahjongName[5][9];

    // Seconds since 1970 UTC from the game's engine clock, so tests can move time.
    static double GetAbsoluteTimeInterval1970(const engine::Engine& engine);
};

}  // namespace pellumo
