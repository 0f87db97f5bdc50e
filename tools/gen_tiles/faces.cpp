// SPDX-License-Identifier: Apache-2.0
#include "faces.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace pellumo::tiles {

namespace {

// Paints one tile picture per index: a suit face, an honour, a flower or season, a blank, a back,
// or the bare tile body. PaintSprite stores the palette pointer, makes a canvas and hands it to a
// Draw function picked by index range; DrawSprite does the same and averages the result down to
// bytes. Face pictures hold only their motif, because the tile bodies are sprites of their own.
// Later shapes cover earlier ones, so the order of calls inside a Draw function is part of the
// picture. Coordinates are sprite pixels with y growing downwards, and only text is converted to
// canvas pixels here.
constexpr int kSupersample = 3;
constexpr float kPi = std::numbers::pi_v<float>;

// The ivory top of every body is this box; faces stay inside it with a margin.
// The strip right of and below it is the tile's side, which is what keeps tiles
// laid edge to edge on the board apart.
constexpr Box kTop{0.5f, 0.5f, 112.0f, 144.0f};
// The middle of kTop to within a pixel, not the middle of the sprite, so that motifs centred here
// ignore the side strip at the right and bottom.
constexpr Vec kCentre{56.5f, 73.0f};

// The palette of the sprite being painted: PaintSprite sets it for the one
// call (the generator paints one sprite at a time).
const SuitPalette* gSuits = &kStandardSuits;
// Valid only while the palette given to PaintSprite is alive, since gSuits holds its address and
// not a copy.
const SuitPalette& S() {
    return *gSuits;
}
// Painted as an opaque colour near the light end of the tops, so rings and eyes look like bare
// tile although nothing is cut out of the shapes beneath.
constexpr Rgba kPaper = rgb(0xfffbef);

// Turns sprite pixels into whole canvas pixels. Rounding makes close values equal: 1.5, 1.6 and
// 1.7 become 4.5, 4.8 and 5.1, and each ends up as 5.
int Hi(float units) {
    return static_cast<int>(std::lround(units * kSupersample));
}

// The mask is already at canvas resolution, so only the centre is scaled. A mask 100 wide centred
// on x = 56.5 starts at 169.5 - 50 = 119.5, which rounds to 120.
void PlaceMask(Canvas& c, const Mask& m, Vec centre, Rgba colour) {
    const int x = static_cast<int>(std::lround(centre.x * kSupersample - m.w * 0.5f));
    const int y = static_cast<int>(std::lround(centre.y * kSupersample - m.h * 0.5f));
    c.mask(m, x, y, colour);
}

// Centres the inked area of `text` on `centre`, as large as fits w × h.
void FitText(Canvas& c, GlyphFont& f, const std::string& text, Vec centre, float w, float h,
             float bold, Rgba colour) {
    // The size is measured with the same boldness that Render uses below; with different values
    // the strokes could outgrow the box.
    const int pt = f.FitSize(text, w * kSupersample, h * kSupersample, Hi(bold));
    PlaceMask(c, f.Render(text, pt, Hi(bold)), centre, colour);
}

// ---------------------------------------------------------------- bodies

struct BodyScheme {
    Rgba top_light, top_dark;    // the playing surface, top-left to bottom-right
    Rgba side;                   // the ivory layer of the side
    Rgba back_light, back_dark;  // the coloured back layer of the side
};

// Each back stands out from the green felt the tiles lie on: a green back
// melts into the cloth, and the tiles look flat.
constexpr std::array<BodyScheme, 3> kBodies = {{
    {rgb(0xfffcf1), rgb(0xf1e8cf), rgb(0xdcceab), rgb(0xa27ad8), rgb(0x55308c)},
    {rgb(0xfdfdf9), rgb(0xe9eae3), rgb(0xcfd0c8), rgb(0x4a8ee0), rgb(0x143a7a)},
    {rgb(0xfff6de), rgb(0xf5e1b5), rgb(0xe3c690), rgb(0xf08a3a), rgb(0xa3311a)},
}};

// Stacks three rounded boxes from back to front. They share the top-left corner and shrink to the
// right and below, so the lower layers show only along those two edges.
void DrawBody(Canvas& c, const BodyScheme& s) {
    const Box whole{0.5f, 0.5f, 119.5f, 155.5f};
    const float radius = 14.0f;
    c.paint(
        whole, [&](Vec p) { return sdRoundBox(p, whole, radius); },
        [&](Vec p) {
            // The blend follows x + y: fully light up to a sum of 60 and fully dark from 260,
            // shortly before the far corner at 275.
            return mix(s.back_light, s.back_dark, std::clamp((p.x + p.y - 60) / 200, 0.0f, 1.0f));
        });
    // Ends 4.5 short of the back layer on the right and 7.5 below. kTop then covers it except for
    // a strip 3 wide and 4 high, which is the visible ivory side.
    const Box side{0.5f, 0.5f, 115.0f, 148.0f};
    c.roundBox(side, 13.0f, s.side);
    c.paint(
        kTop, [&](Vec p) { return sdRoundBox(p, kTop, 12.0f); },
        [&](Vec p) {
            // Squaring t keeps the light colour over more of the surface. At the centre t is about
            // 0.52, yet only 0.27 of the dark colour is mixed in.
            const float t = std::clamp((p.x * 0.45f + p.y) / 190.0f, 0.0f, 1.0f);
            return mix(s.top_light, s.top_dark, t * t);
        });
    // A soft rim where the top meets the side, and a glint along the top-left.
    c.roundFrame(kTop, 12.0f, 1.6f, rgb(0x8a7a55, 0.35f));
    c.roundFrame({2.0f, 2.0f, 110.0f, 142.0f}, 10.5f, 1.6f, rgb(0xffffff, 0.7f));
    // Comes last so that the dark outline lies over the edges of the three layers.
    c.roundFrame(whole, radius, 1.3f, rgb(0x1a1a1a, 0.45f));
}

// ---------------------------------------------------------------- characters

const std::array<const char*, 9> kNumerals = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};

