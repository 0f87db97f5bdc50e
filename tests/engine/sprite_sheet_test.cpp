// SPDX-License-Identifier: Apache-2.0
#include "engine/sprite_sheet.h"

#include <gtest/gtest.h>

using pellumo::engine::SpriteSheet;

// Checks the parser for sprite index text, with one line per sprite giving a name, a position and
// a size, and the lookups on its result.
TEST(SpriteSheet, ReadsSpritesInSheetOrderByNameAndIndex) {
    std::string error;
    auto sheet = SpriteSheet::Parse("a_0 0 0 120 156\n# comment\na_1 120 0 120 156\n", &error);
    ASSERT_TRUE(sheet) << error;
    ASSERT_EQ(sheet->sprites.size(), 2u);
    EXPECT_EQ(sheet->Find("a_1"), 1);
    EXPECT_EQ(sheet->Find("missing"), -1);
    sheet->pixelsPerUnit = 120;
    // 156 pixels at 120 a unit make 1.3.
    EXPECT_FLOAT_EQ(sheet->WorldSize(1).y, 1.3f);
    // Index 7 is past the two sprites and gives a zero size.
    EXPECT_FLOAT_EQ(sheet->WorldSize(7).x, 0.f);
}

TEST(SpriteSheet, RefusesABrokenIndex) {
    // Empty text, a missing or extra field, a zero width, a negative position, a repeated name and
    // a non-number.
    for (const char* text : {"", "a 0 0 10\n", "a 0 0 10 10 extra\n", "a 0 0 0 10\n",
                             "a -1 0 10 10\n", "a 0 0 10 10\na 0 0 10 10\n", "a x 0 10 10\n"}) {
        std::string error;
        EXPECT_FALSE(SpriteSheet::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}
