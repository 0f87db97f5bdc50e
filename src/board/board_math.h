// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace pellumo {

// The rules of the board that need no scene objects.
namespace board {

constexpr int XNUM = 12;
constexpr int YNUM = 12;
constexpr int TNUM = XNUM * YNUM;

// Cells are numbered 1..TNUM row by row from the top-left.
inline int GetiPositionFromXY(int x, int y) { return x + XNUM * (y - 1); }
inline engine::Vec3 GetXYFromiPosition(int iPosition) {
    return {static_cast<float>((iPosition - 1) % XNUM + 1),
            static_cast<float>((iPosition - 1) / XNUM + 1), 0.f};
}

// The natural index of a tile of kind (iColor, iOrder), copy iSub.
inline int NaturalIndex(int iColor, int iOrder, int iSub) {
    return ((iColor - 1) * 9 + (iOrder - 1)) * 4 + (iSub - 1);
}

// Face image name of a tile; "" for a combination that has no picture.
std::string GetQiziPng(int iColor, int iOrder, int iSub);

// Face colours by index (taken modulo 8), and the base tints.
engine::Color FaceColor(int index);
constexpr engine::Color kNormalTint{1, 1, 1, 1};
constexpr engine::Color kSelectedTint{0.972549f, 0.7176471f, 0.7176471f, 1};
constexpr engine::Color kRedTint{1, 0, 0, 1};


}  // namespace board
}  // namespace pellumo