// Expects n from 1 to 9, as it indexes kNumerals with n - 1. The numeral goes above and 萬 below,
// and 萬 is fitted on its own.
void DrawCharacters(Canvas& c, FaceFonts& fonts, int n) {
    // One size for all nine numerals, so 一 stays a stroke instead of swelling to fill its box.
    const float bold = 1.7f;
    // Zero means not measured yet. The result stays in the caller's FaceFonts, so later numerals
    // skip the loop; anyone who swaps the han font must set this back to zero.
    if (fonts.numeral_pt == 0) {
        int pt = 1 << 20;
        for (const char* numeral : kNumerals) {
            // The smallest of the nine fitted sizes wins, so the numeral that fills its 80 by 54
            // box first sets the size for the rest.
            pt = std::min(pt, fonts.han.FitSize(numeral, 80.0f * kSupersample, 54.0f * kSupersample,
                                                Hi(bold)));
        }
        fonts.numeral_pt = pt;
    }
    const int pt = fonts.numeral_pt;
    PlaceMask(c, fonts.han.Render(kNumerals[n - 1], pt, Hi(bold)), {56.5f, 39.0f}, S().ink);
    FitText(c, fonts.han, "萬", {56.5f, 103.0f}, 82.0f, 64.0f, 1.5f, S().red);
}

// ---------------------------------------------------------------- bamboo

void Stick(Canvas& c, Vec a, Vec b, float r, const StickColours& k) {
    // The ends must differ, because dir divides by the length. Their order matters too: nrm is dir
    // turned a quarter, so swapping a and b moves the highlight to the other side of the stick.
    const Vec d = b - a;
    const float len = length(d);
    const Vec dir = d * (1.0f / len);
    const Vec nrm{-dir.y, dir.x};
    // The dark stroke is 1.5 wider on each side and goes first; the body then covers its middle
    // and leaves the rest as an outline.
    c.segment(a, b, r + 1.5f, k.dark);
    c.segment(a, b, r, k.body);
    // Knuckles at both ends and in the middle read as bamboo even when tiny.
    const float knob = r + 1.5f;
    for (float t : {0.0f, 0.5f, 1.0f}) {
        // The end knuckles are pulled inwards by 0.55 r, about 4.1 for r = 7.5, while the middle
        // one stays put. Comparing t exactly is fine because it only takes the literal values in
        // the loop.
        const Vec m = a + d * t + dir * (t == 0.0f ? r * 0.55f : (t == 1.0f ? -r * 0.55f : 0.0f));
        c.segment(m - nrm * knob, m + nrm * knob, r * 0.26f, k.dark);
    }
    const float inset = r * 1.25f;
    const Vec shine = nrm * (-r * 0.42f);
    // One highlight per half, held back from the knuckles by 1.25 r at both ends. A stick 40 long
    // with r = 7.5 has 20 - 2 × 9.375 = 1.25 left, just over the limit of 1 below which the
    // highlight is dropped.
    for (float t0 : {0.0f, 0.5f}) {
        const Vec s0 = a + d * t0 + dir * inset + shine;
        const Vec s1 = a + d * (t0 + 0.5f) - dir * inset + shine;
        if (length(s1 - s0) > 1.0f) c.segment(s0, s1, r * 0.2f, k.light);
    }
}

// Passes the top end first, so the stick runs downwards and its highlight falls on the right.
void Upright(Canvas& c, Vec centre, float len, float r, const StickColours& k) {
    Stick(c, {centre.x, centre.y - len * 0.5f}, {centre.x, centre.y + len * 0.5f}, r, k);
}

// The larger edge ellipse has to come first; the fill then leaves a rim about 1.6 wide around it.
void Outlined(Canvas& c, Vec centre, float rx, float ry, float angle, Rgba fill, Rgba edge) {
    c.ellipse(centre, rx + 1.6f, ry + 1.6f, angle, edge);
    c.ellipse(centre, rx, ry, angle, fill);
}

