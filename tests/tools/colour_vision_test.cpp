// SPDX-License-Identifier: Apache-2.0
// The colour-vision suit palette keeps the suits apart for a player who sees
// no red (protanopia), no green (deuteranopia) or no blue (tritanopia), and
// in grey; the standard palette is the yardstick the check must fail.
//
// Sight without a cone type is simulated with the matrices of Machado,
// Oliveira and Fernandes (2009) at severity 1.0, applied to linear RGB; grey
// keeps only the lightness. Colours are compared by their CIE 1976 distance
// (ΔE*ab) in CIELAB under D65: a plain Euclidean distance in a space made to be
// perceptually even, with no tuning of its own to argue about. Two marks about
// 15 apart are told apart at a glance on a small tile (2.3 is the least a
// viewer notices side by side).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "suit_palette.hpp"

namespace {

using pellumo::tiles::Rgba;
using pellumo::tiles::SuitPalette;

using Matrix = std::array<std::array<double, 3>, 3>;
using Vec3 = std::array<double, 3>;

// Machado, Oliveira & Fernandes 2009, table of severity 1.0.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779},
                              {-0.078411, 0.930809, 0.147602},
                              {0.004733, 0.691367, 0.303900}}};

enum class Sight { Normal, Protanopia, Deuteranopia, Tritanopia, Grey };
constexpr std::array<Sight, 5> kSights = {Sight::Normal, Sight::Protanopia, Sight::Deuteranopia,
                                          Sight::Tritanopia, Sight::Grey};
const char* Name(Sight s) {
    switch (s) {
        case Sight::Normal:
            return "normal sight";
        case Sight::Protanopia:
            return "protanopia";
        case Sight::Deuteranopia:
            return "deuteranopia";
        case Sight::Tritanopia:
            return "tritanopia";
        case Sight::Grey:
            return "grey";
    }
    return "";
}

double ToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Vec3 Linear(const Rgba& c) {
    return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
}

// CIELAB of a linear sRGB colour, D65 white.
Vec3 Lab(const Vec3& rgb) {
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

Vec3 Seen(const Vec3& rgb, Sight s) {
    const Matrix* m = s == Sight::Protanopia     ? &kProtanopia
                      : s == Sight::Deuteranopia ? &kDeuteranopia
                      : s == Sight::Tritanopia   ? &kTritanopia
                                                 : nullptr;
    Vec3 out = rgb;
    if (m)
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp((*m)[i][0] * rgb[0] + (*m)[i][1] * rgb[1] + (*m)[i][2] * rgb[2],
                                0.0, 1.0);
    Vec3 lab = Lab(out);
    if (s == Sight::Grey) lab[1] = lab[2] = 0;
    return lab;
}

double Distance(const Vec3& a, const Vec3& b, Sight s) {
    const Vec3 p = Seen(a, s), q = Seen(b, s);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

constexpr double kApart = 15.0;

// The smallest distance between two of the palette's suit inks (each with
// every colour drawn in it) under `sight`.
double Closest(const SuitPalette& palette, Sight sight, std::string* which) {
    const auto inks = palette.Inks();
    double closest = 1e9;
    for (size_t i = 0; i < inks.size(); ++i)
        for (size_t j = i + 1; j < inks.size(); ++j)
            for (const Rgba& a : inks[i])
                for (const Rgba& b : inks[j]) {
                    const double d = Distance(Linear(a), Linear(b), sight);
                    if (d < closest) {
                        closest = d;
                        *which = "inks " + std::to_string(i) + " and " + std::to_string(j);
                    }
                }
    return closest;
}

TEST(ColourVision, TheSuitInksStayApartForEverySight) {
    for (const Sight s : kSights) {
        std::string which;
        const double d = Closest(pellumo::tiles::kColourVisionSuits, s, &which);
        EXPECT_GE(d, kApart) << Name(s) << ": " << which;
        std::printf("colour-vision palette, %s: closest suit inks %.1f apart\n", Name(s), d);
    }
}

TEST(ColourVision, TheStandardPaletteIsWhatTheCheckCatches) {
    // Red and green marks the same lightness: apart to normal sight, not in grey.
    std::string which;
    EXPECT_GE(Closest(pellumo::tiles::kStandardSuits, Sight::Normal, &which), kApart) << which;
    EXPECT_LT(Closest(pellumo::tiles::kStandardSuits, Sight::Grey, &which), kApart);
    EXPECT_LT(Closest(pellumo::tiles::kStandardSuits, Sight::Protanopia, &which), 20.0);
}

TEST(ColourVision, TheMatricesLeaveGreyAlone) {
    // A row of each matrix sums to one: white stays white, grey stays grey.
    for (const Matrix* m : {&kProtanopia, &kDeuteranopia, &kTritanopia})
        for (const auto& row : *m) EXPECT_NEAR(row[0] + row[1] + row[2], 1.0, 1e-5);
}

// ---------------------------------------------------------------- the sheet
//
// A kind's mean ink colour is no measure here: a dot tile of blue and red
// averages to the grey of a green one, and the kinds of a suit share their
// inks, told apart by count and shape. So the inks are checked above, and
// the sheet is checked to change colours only, every shape kept.

const std::string kDir = std::string(PELLUMO_ASSETS_DIR) + "/MajiangTiles2D/";

struct Sheet {
    std::string index;
    std::vector<uint8_t> rgba;
};

Sheet Load(const std::string& name) {
    Sheet out;
    std::ifstream in(kDir + name + ".txt");
    std::ostringstream text;
    text << in.rdbuf();
    out.index = text.str();
    SDL_Surface* raw = IMG_Load((kDir + name + ".png").c_str());
    if (!raw) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        out.rgba.insert(out.rgba.end(), row, row + s->w * 4);
    }
    SDL_FreeSurface(s);
    return out;
}

TEST(ColourVision, TheColourVisionSheetChangesColoursAndNoShape) {
    const Sheet standard = Load("majiangtile-ipadhd");
    const Sheet vision = Load("majiangtile-ipadhd-colourvision");
    ASSERT_FALSE(standard.rgba.empty());
    ASSERT_EQ(vision.rgba.size(), standard.rgba.size());
    // The same names in the same places: the game swaps one for the other.
    EXPECT_EQ(vision.index, standard.index);
    size_t shapeChanged = 0, recoloured = 0;
    for (size_t k = 0; k < standard.rgba.size(); k += 4) {
        if (vision.rgba[k + 3] != standard.rgba[k + 3]) ++shapeChanged;
        if (std::memcmp(&vision.rgba[k], &standard.rgba[k], 3) != 0 && standard.rgba[k + 3] > 0)
            ++recoloured;
    }
    EXPECT_EQ(shapeChanged, 0u);
    EXPECT_GT(recoloured, standard.rgba.size() / 4 / 50) << "hardly anything recoloured";
}

}  // namespace
