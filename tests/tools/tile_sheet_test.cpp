// SPDX-License-Identifier: Apache-2.0
// Checks the tile sheet that pellumo-gen-tiles drew for this build.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Loads the sheet and its text index once, then measures the sprites: their places, their ink, how
// far they differ from each other and how the bodies stand against the board. The tests go through
// Sprite, which cuts one picture out of the shared pixels, and compare pictures with
// CountDifferent or colours with DeltaE. Sprite numbers are positions in the index, so the order
// of its lines matters. The icon test at the end stands apart and loads its own files.
const std::string kDir = std::string(PELLUMO_ASSETS_DIR) + "/MajiangTiles2D/";
constexpr int kSprites = 47;
// Sprites 0 to 43 are faces, 44 to 46 the three bodies they lie on.
constexpr int kFirstBody = 44;

struct Entry {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// Four bytes in the order of SDL_PIXELFORMAT_RGBA32, so whole rows of a converted surface can be
// copied straight into a vector of these.
struct Rgba {
    uint8_t r, g, b, a;
};

class TileSheet : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. A failed load just returns and leaves
    // `pixels_` empty, which SetUp then reports for each test.
    static void SetUpTestSuite() {
        std::ifstream in(kDir + "majiangtile-ipadhd.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Entry e;
            // A line without a name and four numbers is dropped, so it shows up as a wrong count
            // in SetUp.
            if (fields >> e.name >> e.x >> e.y >> e.w >> e.h) index_.push_back(e);
        }
        SDL_Surface* raw = IMG_Load((kDir + "majiangtile-ipadhd.png").c_str());
        if (raw == nullptr) return;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        if (s == nullptr) return;
        atlas_w_ = s->w;
        atlas_h_ = s->h;
        pixels_.resize(static_cast<size_t>(s->w) * s->h);
        // Copied row by row because a surface's pitch may be wider than its `w * 4` bytes of
        // pixels; `pixels_` holds the rows with no gap.
        for (int y = 0; y < s->h; ++y) {
            std::memcpy(&pixels_[static_cast<size_t>(y) * s->w],
                        static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                        static_cast<size_t>(s->w) * 4);
        }
        SDL_FreeSurface(s);
    }

    // A fatal failure here keeps the test body from running, so the bodies may index all 47
    // entries without asking again.
    void SetUp() override {
        ASSERT_EQ(index_.size(), static_cast<size_t>(kSprites)) << "index not read";
        ASSERT_FALSE(pixels_.empty()) << "sheet not loaded";
    }

    // The sprite's pixels, premultiplied so that colour under full transparency
    // cannot make two pictures look different.
    static std::vector<Rgba> Sprite(int k) {
        // The entry's rectangle must lie inside the sheet, which the index test checks.
        const Entry& e = index_[static_cast<size_t>(k)];
        std::vector<Rgba> out;
        out.reserve(static_cast<size_t>(e.w) * e.h);
        for (int y = e.y; y < e.y + e.h; ++y) {
            for (int x = e.x; x < e.x + e.w; ++x) {
                Rgba p = pixels_[static_cast<size_t>(y) * atlas_w_ + x];
                // Worked out in int and rounded down: red 200 at alpha 128 becomes 100, and at
                // alpha 0 each colour becomes 0.
                p.r = static_cast<uint8_t>(p.r * p.a / 255);
                p.g = static_cast<uint8_t>(p.g * p.a / 255);
                p.b = static_cast<uint8_t>(p.b * p.a / 255);
                out.push_back(p);
            }
        }
        return out;
    }

    // Counts the pixels whose most different channel is more than 48 apart; exactly 48 does not
    // count. The loop runs over the length of `a`, so `b` must be at least as long, as it is for
    // sprites of one size.
    static int CountDifferent(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                                    std::abs(a[i].b - b[i].b), std::abs(a[i].a - b[i].a)});
            if (d > 48) ++n;
        }
        return n;
    }

    static std::vector<int> NamedFaces() {
        // The pictures the game looks up by name; 34 is not one of them.
        std::vector<int> faces;
        // Gives 42 numbers. Face 43 is left out as well, though the ink test covers it.
        for (int k = 0; k <= 42; ++k) {
            if (k != 34) faces.push_back(k);
        }
        return faces;
    }

    // Filled in SetUpTestSuite and only read afterwards, so the tests do not depend on their
    // order.
    static inline std::vector<Entry> index_;
    static inline std::vector<Rgba> pixels_;
    static inline int atlas_w_ = 0;
    static inline int atlas_h_ = 0;
};

