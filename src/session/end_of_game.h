#pragma once

#include <string>

#include "engine/math.h"

// The parts of the end-of-game display that need no scene objects.
namespace pellumo::session {

// Draws for a fill tile's flight: one of 2 x XNUM + 2 x YNUM - 3 places
// around the board (45 on the 12 x 12 board).
int FlyOffDrawCount(int xnum, int ynum);

// Where a fill tile flies for the draw `r` (1 to FlyOffDrawCount), in board
// coordinates (x the column, y the row): row -5 above the board, column 20
// right of it, row 20 below it, column -5 left of it.
engine::Vec2 FlyOffTarget(int r, int xnum, int ynum);

// What the display shows now, for the driver and the tests: "none",
// "character" (strokes 0 to 3), "fill" (stroke 4), "red" (stroke 5),
// "flying" (stroke 6) or "certificate".
std::string DisplayPhase(bool displaying, bool certificateShown, int stroke);

}  // namespace pellumo::session
