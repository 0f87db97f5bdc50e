// SPDX-License-Identifier: Apache-2.0
// An opaque fan filled as rows of pixels paints exactly the pixels SDL's
// software renderer paints for its triangles, wherever its corners fall
// between pixels: the picture does not change when the renderer fills it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/interface_shape.h"

namespace pellumo::platform {
namespace {

// Each outline is painted twice on one canvas, first as a triangle fan through SDL_RenderGeometry,
// then as the rectangles CoverRows returns, and the two pictures are compared pixel by pixel. The
// canvas is cleared before each painting and its pixels are copied out after it, so neither
// picture can leak into the other. The outlines mix whole, half and odd fractions of a pixel, very
// thin shapes and corners off the canvas.
constexpr int kW = 240, kH = 200;

// A rounded rectangle's outline as ImGui walks it: each corner an arc.
std::vector<ImVec2> RoundedBox(float x, float y, float w, float h, float r, int steps) {
    std::vector<ImVec2> out;
    const float centres[4][2] = {
        {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= steps; ++s) {
            // The angle starts at 1.5 pi, the top of the first corner with y pointing down, and
            // each corner turns a quarter further, clockwise on screen. For k = 1 and s = 0 it is
            // 2 pi, which gives the point (x + w, y + h - r). `steps` must be above zero.
            const float a = static_cast<float>(M_PI) * (1.5f + 0.5f * k + 0.5f * s / steps);
            out.emplace_back(centres[k][0] + r * std::cos(a), centres[k][1] + r * std::sin(a));
        }
    return out;
}

struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Canvas() {
        // The renderer draws into the surface, so it goes first; the surface is likewise declared
        // first because the renderer is made from it.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Clear() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    std::string Pixels() const {
        // A copy, so the picture survives the next Clear.
        return std::string(static_cast<const char*>(surface->pixels), surface->pitch * kH);
    }
};

TEST(CoverRows, PaintWhatSdlsTrianglesPaint) {
    Canvas canvas;
    ASSERT_TRUE(canvas.renderer) << SDL_GetError();
    // The white pixel the interface's fills sample, as the font atlas has it.
    SDL_Texture* white = SDL_CreateTexture(canvas.renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, 1, 1);
    const Uint32 opaque = 0xFFFFFFFF;
    SDL_UpdateTexture(white, nullptr, &opaque, 4);
    // Geometry blends by its texture's mode, and at alpha 255 blending gives the plain colour, the
    // same as the fill below.
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    struct Case {
        const char* what;
        std::vector<ImVec2> corners;
    };
    std::vector<Case> cases = {
        {"a triangle", {{10.2f, 5.7f}, {200.9f, 40.1f}, {60.5f, 190.5f}}},
        {"a box at whole pixels", {{20, 20}, {220, 20}, {220, 180}, {20, 180}}},
        {"a box at half pixels",
         {{20.5f, 20.5f}, {219.5f, 20.5f}, {219.5f, 179.5f}, {20.5f, 179.5f}}},
        {"an octagon",
         {{80, 10}, {160, 10}, {230, 70}, {230, 130}, {160, 190}, {80, 190}, {10, 130}, {10, 70}}},
        {"a sliver", {{0.3f, 0.3f}, {239.7f, 199.2f}, {238.1f, 199.9f}}},
        {"off the canvas", {{-30.4f, -12.6f}, {300.2f, 50.3f}, {120.7f, 260.9f}}},
    };
    // Rounded boxes with their corners at every tenth of a pixel.
    for (int k = 0; k < 10; ++k) {
        // The right edge stays at 222.5 while the left, the radius and the number of steps change.
        const float d = 0.1f * static_cast<float>(k);
        cases.push_back({"a rounded box",
                         RoundedBox(12 + d, 9 + 1.7f * d, 210.5f - d, 170 + d, 18 + 2 * d, 3 + k)});
    }
    std::vector<ImVec2> scratch;
    std::vector<SDL_Rect> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SDL_Vertex> fan;
        // Corner 0 is shared by every triangle, so n corners give n - 2 of them: the octagon gives
        // 6, or 18 vertices.
        for (size_t i = 1; i + 1 < c.corners.size(); ++i)
            for (const ImVec2& p : {c.corners[0], c.corners[i], c.corners[i + 1]})
                fan.push_back({{p.x, p.y}, {200, 120, 40, 255}, {0.5f, 0.5f}});
        canvas.Clear();
        SDL_RenderGeometry(canvas.renderer, white, fan.data(), static_cast<int>(fan.size()),
                           nullptr, 0);
        // SDL queues its drawing; without a flush the surface could be read too early.
        SDL_RenderFlush(canvas.renderer);
        const std::string bySdl = canvas.Pixels();

        canvas.Clear();
        // Both vectors are reused between outlines, so rows left from an earlier one would be
        // painted here too.
        CoverRows(c.corners, scratch, rows);
        SDL_SetRenderDrawColor(canvas.renderer, 200, 120, 40, 255);
        SDL_RenderFillRects(canvas.renderer, rows.data(), static_cast<int>(rows.size()));
        SDL_RenderFlush(canvas.renderer);
        const std::string byRows = canvas.Pixels();
        int differ = 0;
        for (size_t i = 0; i < bySdl.size(); i += 4)
            differ += std::memcmp(bySdl.data() + i, byRows.data() + i, 4) != 0;
        EXPECT_EQ(differ, 0);
        EXPECT_NE(bySdl, std::string(bySdl.size(), '\0')) << "SDL painted nothing";
    }
    SDL_DestroyTexture(white);
}

}  // namespace
}  // namespace pellumo::platform
