// SPDX-License-Identifier: Apache-2.0
// The colours the suits are told apart by: red, green and blue marks beside
// the dark ink of the characters and winds. Two palettes: the one the tiles
// have always had, and one whose four inks stay apart for a player who sees
// no red, no green or no blue, and in grey.
#pragma once

#include <array>

#include "canvas.hpp"

namespace pellumo::tiles {

struct StickColours {
    Rgba body, dark, light;
};

struct DotColours {
    Rgba main, dark;
};

struct SuitPalette {
    Rgba ink;  // characters' numerals, winds
    Rgba red, darkRed, green, darkGreen, blue, darkBlue;
    StickColours greenStick, redStick;
    DotColours blueDot, greenDot, redDot;

    // Each ink a player tells the suits apart by, with the colours drawn in
    // it: `inks[k][0]` stands for them all in a check at a glance.
    std::array<std::array<Rgba, 4>, 4> Inks() const {
        return {{{ink, ink, ink, ink},
                 {red, redStick.body, redDot.main, red},
                 {green, greenStick.body, greenDot.main, green},
                 {blue, blueDot.main, blue, blue}}};
    }
};

constexpr SuitPalette kStandardSuits{
    rgb(0x17204a),
    rgb(0xcc1d26),
    rgb(0x7e0d12),
    rgb(0x12844a),
    rgb(0x0a4d2a),
    rgb(0x1d56b3),
    rgb(0x0e2c66),
    {rgb(0x1f9d50), rgb(0x0a4d28), rgb(0x8fe0a8)},
    {rgb(0xd5362c), rgb(0x7a1410), rgb(0xf8a898)},
    {rgb(0x1f5fc0), rgb(0x0c2a66)},
    {rgb(0x17924e), rgb(0x0a4a26)},
    {rgb(0xd52a30), rgb(0x7a1014)},
};

// Four lightness steps on the ivory paper (L* about 15, 32, 47 and 70), so
// that grey alone keeps them apart, and hues that each deficiency moves
// differently: brick red, olive, sky blue. Found by a search maximising the
// smallest CIELAB distance over normal sight, the three simulated
// deficiencies and grey, within each role's hue.
constexpr SuitPalette kColourVisionSuits{
    rgb(0x17204a),
    rgb(0x872a18),
    rgb(0x4a1208),
    rgb(0x6f760d),
    rgb(0x3a3e05),
    rgb(0x18b7ee),
    rgb(0x0a5a80),
    {rgb(0x6f760d), rgb(0x3a3e05), rgb(0xc8d080)},
    {rgb(0x872a18), rgb(0x4a1208), rgb(0xe0a090)},
    {rgb(0x18b7ee), rgb(0x0a5a80)},
    {rgb(0x6f760d), rgb(0x3a3e05)},
    {rgb(0x872a18), rgb(0x4a1208)},
};

}  // namespace pellumo::tiles
