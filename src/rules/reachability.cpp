// SPDX-License-Identifier: Apache-2.0
#include "rules/reachability.h"

#include <algorithm>
#include <cstdlib>

namespace pellumo::rules {
namespace {

// Judges on whole cells which tiles can reach each other. A direction becomes a unit step, which
// walks the grid to the front of a run and on to the next tile; the gap between them gives the
// free cells. CanMatchFrom joins that slide to a line of sight, CanMatchPair tries it from both
// ends, and CountRemovablePairs sums over groups of four. The queries only read a BoardView, which
// Place must have filled first.
struct Step {
    int dx, dy;
};

Step StepOf(int direction) {
    switch (direction) {
        case _iMovingToLeft:
            return {-1, 0};
        case _iMovingToRight:
            return {1, 0};
        case _iMovingToUp:
            return {0, -1};
        case _iMovingToDown:
            return {0, 1};
        default:
            return {0, 0};
    }
}

// Cells count from 1 along each row, hence the shift before and after: on 12 columns, cell 25 is
// column 1, row 3.
int X(int cell) {
    return (cell - 1) % board::XNUM + 1;
}
int Y(int cell) {
    return (cell - 1) / board::XNUM + 1;
}

}  // namespace

void BoardView::Place(int index, int cell, int kind) {
    if (index < 0 || index >= TNUM || cell < 1 || cell > TNUM) return;
    tileAt[cell] = index;
    cellOf[index] = cell;
    kindOf[index] = kind;
}

bool LineOfSight(const BoardView& b, int x1, int y1, int x2, int y2) {
    if (x1 == x2) {
        for (int y = std::min(y1, y2) + 1; y < std::max(y1, y2); ++y)
            if (b.Occupied(x1, y)) return false;
        return true;
    }
    if (y1 == y2) {
        for (int x = std::min(x1, x2) + 1; x < std::max(x1, x2); ++x)
            if (b.Occupied(x, y1)) return false;
        return true;
    }
    return false;
}

int FrontOfRun(const BoardView& b, int cell, int direction) {
    Step s = StepOf(direction);
    // A zero step would stay on the same occupied cell, and the loop below would never end.
    if (s.dx == 0 && s.dy == 0) return cell;
    int x = X(cell), y = Y(cell), front = cell;
    for (;;) {
        x += s.dx;
        y += s.dy;
        if (x < 1 || x > board::XNUM || y < 1 || y > board::YNUM || !b.Occupied(x, y)) break;
        front = board::GetiPositionFromXY(x, y);
    }
    return front;
}

int NextTileBeyond(const BoardView& b, int cell, int direction) {
    Step s = StepOf(direction);
    if (s.dx == 0 && s.dy == 0) return -1;
    int x = X(cell) + s.dx, y = Y(cell) + s.dy;
    for (; x >= 1 && x <= board::XNUM && y >= 1 && y <= board::YNUM; x += s.dx, y += s.dy)
        if (b.Occupied(x, y)) return board::GetiPositionFromXY(x, y);
    return -1;
}

int FreeCells(const BoardView& b, int cell, int direction) {
    Step s = StepOf(direction);
    if (s.dx == 0 && s.dy == 0) return 0;
    int front = FrontOfRun(b, cell, direction);
    int next = NextTileBeyond(b, front, direction);
    bool horizontal = s.dx != 0;
    int f = horizontal ? X(front) : Y(front);
    // A front at column 3 and a tile at column 7 leave columns 4, 5 and 6, so 4 - 1 = 3.
    if (next > 0) return std::abs(f - (horizontal ? X(next) : Y(next))) - 1;
    int edge = s.dx < 0 || s.dy < 0 ? 1 : (horizontal ? board::XNUM : board::YNUM);
    // The edge cell itself can be entered, so nothing is subtracted: from column 9 of 12 going
    // right, 3 cells are free.
    return std::abs(f - edge);
}

bool CanMatchFrom(const BoardView& b, int fromCell, int toCell) {
    int fx = X(fromCell), fy = Y(fromCell), tx = X(toCell), ty = Y(toCell);
    if (fy == ty) return false;
    int horizontal = FreeCells(b, fromCell, fx <= tx ? _iMovingToRight : _iMovingToLeft);
    // Slides along the row to the target's column, then looks along that column: from (2, 5) to
    // (4, 8) it needs 2 free cells to the right, then (4, 6) and (4, 7) empty.
    if (std::abs(fx - tx) <= horizontal && LineOfSight(b, tx, fy, tx, ty)) return true;
    // Row 1 is the top: a target on a larger row number is lower on the screen.
    int vertical = FreeCells(b, fromCell, fy < ty ? _iMovingToDown : _iMovingToUp);
    return std::abs(fy - ty) <= vertical && LineOfSight(b, fx, ty, tx, ty);
}

bool CanMatchPair(const BoardView& b, int index1, int index2) {
    if (index1 < 0 || index2 < 0 || index1 >= BoardView::TNUM || index2 >= BoardView::TNUM)
        return false;
    int c1 = b.cellOf[index1], c2 = b.cellOf[index2];
    // A tile off the board has cell -1, from which X and Y would work out a meaningless position.
    if (c1 < 1 || c2 < 1) return false;
    if (X(c1) == X(c2) || Y(c1) == Y(c2)) return b.kindOf[index1] == b.kindOf[index2];
    return CanMatchFrom(b, c1, c2) || CanMatchFrom(b, c2, c1);
}

int CountRemovablePairs(const BoardView& b, int tileCount) {
    static constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    int count = 0;
    // Four copies that all reach one another add 6, so this counts pairs, not removals that could
    // follow each other.
    for (int g = 0; g < board::TNUM / 4; ++g)
        for (const auto& p : kPairs) {
            int i = 4 * g + p[0], j = 4 * g + p[1];
            if (i >= tileCount || j >= tileCount) continue;
            if (CanMatchPair(b, i, j)) ++count;
        }
    return count;
}

}  // namespace pellumo::rules