// The one of bamboo is a bird, as on real sets, so it can never be mistaken for a
// stick count.
void DrawBird(Canvas& c) {
    // Only the wing and the crest take palette colours. The other colours are fixed here, so a
    // different palette leaves the rest of the bird as it is.
    const Rgba outline = rgb(0x10301c);
    // Tail feathers fan out behind and below.
    struct Feather {
        Vec tip;
        Rgba colour;
    };
    const Vec root{68.0f, 84.0f};
    const std::array<Feather, 5> tail = {{{{100.0f, 96.0f}, rgb(0x2a66c8)},
                                          {{99.0f, 118.0f}, rgb(0x1f9d50)},
                                          {{88.0f, 133.0f}, rgb(0xd5362c)},
                                          {{70.0f, 136.0f}, rgb(0x1f9d50)},
                                          {{102.0f, 75.0f}, rgb(0x1f9d50)}}};
    for (const Feather& f : tail) {
        // Centring the ellipse halfway, with half the distance as its long radius, makes the
        // feather run exactly from root to tip.
        const Vec mid = (root + f.tip) * 0.5f;
        const Vec d = f.tip - root;
        const float angle = std::atan2(d.y, d.x);
        Outlined(c, mid, length(d) * 0.5f, 6.0f, angle, f.colour, outline);
    }
    // A second loop, so that no feather covers the eye of a neighbour. Each eye sits at 80 percent
    // of the feather: the tip at (100, 96) puts it at (93.6, 93.6).
    for (const Feather& f : tail) {
        const Vec eye = root + (f.tip - root) * 0.8f;
        c.circle(eye, 3.6f, kPaper);
        c.circle(eye, 2.0f, rgb(0xe0a020));
    }
    // Legs and feet.
    const Rgba leg = rgb(0xc0651a);
    // The legs start inside the body ellipse and are painted before it, so the body hides their
    // upper ends.
    c.segment({50.0f, 92.0f}, {46.0f, 118.0f}, 2.2f, leg);
    c.segment({60.0f, 94.0f}, {62.0f, 118.0f}, 2.2f, leg);
    c.segment({40.0f, 120.0f}, {52.0f, 119.0f}, 2.0f, leg);
    c.segment({56.0f, 120.0f}, {68.0f, 119.0f}, 2.0f, leg);
    // Body, breast and wing.
    Outlined(c, {56.0f, 78.0f}, 25.0f, 18.0f, -0.45f, rgb(0x1f9d50), outline);
    Outlined(c, {44.0f, 80.0f}, 13.0f, 12.0f, -0.4f, rgb(0xf2c230), outline);
    Outlined(c, {62.0f, 74.0f}, 17.0f, 9.5f, -0.35f, S().red, S().darkRed);
    c.segment({50.0f, 74.0f}, {72.0f, 68.0f}, 1.6f, rgb(0xf8a898));
    // Neck and head.
    c.segment({42.0f, 66.0f}, {34.0f, 44.0f}, 9.5f, outline);
    c.segment({42.0f, 66.0f}, {34.0f, 44.0f}, 8.0f, rgb(0x1f9d50));
    c.circle({34.0f, 38.0f}, 13.2f, outline);
    c.circle({34.0f, 38.0f}, 11.6f, rgb(0x1f9d50));
    // Crest.
    for (const Vec tip : {Vec{30.0f, 14.0f}, Vec{39.0f, 13.0f}, Vec{47.0f, 18.0f}}) {
        c.segment({36.0f, 28.0f}, tip, 3.2f, S().darkRed);
        c.segment({36.0f, 28.0f}, tip, 2.0f, S().red);
        c.circle(tip, 3.4f, S().red);
    }
    // Beak and eye.
    c.polygon({{24.0f, 33.0f}, {10.0f, 41.0f}, {25.0f, 44.0f}}, rgb(0xe08a10));
    c.circle({31.0f, 35.0f}, 4.4f, kPaper);
    c.circle({30.5f, 35.0f}, 2.4f, rgb(0x101010));
}

// Takes n from 1 to 9 and draws nothing for other values. Layouts are mirrored about x = 56.5, the
// middle column of x3.
void DrawBamboo(Canvas& c, int n) {
    const StickColours& g = S().greenStick;
    const StickColours& r = S().redStick;
    const float x3[3] = {25.0f, 56.5f, 88.0f};
    const float y3[3] = {30.0f, 73.0f, 116.0f};
    switch (n) {
        case 1:
            DrawBird(c);
            break;
        case 2:
            Upright(c, {56.5f, 40.0f}, 40.0f, 7.5f, g);
            Upright(c, {56.5f, 106.0f}, 40.0f, 7.5f, g);
            break;
        case 3:
            Upright(c, {56.5f, 40.0f}, 40.0f, 7.5f, g);
            Upright(c, {34.0f, 106.0f}, 40.0f, 7.5f, g);
            Upright(c, {79.0f, 106.0f}, 40.0f, 7.5f, g);
            break;
        case 4:
            Upright(c, {34.0f, 40.0f}, 40.0f, 7.5f, g);
            Upright(c, {79.0f, 40.0f}, 40.0f, 7.5f, g);
            Upright(c, {34.0f, 106.0f}, 40.0f, 7.5f, g);
            Upright(c, {79.0f, 106.0f}, 40.0f, 7.5f, g);
            break;
        case 5:
            Upright(c, {27.0f, 40.0f}, 40.0f, 7.0f, g);
            Upright(c, {86.0f, 40.0f}, 40.0f, 7.0f, g);
            Upright(c, {27.0f, 106.0f}, 40.0f, 7.0f, g);
            Upright(c, {86.0f, 106.0f}, 40.0f, 7.0f, g);
            Upright(c, kCentre, 50.0f, 7.0f, r);
            break;
        case 6:
            for (int i = 0; i < 3; ++i) {
                Upright(c, {x3[i], 40.0f}, 40.0f, 7.0f, g);
                Upright(c, {x3[i], 106.0f}, 40.0f, 7.0f, g);
            }
            break;
        case 7:
            Upright(c, {56.5f, y3[0]}, 36.0f, 6.5f, r);
            for (int i = 0; i < 3; ++i) {
                Upright(c, {x3[i], y3[1]}, 36.0f, 6.5f, g);
                Upright(c, {x3[i], y3[2]}, 36.0f, 6.5f, g);
            }
            break;
        case 8: {
            // An M above a W, the classic eight.
            const float rr = 6.0f;
            // The lower group mirrors the upper one about y = 73: 18 pairs with 128, 64 with 82
            // and 20 with 126. Move a stick only together with its partner.
            Stick(c, {20.0f, 18.0f}, {20.0f, 64.0f}, rr, g);
            Stick(c, {93.0f, 18.0f}, {93.0f, 64.0f}, rr, g);
            Stick(c, {38.0f, 64.0f}, {51.0f, 20.0f}, rr, g);
            Stick(c, {75.0f, 64.0f}, {62.0f, 20.0f}, rr, g);
            Stick(c, {20.0f, 82.0f}, {20.0f, 128.0f}, rr, g);
            Stick(c, {93.0f, 82.0f}, {93.0f, 128.0f}, rr, g);
            Stick(c, {38.0f, 82.0f}, {51.0f, 126.0f}, rr, g);
            Stick(c, {75.0f, 82.0f}, {62.0f, 126.0f}, rr, g);
            break;
        }
        case 9:
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    // i counts columns, so the red sticks form the middle column and not the
                    // middle row.
                    Upright(c, {x3[i], y3[j]}, 36.0f, 6.5f, i == 1 ? r : g);
                }
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- circles

void Dot(Canvas& c, Vec p, float r, const DotColours& k) {
    // Discs go from largest to smallest, each leaving a ring of the one before. With r = 25 the
    // radii are 25, 23.4, 16.5, 12 and finally 4.25.
    c.circle(p, r, k.dark);
    c.circle(p, r - 1.6f, k.main);
    c.circle(p, r * 0.66f, kPaper);
    c.circle(p, r * 0.48f, k.main);
    // Smaller dots go without notches. The limit separates the 15.0 dots of the seven and eight,
    // which get them, from the 14.8 dots of the nine, which do not.
    if (r >= 15.0f) {
        // Eight notches on the white ring, like a coin's rim.
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * kPi / 4.0f;
            c.circle(p + Vec{std::cos(a), std::sin(a)} * (r * 0.57f), r * 0.07f, k.main);
        }
    }
    c.circle(p, r * 0.17f, kPaper);
}