TEST_F(TileSheet, IndexNamesEverySpriteInSheetOrderWithOneSizeInsideTheSheet) {
    const Entry& first = index_[0];
    EXPECT_GT(first.w, 0);
    // Cross-multiplied to stay in whole numbers: 120 by 156 gives 1560 on both sides.
    EXPECT_EQ(first.h * 10, first.w * 13) << "tiles are 1 : 1.3";
    for (int k = 0; k < kSprites; ++k) {
        const Entry& e = index_[static_cast<size_t>(k)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, "majiangtile-ipadhd_" + std::to_string(k));
        EXPECT_EQ(e.w, first.w);
        EXPECT_EQ(e.h, first.h);
        EXPECT_GE(e.x, 0);
        EXPECT_GE(e.y, 0);
        EXPECT_LE(e.x + e.w, atlas_w_);
        EXPECT_LE(e.y + e.h, atlas_h_);
        // Looks only at earlier sprites, so a pair is tried once. Two rectangles are apart when
        // one ends where the other begins or before, on either axis; touching edges are allowed.
        for (int j = 0; j < k; ++j) {
            const Entry& o = index_[static_cast<size_t>(j)];
            const bool apart =
                e.x + e.w <= o.x || o.x + o.w <= e.x || e.y + e.h <= o.y || o.y + o.h <= e.y;
            EXPECT_TRUE(apart) << "overlaps " << o.name;
        }
    }
}

TEST_F(TileSheet, EveryFaceHasInkAndStaysOnTheTileTop) {
    std::array<std::vector<Rgba>, 3> bodies;
    for (int b = 0; b < 3; ++b) bodies[static_cast<size_t>(b)] = Sprite(kFirstBody + b);
    for (int k = 0; k < kFirstBody; ++k) {
        SCOPED_TRACE("face " + std::to_string(k));
        const std::vector<Rgba> face = Sprite(k);
        int inked = 0;
        int off_body = 0;
        for (size_t i = 0; i < face.size(); ++i) {
            if (face[i].a >= 128) ++inked;
            // A fully transparent pixel draws nothing, so it may lie over a body's rounded corner.
            if (face[i].a == 0) continue;
            for (const auto& body : bodies) {
                // One stray pixel can count up to three times, once per body, which does not
                // matter against an expected zero.
                if (body[i].a < 255) ++off_body;
            }
        }
        // More than one pixel in a hundred: at 120 by 156 that is more than 187 of 18720.
        EXPECT_GT(inked, static_cast<int>(face.size()) / 100);
        EXPECT_EQ(off_body, 0) << "face pixels outside the opaque tile body";
    }
}

TEST_F(TileSheet, NoTwoNamedFacesLookAlike) {
    const std::vector<int> faces = NamedFaces();
    std::vector<std::vector<Rgba>> pictures;
    for (int k : faces) pictures.push_back(Sprite(k));
    for (size_t i = 0; i < faces.size(); ++i) {
        for (size_t j = i + 1; j < faces.size(); ++j) {
            // Well beyond noise: a clearly different picture, not a shifted pixel.
            EXPECT_GT(CountDifferent(pictures[i], pictures[j]), 150)
                << "faces " << faces[i] << " and " << faces[j];
        }
    }
}

TEST_F(TileSheet, BodiesAreOpaqueAndEachHasItsOwnColours) {
    std::vector<std::vector<Rgba>> bodies;
    for (int k = kFirstBody; k < kSprites; ++k) {
        SCOPED_TRACE("body " + std::to_string(k));
        const Entry& e = index_[static_cast<size_t>(k)];
        const std::vector<Rgba> body = Sprite(k);
        int opaque = 0;
        int inner_holes = 0;
        for (int y = 0; y < e.h; ++y) {
            for (int x = 0; x < e.w; ++x) {
                const uint8_t a = body[static_cast<size_t>(y) * e.w + x].a;
                if (a == 255) ++opaque;
                // Only the rounded corners may let the board show through.
                const bool inner =
                    x >= e.w / 8 && x < e.w - e.w / 8 && y >= e.h / 8 && y < e.h - e.h / 8;
                // The margin is an eighth of each side. At 120 by 156 the inner part runs over x
                // 15 to 104 and y 19 to 136.
                if (inner && a != 255) ++inner_holes;
            }
        }
        EXPECT_EQ(inner_holes, 0);
        // Multiplied before dividing, since `95 / 100` alone is 0 in whole numbers; 18720 pixels
        // need 17784 opaque ones.
        EXPECT_GE(opaque, static_cast<int>(body.size()) * 95 / 100);
        bodies.push_back(body);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            EXPECT_GT(CountDifferent(bodies[i], bodies[j]), 300)
                << "bodies " << kFirstBody + i << " and " << kFirstBody + j;
        }
    }
}

