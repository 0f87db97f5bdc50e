// SPDX-License-Identifier: Apache-2.0
#include "rules/reachability.h"

#include <gtest/gtest.h>

#include "board/ccqizi.h"
#include "session/mydeze.h"

namespace {

using pellumo::board::GetiPositionFromXY;
using pellumo::rules::BoardView;

constexpr int kA = 0, kB = 1;  // two copies of one kind
constexpr int kKind = 17;

// A board with the tiles given as (natural index, x, y); every tile not of
// the pair gets a kind of its own.
BoardView Board(std::initializer_list<std::array<int, 3>> tiles) {
    BoardView b;
    for (const auto& [index, x, y] : tiles)
        b.Place(index, GetiPositionFromXY(x, y), index <= kB ? kKind : 100 + index);
    return b;
}

TEST(KindTest, KindIsColourAndOrderOnly) {
    pellumo::engine::Engine engine;
    pellumo::GameContext context(engine);
    pellumo::MyDeze game(context);
    pellumo::CCQizi a, b, c, d;
    a.iColor = b.iColor = 4;
    a.iOrder = b.iOrder = 8;
    a.iSub = 1;  // the flower and season copies carry different pictures
    b.iSub = 3;
    c.iColor = 1;
    d.iColor = 2;
    c.iOrder = d.iOrder = 3;
    EXPECT_TRUE(game.boardRules().CanRemoveTwoQizi(&a, &b));
    EXPECT_TRUE(game.boardRules().CanRemoveTwoQizi(&a, &a));
    EXPECT_FALSE(game.boardRules().CanRemoveTwoQizi(&c, &d));
    EXPECT_FALSE(game.boardRules().CanRemoveTwoQizi(&a, nullptr));
}

TEST(LineOfSight, NeedsOneLineWithNothingBetween) {
    BoardView empty;
    BoardView blocked = Board({{5, 4, 3}});
    struct Case {
        const BoardView* board;
        int x1, y1, x2, y2;
        bool expected;
    } cases[] = {
        {&empty, 1, 1, 2, 2, false},  // neither row nor column, even on an empty board
        {&empty, 3, 3, 3, 3, true},   // the same cell
        {&empty, 3, 3, 4, 3, true},   // neighbours
        {&blocked, 1, 3, 9, 3, false}, {&blocked, 4, 1, 4, 9, false},
        {&blocked, 4, 3, 9, 3, true},  // the end cells are not examined
        {&blocked, 1, 4, 9, 4, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::rules::LineOfSight(*c.board, c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
}

TEST(FreeDistance, CountsEmptyCellsAheadOfTheRun) {
    // A run of three in row 5 from column 2, a tile at column 9.
    BoardView b = Board({{kA, 2, 5}, {10, 3, 5}, {11, 4, 5}, {12, 9, 5}, {13, 2, 1}});
    const int a = GetiPositionFromXY(2, 5);
    EXPECT_EQ(pellumo::rules::FrontOfRun(b, a, pellumo::_iMovingToRight), GetiPositionFromXY(4, 5));
    EXPECT_EQ(pellumo::rules::FreeCells(b, a, pellumo::_iMovingToRight), 4);
    EXPECT_EQ(pellumo::rules::FreeCells(b, a, pellumo::_iMovingToLeft), 1);
    EXPECT_EQ(pellumo::rules::FreeCells(b, a, pellumo::_iMovingToUp), 3);
    EXPECT_EQ(pellumo::rules::FreeCells(b, a, pellumo::_iMovingToDown), 7);
    EXPECT_EQ(pellumo::rules::FreeCells(b, a, pellumo::_iMovingStopped), 0);
    // A run whose front stands on the edge has nowhere to go.
    BoardView edge = Board({{kA, 11, 2}, {10, 12, 2}});
    EXPECT_EQ(pellumo::rules::FreeCells(edge, GetiPositionFromXY(11, 2), pellumo::_iMovingToRight),
              0);
    EXPECT_EQ(pellumo::rules::NextTileBeyond(b, GetiPositionFromXY(4, 5), pellumo::_iMovingToRight),
              GetiPositionFromXY(9, 5));
    EXPECT_EQ(pellumo::rules::NextTileBeyond(b, GetiPositionFromXY(9, 5), pellumo::_iMovingToRight),
              -1);
}

TEST(Reachability, SlidesIntoLineWithTheOther) {
    struct Case {
        const char* what;
        BoardView board;
        bool expected;
    } cases[] = {
        {"same row, three tiles between",
         Board({{kA, 2, 5}, {kB, 6, 5}, {10, 3, 5}, {11, 4, 5}, {12, 5, 5}}), true},
        {"A slides right 4 columns into B's column", Board({{kA, 2, 5}, {kB, 6, 9}}), true},
        {"the column between blocked, the row below B open",
         Board({{kA, 2, 5}, {kB, 6, 9}, {10, 6, 7}}), true},
        {"column blocked and the vertical slide blocked too",
         Board({{kA, 2, 5}, {kB, 6, 9}, {10, 6, 7}, {11, 2, 7}}), false},
        {"a tile at column 5 stops the horizontal slide; vertical works",
         Board({{kA, 2, 5}, {kB, 6, 9}, {10, 5, 5}}), true},
        {"both slides stopped", Board({{kA, 2, 5}, {kB, 6, 9}, {10, 5, 5}, {11, 2, 7}, {12, 4, 9}}),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::rules::CanMatchPair(c.board, kA, kB), c.expected) << c.what;
    // The free distance to the right in the second layout is 10 cells.
    EXPECT_EQ(pellumo::rules::FreeCells(cases[1].board, GetiPositionFromXY(2, 5),
                                        pellumo::_iMovingToRight),
              10);
    EXPECT_EQ(pellumo::rules::FreeCells(cases[4].board, GetiPositionFromXY(2, 5),
                                        pellumo::_iMovingToRight),
              2);
    // Kinds decide a shared line, not what stands between.
    BoardView other = Board({{kA, 2, 5}, {10, 6, 5}});
    EXPECT_FALSE(pellumo::rules::CanMatchPair(other, kA, 10));
    EXPECT_FALSE(pellumo::rules::CanMatchPair(other, kA, kB));  // B is not on the board
}

TEST(RemovablePairs, CountsReachablePairsOfEachKind) {
    BoardView sorted;
    for (int i = 0; i < 144; ++i) sorted.Place(i, i + 1, i / 4);
    EXPECT_EQ(pellumo::rules::CountRemovablePairs(sorted), 216);  // four copies in a row each

    BoardView single;  // one copy of every kind
    for (int g = 0; g < 36; ++g) single.Place(4 * g, 4 * g + 1, g);
    EXPECT_EQ(pellumo::rules::CountRemovablePairs(single), 0);

    BoardView two = Board({{kA, 2, 5}, {kB, 6, 9}});
    EXPECT_EQ(pellumo::rules::CountRemovablePairs(two), 1);
    EXPECT_EQ(pellumo::rules::CountRemovablePairs(two, 1), 0);  // index 1 is beyond the list
}

}  // namespace
