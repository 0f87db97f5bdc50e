// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "board/board_math.h"

namespace pellumo {

enum MovingDirectionType {
    _iMovingStopped = 0,
    _iMovingToLeft = 1,   // towards column 1
    _iMovingToRight = 2,  // towards column XNUM
    _iMovingToUp = 3,     // towards row 1
    _iMovingToDown = 4,   // towards row YNUM
};

namespace rules {

// The board as the rules see it: which live tile stands on each cell and the
// kind of every tile. Tiles in this game never leave their cell centres (a
// drag only records a run, nothing slides on screen), so the reachability rule
// can be judged in whole cells; a distance of n cells is n pitches in world
// units, and the world rule's 0.1 margin never changes the outcome.
struct BoardView {
    static constexpr int XNUM = board::XNUM;
    static constexpr int YNUM = board::YNUM;
    static constexpr int TNUM = board::TNUM;

    BoardView() {
        tileAt.fill(-1);
        cellOf.fill(-1);
        kindOf.fill(-1);
    }
    // A live tile `index` of `kind` on `cell` (1..TNUM).
    void Place(int index, int cell, int kind);
    int TileAt(int x, int y) const {
        return x < 1 || x > XNUM || y < 1 || y > YNUM ? -1
                                                      : tileAt[board::GetiPositionFromXY(x, y)];
    }
    bool Occupied(int x, int y) const { return TileAt(x, y) >= 0; }

    std::array<int, TNUM + 1> tileAt;  // natural index of the live tile on a cell, or -1
    std::array<int, TNUM> cellOf;      // cell of a live tile, -1 when off the board
    std::array<int, TNUM> kindOf;      // any key equal for equal (iColor, iOrder)
};

inline int KindKey(int iColor, int iOrder) {
    return iColor * 16 + iOrder;
}

// `CanRemoveTwoQiziByXY`: nothing live strictly between two cells of one
// column or one row; false for cells sharing neither.
bool LineOfSight(const BoardView& b, int x1, int y1, int x2, int y2);

// `GetLastQiziAtDirection`: the cell of the front tile of the run that starts
// on `cell` (which must hold a live tile).
int FrontOfRun(const BoardView& b, int cell, int direction);

// `GetNextQiziAtDirectionByiPosition`: the cell of the first live tile beyond
// `cell` in `direction`, or -1.
int NextTileBeyond(const BoardView& b, int cell, int direction);

// `SetMovableDistanceForDirection` in cells: how far the run starting on
// `cell` can slide before it meets a live tile or the edge; 0 for a direction
// outside 1..4.
int FreeCells(const BoardView& b, int cell, int direction);

// `CanMatchFromQizi1ToQizi2`: the tile on `fromCell` slides, with its run,
// into the row or column of the tile on `toCell` and then faces it.
bool CanMatchFrom(const BoardView& b, int fromCell, int toCell);

// `CanMatchTwoQizi` for two natural indices.
bool CanMatchPair(const BoardView& b, int index1, int index2);

// `GetCountOfSeekMatchableQizi`: reachable pairs among the four copies of
// every kind (natural indices 4g .. 4g + 3).
int CountRemovablePairs(const BoardView& b, int tileCount = board::TNUM);

}  // namespace rules
}  // namespace pellumo
