// SPDX-License-Identifier: Apache-2.0
#include "board/board_math.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellumo::board;

// Checks the board's plain lookups: cell number against column and row, picture name against
// colour, order and copy, and face colour against index. The functions get literal arguments, so
// no board or engine is set up. Cells count from 1 along each row of twelve: column 5 of row 3 is
// 2 * 12 + 5 = 29.
TEST(Cells, NumberingAndItsInverseCoverEveryCell) {
    struct Case {
        int x, y, pos;
    } cases[] = {{1, 1, 1}, {12, 1, 12}, {1, 2, 13}, {5, 3, 29}, {12, 12, 144}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetiPositionFromXY(c.x, c.y), c.pos);
        auto xy = GetXYFromiPosition(c.pos);
        EXPECT_EQ(xy.x, c.x);
        EXPECT_EQ(xy.y, c.y);
        EXPECT_EQ(xy.z, 0);
    }
    for (int p = 1; p <= TNUM; ++p) {
        auto xy = GetXYFromiPosition(p);
        EXPECT_EQ(GetiPositionFromXY(static_cast<int>(xy.x), static_cast<int>(xy.y)), p);
    }
}

TEST(FaceNames, FollowTheTableIncludingOneFacePerFlowerAndSeasonCopy) {
    struct Case {
        int color, order, sub;
        const char* name;
    } cases[] = {
        {1, 1, 1, "majiangtile-ipadhd_0"},  {1, 9, 4, "majiangtile-ipadhd_8"},
        {2, 5, 4, "majiangtile-ipadhd_13"}, {3, 1, 2, "majiangtile-ipadhd_18"},
        {4, 7, 1, "majiangtile-ipadhd_33"}, {4, 8, 1, "majiangtile-ipadhd_35"},
        {4, 8, 3, "majiangtile-ipadhd_37"}, {4, 9, 1, "majiangtile-ipadhd_39"},
        {4, 9, 4, "majiangtile-ipadhd_42"},
    };
    // For colour 4, orders 8 and 9 also step by copy: order 8 starts at 35, so its copy 3 is 35 +
    // 2 = 37.
    for (const auto& c : cases) EXPECT_EQ(GetQiziPng(c.color, c.order, c.sub), c.name);
    // No kind ever shows picture 34.
    for (int color = 1; color <= 4; ++color)
        for (int order = 1; order <= 9; ++order)
            for (int sub = 1; sub <= 4; ++sub)
                EXPECT_NE(GetQiziPng(color, order, sub), "majiangtile-ipadhd_34");
}

TEST(FaceColors, IndexWrapsModuloEight) {
    EXPECT_EQ(FaceColor(8), FaceColor(0));
    // The % operator keeps the sign in C++, so -1 % 8 is -1 and has to be brought up to 7.
    EXPECT_EQ(FaceColor(-1), FaceColor(7));
    EXPECT_FLOAT_EQ(FaceColor(3).g, 0.92156863f);
}