// The difference a player sees between two colours: CIE76 distance in
// CIELAB (sRGB, D65). About 2 is barely visible; 10 is the same colour a
// little lighter; beyond 30 the two clearly differ.
double DeltaE(Rgba a, Rgba b) {
    // Leaves alpha out, so the result means something only for opaque pixels. The divisors are the
    // white point: white comes to about 1 on each axis, hence lightness 100 and no colour.
    auto lab = [](Rgba c) {
        auto lin = [](uint8_t v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        const double r = lin(c.r), g = lin(c.g), bl = lin(c.b);
        const double X = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // The cube root is too steep near zero, so dark values take a straight line that meets it
        // at the threshold.
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// The board's cloth, as the game clears the screen behind the tiles.
constexpr Rgba kFelt{0x1d, 0x5c, 0x45, 255};

TEST_F(TileSheet, EveryBodysEdgeStandsOutFromTheFelt) {
    for (int k = kFirstBody; k < kSprites; ++k) {
        SCOPED_TRACE("body " + std::to_string(k));
        const Entry& e = index_[static_cast<size_t>(k)];
        const std::vector<Rgba> body = Sprite(k);
        // The edge: the side strip right of and below the top, which is what
        // the felt meets between and around the tiles.
        std::vector<double> differences;
        for (int y = 0; y < e.h; ++y)
            for (int x = 0; x < e.w; ++x) {
                const Rgba p = body[static_cast<size_t>(y) * e.w + x];
                // Written as fractions of a 120 by 156 tile so that it scales: at that size, the
                // last 4 columns and the last 7 rows.
                const bool edge = x >= e.w * 116 / 120 || y >= e.h * 149 / 156;
                // Half-transparent corner pixels would blend with the felt, so their own colour
                // says little.
                if (edge && p.a == 255) differences.push_back(DeltaE(p, kFelt));
            }
        // Also guarantees that the index taken below exists.
        ASSERT_GT(differences.size(), 100u);
        // Sorted upwards, the entry a tenth of the way in has a tenth of the values before it: of
        // 1436, the one at index 143.
        std::sort(differences.begin(), differences.end());
        // Nine tenths of the edge at least this far from the felt.
        const double figure = differences[differences.size() / 10];
        std::printf("body %d: edge against the felt, delta E %.1f (10th percentile)\n", k, figure);
        EXPECT_GE(figure, 30.0);
    }
}

}  // namespace

namespace {

// The application icon at every size: a tile standing the full height, square
// canvas, clear at the sides, and the red 中 still readable at 16 pixels.
TEST(AppIcon, IsARedCharacterOnATileAtEverySize) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::string file =
            std::string(PELLUMO_ICONS_DIR) + "/hicolor/" + dim + "/apps/com.pellumo.game.png";
        SDL_Surface* raw = IMG_Load(file.c_str());
        ASSERT_NE(raw, nullptr) << file;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, size);
        EXPECT_EQ(s->h, size);
        // Reads from the surface's own memory, so it may be called only until the surface is freed
        // at the end of the pass.
        auto at = [s](int x, int y) {
            const uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(at(0, size / 2).a, 0) << dim << ": the tile is narrower than it is tall";
        int red = 0, opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const Rgba p = at(x, y);
                opaque += p.a == 255;
                red += p.a == 255 && p.r > 150 && p.g < 110 && p.b < 110;
            }
        }
        EXPECT_GT(opaque, size * size / 2) << dim;
        // A share of the area, so the bar grows with the icon: at 16 pixels it takes at least 7
        // red ones, at 256 at least 1639.
        EXPECT_GT(red, size * size / 40) << dim << ": no red character to be seen";
        SDL_FreeSurface(s);
    }
}

}  // namespace
