// SPDX-License-Identifier: Apache-2.0
// The pictures of the tile sheet: 44 faces (0..43) and three tile bodies (44..46).
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.hpp"
#include "fonts.hpp"
#include "suit_palette.hpp"

namespace pellumo::tiles {

// One size for every sprite, so a face laid over a body lines up exactly.
constexpr int kSpriteW = 120;
constexpr int kSpriteH = 156;
constexpr int kSpriteCount = 47;
constexpr int kFirstBase = 44;

struct FaceFonts {
    GlyphFont& han;      // Chinese characters
    GlyphFont& digits;   // the small numbers on flowers and seasons
    int numeral_pt = 0;  // shared by the nine character tiles, found once
};

// The sprite on its supersampled canvas.
Canvas PaintSprite(int index, FaceFonts& fonts, const SuitPalette& suits = kStandardSuits);
// Straight-alpha RGBA8, kSpriteW × kSpriteH.
std::vector<uint8_t> DrawSprite(int index, FaceFonts& fonts,
                                const SuitPalette& suits = kStandardSuits);

// Sprites the icon is made of: the 中 face on the plain body.
constexpr int kRedDragonFace = 31;
constexpr int kPlainBody = kFirstBase;

// Every character the faces use, for choosing a font that has them all.
std::u32string FaceCharacters();

}  // namespace pellumo::tiles
