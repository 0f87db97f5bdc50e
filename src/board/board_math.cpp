// SPDX-License-Identifier: Apache-2.0
#include "board/board_math.h"

#include "board/app.h"

namespace pellumo::board {

// Maps a tile's kind and copy to its face image name, and an index to a face colour. The copy
// matters for colour 4, orders 8 and 9, where each has its own picture: order 9, copy 2 gives row
// 5, column 6.
std::string GetQiziPng(int iColor, int iOrder, int iSub) {
    int row = iColor, column = iOrder;
    if (iColor == 4 && iOrder >= 8) {
        row = 5;
        column = iSub + 4 * iOrder - 32;
    }
    if (row < 1 || row > 5 || column < 1 || column > 9) return "";
    return App::arrayMahjongName[row - 1][column - 1];
}

engine::Color FaceColor(int index) {
    static constexpr engine::Color colors[8] = {
        {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0.92156863f, 0.015686275f, 1},
        {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1},
    };
    // The remainder of a negative number is negative in C++, so 8 is added: -1 gives 7.
    return colors[((index % 8) + 8) % 8];
}


}  // namespace pellumo::board
