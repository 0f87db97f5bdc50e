// SPDX-License-Identifier: Apache-2.0
#include "board/app.h"

#include "engine/engine.h"

namespace pellumo {

// Holds the table of tile face image names and reads the game's clock from the engine it is given.
// The macro turns its argument into text and joins it to the prefix, so PELLUMO_FACE(5) is
// "majiangtile-ipadhd_5".
#define PELLUMO_FACE(n) "majiangtile-ipadhd_" #n
// The first four rows count on from 0, so a name's number is row * 9 + column. The fifth starts at
// 35, not 36, and breaks that rule.
const std::string App::arrayMahjongName[5][9] = {
    {PELLUMO_FACE(0), PELLUMO_FACE(1), PELLUMO_FACE(2), PELLUMO_FACE(3), PELLUMO_FACE(4),
     PELLUMO_FACE(5), PELLUMO_FACE(6), PELLUMO_FACE(7), PELLUMO_FACE(8)},
    {PELLUMO_FACE(9), PELLUMO_FACE(10), PELLUMO_FACE(11), PELLUMO_FACE(12), PELLUMO_FACE(13),
     PELLUMO_FACE(14), PELLUMO_FACE(15), PELLUMO_FACE(16), PELLUMO_FACE(17)},
    {PELLUMO_FACE(18), PELLUMO_FACE(19), PELLUMO_FACE(20), PELLUMO_FACE(21), PELLUMO_FACE(22),
     PELLUMO_FACE(23), PELLUMO_FACE(24), PELLUMO_FACE(25), PELLUMO_FACE(26)},
    {PELLUMO_FACE(27), PELLUMO_FACE(28), PELLUMO_FACE(29), PELLUMO_FACE(30), PELLUMO_FACE(31),
     PELLUMO_FACE(32), PELLUMO_FACE(33), "", ""},
    {PELLUMO_FACE(35), PELLUMO_FACE(36), PELLUMO_FACE(37), PELLUMO_FACE(38), PELLUMO_FACE(39),
     PELLUMO_FACE(40), PELLUMO_FACE(41), PELLUMO_FACE(42), ""},
};
#undef PELLUMO_FACE

double App::GetAbsoluteTimeInterval1970(const engine::Engine& engine) {
    return engine.WallTime();
}

}  // namespace pellumo