void DrawBigDot(Canvas& c) {
    const Vec p = kCentre;
    c.circle(p, 43.0f, S().darkBlue);
    c.circle(p, 41.0f, S().blueDot.main);
    c.circle(p, 35.0f, kPaper);
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * kPi / 6.0f;
        const Vec q = p + Vec{std::cos(a), std::sin(a)} * 28.5f;
        // Turned by a, the long side points outwards. The petals span 22.5 to 34.5 from the centre
        // and so fit the paper ring between the radii 22 and 35.
        c.ellipse(q, 6.0f, 3.6f, a, S().greenDot.main);
    }
    c.circle(p, 22.0f, S().redDot.dark);
    c.circle(p, 20.5f, S().redDot.main);
    c.circle(p, 14.0f, kPaper);
    c.circle(p, 10.5f, S().blueDot.main);
    for (int i = 0; i < 6; ++i) {
        // The extra 30 degrees turns these dots so that none lies straight to the right of the
        // centre. They reach from 4.9 to 8.1, clear of the middle disc and inside the blue one.
        const float a = static_cast<float>(i) * kPi / 3.0f + kPi / 6.0f;
        c.circle(p + Vec{std::cos(a), std::sin(a)} * 6.5f, 1.6f, kPaper);
    }
    c.circle(p, 3.0f, S().redDot.main);
}

void DrawCircles(Canvas& c, int n) {
    const DotColours& B = S().blueDot;
    const DotColours& G = S().greenDot;
    const DotColours& R = S().redDot;
    switch (n) {
        case 1:
            DrawBigDot(c);
            break;
        case 2:
            Dot(c, {56.5f, 40.0f}, 25.0f, G);
            Dot(c, {56.5f, 106.0f}, 25.0f, B);
            break;
        case 3:
            Dot(c, {28.0f, 31.0f}, 19.5f, B);
            Dot(c, kCentre, 19.5f, R);
            Dot(c, {85.0f, 115.0f}, 19.5f, G);
            break;
        case 4:
            Dot(c, {33.0f, 45.0f}, 21.0f, B);
            Dot(c, {80.0f, 45.0f}, 21.0f, G);
            Dot(c, {33.0f, 101.0f}, 21.0f, G);
            Dot(c, {80.0f, 101.0f}, 21.0f, B);
            break;
        case 5:
            Dot(c, {29.0f, 34.0f}, 18.0f, B);
            Dot(c, {84.0f, 34.0f}, 18.0f, G);
            Dot(c, kCentre, 18.0f, R);
            Dot(c, {29.0f, 112.0f}, 18.0f, G);
            Dot(c, {84.0f, 112.0f}, 18.0f, B);
            break;
        case 6:
            for (float x : {33.0f, 80.0f}) {
                Dot(c, {x, 29.0f}, 16.5f, G);
                Dot(c, {x, 79.0f}, 16.5f, R);
                Dot(c, {x, 116.0f}, 16.5f, R);
            }
            break;
        case 7:
            Dot(c, {24.0f, 25.0f}, 13.5f, G);
            Dot(c, {56.5f, 39.0f}, 13.5f, G);
            Dot(c, {89.0f, 53.0f}, 13.5f, G);
            for (float x : {37.0f, 76.0f}) {
                Dot(c, {x, 88.0f}, 15.0f, R);
                Dot(c, {x, 121.0f}, 15.0f, R);
            }
            break;
        case 8:
            for (float x : {35.0f, 78.0f}) {
                // Row centres are at least 32.5 apart, which leaves 2.5 between dots of radius 15;
                // a larger radius soon makes them touch.
                for (float y : {24.0f, 56.5f, 89.5f, 122.0f}) Dot(c, {x, y}, 15.0f, B);
            }
            break;
        case 9: {
            // The row picks the colour here, with row centres at y = 30, 73 and 116.
            const DotColours* rows[3] = {&B, &R, &G};
            for (int j = 0; j < 3; ++j) {
                for (float x : {24.0f, 56.5f, 89.0f})
                    Dot(c, {x, 30.0f + 43.0f * j}, 14.8f, *rows[j]);
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- honours

void DrawHonour(Canvas& c, FaceFonts& fonts, int order) {
    static const std::array<const char*, 6> kGlyphs = {"東", "南", "西", "北", "中", "發"};
    // Must return before the text code, since kGlyphs has six entries and order 7 would index past
    // its end.
    if (order == 7) {
        // The white dragon: an empty blue frame.
        const Box outer{19.0f, 24.0f, 94.0f, 122.0f};
        c.roundFrame(outer, 7.0f, 7.5f, S().blue);
        c.roundFrame({outer.x0 + 11.0f, outer.y0 + 11.0f, outer.x1 - 11.0f, outer.y1 - 11.0f}, 3.0f,
                     3.0f, S().blue);
        return;
    }
    // Orders 1 to 4 are the winds in ink, 5 is 中 in red and 6 is 發 in green.
    const Rgba colour = order == 5 ? S().red : (order == 6 ? S().green : S().ink);
    FitText(c, fonts.han, kGlyphs[order - 1], kCentre, 88.0f, 106.0f, 2.0f, colour);
}

// ---------------------------------------------------------------- flowers and seasons

// A stroke that narrows from r0 to r1 along its points.
void Tapered(Canvas& c, const std::vector<Vec>& pts, float r0, float r1, Rgba colour) {
    Box box = polygonBox(pts);
    const float rmax = std::max(r0, r1);
    // The canvas visits only pixels in or right beside the box, so without this margin the
    // thickness of the stroke would be cut off.
    box = {box.x0 - rmax, box.y0 - rmax, box.x1 + rmax, box.y1 + rmax};
    const float n = static_cast<float>(pts.size() - 1);
    c.fill(
        box,
        [&](Vec p) {
            float d = 1e9f;
            for (size_t i = 1; i < pts.size(); ++i) {
                // Each piece has one radius, taken at its middle. Four pieces from 4 to 2 get
                // 3.75, 3.25, 2.75 and 2.25. Taking the minimum joins them into one shape that is
                // blended once, without seams.
                const float t = (static_cast<float>(i) - 0.5f) / n;
                d = std::min(d, sdSegment(p, pts[i - 1], pts[i], r0 + (r1 - r0) * t));
            }
            return d;
        },
        colour);
}

void Blossom(Canvas& c, Vec p, float r, Rgba petal, Rgba edge, float turn) {
    // The five edges are finished before the first petal. In a single loop, the edge of one petal
    // would be drawn across its neighbour.
    for (int i = 0; i < 5; ++i) {
        const float a = turn + static_cast<float>(i) * 2.0f * kPi / 5.0f;
        c.circle(p + Vec{std::cos(a), std::sin(a)} * (r * 0.55f), r * 0.5f + 1.3f, edge);
    }
    for (int i = 0; i < 5; ++i) {
        const float a = turn + static_cast<float>(i) * 2.0f * kPi / 5.0f;
        c.circle(p + Vec{std::cos(a), std::sin(a)} * (r * 0.55f), r * 0.5f, petal);
    }
    c.circle(p, r * 0.3f, rgb(0xf7c531));
    c.circle(p, r * 0.12f, rgb(0xb0361a));
}

void DrawPlum(Canvas& c) {
    const Rgba bark = rgb(0x5a3a22);
    // Branches come before the blossoms that sit on them. Like the other bonus pictures, this one
    // stays above about y = 90 to leave room for the character.
    Tapered(c, quadratic({28.0f, 86.0f}, {56.0f, 66.0f}, {100.0f, 18.0f}, 16), 4.5f, 2.0f, bark);
    Tapered(c, quadratic({58.0f, 60.0f}, {50.0f, 42.0f}, {52.0f, 20.0f}, 10), 3.0f, 1.6f, bark);
    const Rgba pink = rgb(0xf0648c);
    const Rgba edge = rgb(0xb02a55);
    Blossom(c, {52.0f, 24.0f}, 16.0f, pink, edge, 0.3f);
    Blossom(c, {80.0f, 44.0f}, 18.0f, pink, edge, -0.2f);
    Blossom(c, {40.0f, 70.0f}, 13.0f, pink, edge, 0.9f);
    c.circle({96.0f, 20.0f}, 4.5f, edge);
    c.circle({96.0f, 20.0f}, 3.2f, pink);
}

void DrawOrchid(Canvas& c) {
    const Rgba leaf = rgb(0x1f8a44);
    Tapered(c, quadratic({54.0f, 88.0f}, {30.0f, 62.0f}, {22.0f, 28.0f}, 16), 3.6f, 1.0f, leaf);
    Tapered(c, quadratic({58.0f, 88.0f}, {92.0f, 70.0f}, {102.0f, 40.0f}, 16), 3.6f, 1.0f, leaf);
    Tapered(c, quadratic({56.0f, 88.0f}, {48.0f, 50.0f}, {64.0f, 22.0f}, 16), 3.2f, 1.0f, leaf);
    const Rgba petal = rgb(0x9a4ac0);
    const Rgba edge = rgb(0x4e1c6e);
    const Rgba inner = rgb(0xe3b8f2);
    for (const Vec p : {Vec{78.0f, 34.0f}, Vec{44.0f, 50.0f}}) {
        for (int i = 0; i < 3; ++i) {
            // -kPi / 2 points up, so the three petals point up, lower right and lower left.
            const float a = -kPi / 2 + static_cast<float>(i) * 2.0f * kPi / 3.0f;
            Outlined(c, p + Vec{std::cos(a), std::sin(a)} * 9.0f, 10.0f, 5.5f, a, petal, edge);
        }
        for (int i = 0; i < 2; ++i) {
            // Adds up to straight up, tilted 0.7 radians to the left and to the right, which puts
            // the inner petals in the gaps beside the top one.
            const float a = kPi / 2 + (i == 0 ? -0.7f : 0.7f) + kPi;
            c.ellipse(p + Vec{std::cos(a), std::sin(a)} * 5.0f, 6.0f, 3.5f, a, inner);
        }
        c.circle(p + Vec{0.0f, 3.0f}, 3.4f, rgb(0xf7c531));
    }
}

void DrawChrysanthemum(Canvas& c) {
    const Rgba leaf = rgb(0x1f8a44);
    c.segment({62.0f, 50.0f}, {60.0f, 90.0f}, 2.5f, leaf);
    Outlined(c, {42.0f, 80.0f}, 14.0f, 6.5f, 0.5f, leaf, S().darkGreen);
    Outlined(c, {80.0f, 80.0f}, 14.0f, 6.5f, -0.5f, leaf, S().darkGreen);
    const Vec p{62.0f, 44.0f};
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * kPi / 8.0f;
        Outlined(c, p + Vec{std::cos(a), std::sin(a)} * 20.0f, 12.0f, 4.6f, a, rgb(0xf5b321),
                 rgb(0xa8600c));
    }
    for (int i = 0; i < 12; ++i) {
        // 0.26 is about half the 30 degree step between the inner petals, so the ring starts
        // between two of its own positions.
        const float a = static_cast<float>(i) * kPi / 6.0f + 0.26f;
        Outlined(c, p + Vec{std::cos(a), std::sin(a)} * 11.0f, 8.0f, 3.6f, a, rgb(0xee8a1c),
                 rgb(0xa8600c));
    }
    c.circle(p, 7.0f, rgb(0xb8501a));
    c.circle(p, 3.0f, rgb(0xf7d54a));
}

void BambooStalk(Canvas& c, Vec bottom, Vec top, float r) {
    c.segment(bottom, top, r + 1.4f, S().darkGreen);
    c.segment(bottom, top, r, rgb(0x2aa65a));
    for (int i = 1; i < 4; ++i) {
        // Joints sit at a quarter, half and three quarters of the height: a stalk from 90 up to 14
        // has them at 71, 52 and 33. They are drawn level, so this suits upright stalks only.
        const Vec m = bottom + (top - bottom) * (static_cast<float>(i) / 4.0f);
        c.segment(m - Vec{r + 1.4f, 0.0f}, m + Vec{r + 1.4f, 0.0f}, 1.3f, S().darkGreen);
    }
}

// The base is one end of the leaf, not its centre. Positive angles lead downwards: 2.6 goes left
// and down, -0.55 right and up.
void BambooLeaf(Canvas& c, Vec base, float angle, float len) {
    const Vec dir{std::cos(angle), std::sin(angle)};
    const Vec mid = base + dir * (len * 0.5f);
    Outlined(c, mid, len * 0.5f, len * 0.16f, angle, rgb(0x2f9d4e), S().darkGreen);
}

void DrawBambooPlant(Canvas& c) {
    BambooStalk(c, {54.0f, 90.0f}, {54.0f, 14.0f}, 5.0f);
    BambooStalk(c, {80.0f, 90.0f}, {80.0f, 28.0f}, 4.0f);
    BambooLeaf(c, {54.0f, 52.0f}, 2.6f, 26.0f);
    BambooLeaf(c, {54.0f, 52.0f}, 2.15f, 20.0f);
    BambooLeaf(c, {54.0f, 72.0f}, 2.8f, 22.0f);
    BambooLeaf(c, {80.0f, 44.0f}, -0.55f, 24.0f);
    BambooLeaf(c, {80.0f, 44.0f}, -1.1f, 20.0f);
    BambooLeaf(c, {80.0f, 66.0f}, 0.3f, 22.0f);
    BambooLeaf(c, {54.0f, 30.0f}, -0.5f, 20.0f);
}

void DrawTulip(Canvas& c) {
    const Rgba leaf = rgb(0x2f9d4e);
    c.ellipse({58.0f, 88.0f}, 30.0f, 5.0f, 0.0f, rgb(0x8a5a32));
    Tapered(c, quadratic({62.0f, 88.0f}, {60.0f, 60.0f}, {63.0f, 40.0f}, 8), 3.0f, 2.4f, leaf);
    Tapered(c, quadratic({60.0f, 86.0f}, {36.0f, 76.0f}, {34.0f, 48.0f}, 12), 6.0f, 1.0f, leaf);
    Tapered(c, quadratic({64.0f, 86.0f}, {90.0f, 78.0f}, {92.0f, 54.0f}, 12), 6.0f, 1.0f, leaf);
    const std::vector<Vec> cup = {{46.0f, 18.0f}, {54.0f, 28.0f}, {63.0f, 14.0f},
                                  {72.0f, 28.0f}, {80.0f, 18.0f}, {80.0f, 36.0f},
                                  {72.0f, 48.0f}, {54.0f, 48.0f}, {46.0f, 36.0f}};
    std::vector<Vec> edge;
    // Pushes every corner 10 percent away from (63, 33) to make a larger cup behind the real one;
    // (46, 18) becomes (44.3, 16.5). The visible rim is therefore wider at corners further out.
    for (Vec p : cup) edge.push_back(p + (p - Vec{63.0f, 33.0f}) * 0.1f);
    c.polygon(edge, rgb(0x8e1030));
    c.polygon(cup, rgb(0xe8405e));
    c.segment({63.0f, 22.0f}, {63.0f, 44.0f}, 1.6f, rgb(0xf5a0b0));
}

void DrawSun(Canvas& c) {
    const Vec p{63.0f, 46.0f};
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * kPi / 6.0f;
        const Vec d{std::cos(a), std::sin(a)};
        const Vec n{-d.y, d.x};
        // The base of a ray spans slightly more than 30 degrees seen from the centre, so
        // neighbouring rays meet at the disc. The disc is painted afterwards and covers the inner
        // edges.
        c.polygon({p + d * 22.0f + n * 6.0f, p + d * 38.0f, p + d * 22.0f - n * 6.0f},
                  rgb(0xe85a1a));
    }
    c.circle(p, 22.0f, rgb(0xb8300f));
    c.circle(p, 20.0f, rgb(0xf59a16));
    c.circle({57.0f, 40.0f}, 9.0f, rgb(0xfcd25a));
}

void DrawMapleLeaf(Canvas& c) {
    const Vec p{63.0f, 47.0f};
    std::vector<Vec> pts;
    // Five pointed lobes, longest at the top, as a radial outline.
    const int steps = 100;
    for (int i = 0; i < steps; ++i) {
        const float a = static_cast<float>(i) * 2.0f * kPi / steps - kPi / 2;
        // Peaks every 72 degrees from the top, which gives the five lobes. The absolute value is
        // needed because pow with a negative base and a fractional exponent yields NaN.
        const float lobe = std::pow(std::abs(std::cos(2.5f * (a + kPi / 2))), 2.2f);
        const float jag = std::pow(std::abs(std::cos(12.5f * (a + kPi / 2))), 4.0f);
        // At the top both terms are 1 and r is 13 + 21 + 4.9 = 38.9; midway between two lobes both
        // are 0 and r falls to 13.
        float r = 13.0f + 21.0f * lobe + 3.5f * jag * (0.4f + lobe);
        const float down = std::sin(a);  // 1 at the bottom
        // Shortens the lower part. The factor is 1 at down = 0.6, so the outline has no step
        // there, and 0.55 at the very bottom. The two lower lobes shrink to about 29.8, still
        // longer than the 26 that the veins reach.
        if (down > 0.6f) r *= 0.55f + 0.45f * (1.0f - (down - 0.6f) / 0.4f);
        pts.push_back(p + Vec{std::cos(a), std::sin(a)} * r);
    }
    std::vector<Vec> rim;
    for (Vec q : pts) rim.push_back(p + (q - p) * 1.06f);
    c.segment({63.0f, 60.0f}, {66.0f, 86.0f}, 2.6f, rgb(0x7a2a10));
    c.polygon(rim, rgb(0x8a2208));
    c.polygon(pts, rgb(0xe0541c));
    for (int i = 0; i < 5; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * 2.0f * kPi / 5.0f;
        c.segment(p + Vec{0.0f, 10.0f}, p + Vec{std::cos(a), std::sin(a)} * 26.0f, 1.2f,
                  rgb(0xf8a060));
    }
}

void DrawSnowflake(Canvas& c) {
    const Vec p{63.0f, 46.0f};
    const Rgba ice = rgb(0x1f6fd0);
    // Draws the whole flake twice, wide and dark, then narrow and light. Outlining arm by arm
    // would leave dark lines across the joints.
    for (float w : {3.4f, 2.2f}) {
        const Rgba col = w > 3.0f ? S().darkBlue : ice;
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * kPi / 3.0f - kPi / 2;
            const Vec d{std::cos(a), std::sin(a)};
            c.segment(p, p + d * 36.0f, w, col);
            for (float at : {16.0f, 27.0f}) {
                const float len = at < 20.0f ? 10.0f : 7.0f;
                const Vec base = p + d * at;
                c.segment(base, base + rotate(d, 0.9f) * len, w * 0.8f, col);
                c.segment(base, base + rotate(d, -0.9f) * len, w * 0.8f, col);
            }
        }
    }
    c.circle(p, 6.0f, S().darkBlue);
    c.circle(p, 4.4f, rgb(0x8cc0f8));
}

void DrawBonus(Canvas& c, FaceFonts& fonts, int index) {
    // 35..38 flowers, 39..42 seasons; each of the four copies has its own picture.
    static const std::array<const char*, 8> kGlyphs = {"梅", "蘭", "菊", "竹",
                                                       "春", "夏", "秋", "冬"};
    // Built on each call, unlike the glyph table, because some entries come from the current
    // palette.
    const std::array<Rgba, 8> glyphColour = {rgb(0xb0204a), rgb(0x6e2a96), rgb(0xb8620e), S().green,
                                             S().green,     S().red,       rgb(0xc0501a), S().blue};
    // k must be 0 to 7: the switch ignores other values, but the two tables below are indexed with
    // it regardless.
    const int k = index - 35;
    switch (k) {
        case 0:
            DrawPlum(c);
            break;
        case 1:
            DrawOrchid(c);
            break;
        case 2:
            DrawChrysanthemum(c);
            break;
        case 3:
            DrawBambooPlant(c);
            break;
        case 4:
            DrawTulip(c);
            break;
        case 5:
            DrawSun(c);
            break;
        case 6:
            DrawMapleLeaf(c);
            break;
        case 7:
            DrawSnowflake(c);
            break;
        default:
            break;
    }
    FitText(c, fonts.han, kGlyphs[k], {56.5f, 114.0f}, 56.0f, 44.0f, 1.6f, glyphColour[k]);
    // Numbering restarts with the seasons: index 38 gives 4 and index 39 gives 1.
    const std::string number = std::to_string(k % 4 + 1);
    const Rgba badge = k < 4 ? S().red : S().blue;
    FitText(c, fonts.digits, number, {19.0f, 20.0f}, 20.0f, 22.0f, 0.5f, badge);
}

// ---------------------------------------------------------------- blank and back

void DrawBlank(Canvas& c) {
    c.roundFrame({15.0f, 15.0f, 98.0f, 131.0f}, 9.0f, 3.0f, rgb(0xb9ad92));
    c.roundFrame({22.0f, 22.0f, 91.0f, 124.0f}, 5.0f, 1.4f, rgb(0xcfc4ab));
}

void DrawBack(Canvas& c) {
    const Box panel{5.0f, 5.0f, 108.0f, 141.0f};
    const Rgba deep = rgb(0x17615c);
    const Rgba line = rgb(0x3fa596);
    c.roundBox(panel, 9.0f, deep);
    // A diamond lattice clipped to the panel.
    c.fill(
        panel,
        [&](Vec p) {
            // Lattice lines lie where u or v is a whole number. Along x + 0.8 y they are 14 apart,
            // and dividing by 1.28, the length of (1, 0.8), turns that into true distance, about
            // 10.9 between lines.
            const float u = (p.x + p.y * 0.8f) / 14.0f;
            const float v = (p.x - p.y * 0.8f) / 14.0f;
            const float du = std::abs(u - std::round(u)) * 14.0f / 1.28f;
            const float dv = std::abs(v - std::round(v)) * 14.0f / 1.28f;
            // Half the line width, so lines are 1.8 wide. The max below keeps only what is also
            // inside the rounded box.
            const float lattice = std::min(du, dv) - 0.9f;
            return std::max(lattice, sdRoundBox(p, {9.0f, 9.0f, 104.0f, 137.0f}, 6.0f));
        },
        line);
    // Painted after the lattice to clear a plain disc for the gold ring and dot.
    c.circle(kCentre, 22.0f, deep);
    c.ring(kCentre, 18.0f, 3.0f, rgb(0xe8c66a));
    c.circle(kCentre, 8.0f, rgb(0xe8c66a));
    c.roundFrame(panel, 9.0f, 2.5f, rgb(0xe8c66a));
}

}  // namespace

// Holds the characters drawn with fonts.han; the badge digits are absent because they use
// fonts.digits. A new character in a Draw function must be added here too.
std::u32string FaceCharacters() {
    return U"一二三四五六七八九萬東南西北中發梅蘭菊竹春夏秋冬";
}

Canvas PaintSprite(int index, FaceFonts& fonts, const SuitPalette& suits) {
    // Has to come before any drawing, since the helpers read their colours through S().
    gSuits = &suits;
    Canvas c(kSpriteW, kSpriteH, kSupersample);
    // Each test relies on the earlier ones having taken the lower indices. Index 20 becomes
    // circles 3, and 31 becomes honour 5. A negative index falls through to DrawBamboo, which
    // draws nothing for it.
    if (index >= 0 && index <= 8) {
        DrawCharacters(c, fonts, index + 1);
    } else if (index <= 17) {
        DrawBamboo(c, index - 8);
    } else if (index <= 26) {
        DrawCircles(c, index - 17);
    } else if (index <= 33) {
        DrawHonour(c, fonts, index - 26);
    } else if (index == 34) {
        DrawBlank(c);
    } else if (index <= 42) {
        DrawBonus(c, fonts, index);
    } else if (index == 43) {
        DrawBack(c);
    } else if (index < kSpriteCount) {
        // The difference must stay within the three entries of kBodies, so a further body needs a
        // new entry there as well as a higher kSpriteCount.
        DrawBody(c, kBodies[static_cast<size_t>(index - kFirstBase)]);
    }
    // Still supersampled, so a caller can take the fine pixels through detail() or have them
    // averaged by resolve().
    return c;
}

std::vector<uint8_t> DrawSprite(int index, FaceFonts& fonts, const SuitPalette& suits) {
    return PaintSprite(index, fonts, suits).resolve();
}

}  // namespace pellumo::tiles
