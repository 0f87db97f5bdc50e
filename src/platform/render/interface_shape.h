// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace pellumo::platform {

// One interface window's triangles in drawing order, cut into runs that SDL's
// software renderer draws independently of each other: it joins two
// neighbouring triangles into one rectangle only when they share an edge,
// so a cut between triangles that share fewer than two corners changes
// nothing it draws. A frame can then redraw just the runs that changed, and
// draw just the runs that reach into a part of the screen.
struct InterfaceShape {
    // Hashed bytewise: no padding the compiler may leave unset.
    struct Tri {
        ImDrawVert v[3];
        ImVec4 clip;
        uint32_t unused = 0;
        ImTextureID texture;
    };
    static_assert(sizeof(Tri) == 3 * sizeof(ImDrawVert) + sizeof(ImVec4) + 4 + sizeof(ImTextureID));
    struct Run {
        int cmd;             // the command it belongs to
        unsigned idxOffset;  // its first index in the list's index buffer
        int firstTri, triCount;
        SDL_FRect bounds;  // on screen, inside the command's clip
        // It samples a picture (a glyph, an image) rather than one colour:
        // SDL draws such a quad as a scaled copy, which a clip through it
        // changes.
        bool samples;
    };
    // Where a run paints one opaque colour over everything below: the inside
    // of a fan of triangles of one colour taken from the atlas's white pixel,
    // such as a window's rounded background or a plain filled rectangle.
    struct Cover {
        int run = -1;
        // Its triangles: corners.size() - 2 of them from the `firstTri`-th
        // of the window, all of colour `colour`.
        int firstTri = -1;
        ImU32 colour = 0;
        std::vector<ImVec2> corners;  // around a convex shape
        ImVec4 clip{0, 0, 0, 0};
        SDL_FRect bounds{0, 0, 0, 0};  // of the corners
        // `r` lies inside, `margin` pixels clear of the edges.
        bool Holds(const SDL_FRect& r, float margin) const;
    };
    uint64_t hash = 0;  // of everything the window draws
    // Each triangle's fingerprint (its corners, clip and picture): what a
    // frame compares with the last.
    std::vector<uint64_t> prints;
    std::vector<Run> runs;
    std::vector<int> runOfTri;
    SDL_FRect area{0, 0, 0, 0};  // where the window draws at all
    std::vector<Cover> covers;

    static uint64_t HashOf(const ImDrawList& list);
    // `white` and `atlas`: the atlas's white pixel and picture, which a
    // plain fill samples.
    static InterfaceShape Of(const ImDrawList& list, uint64_t hash, ImVec2 white,
                             ImTextureID atlas);
    // The triangle whose first index is at `idxOffset`.
    static Tri TriAt(const ImDrawList& list, const ImDrawCmd& cmd, unsigned idxOffset);
};

// Where a window's picture may differ between two frames: the runs, in
// either frame, that hold a triangle the other frame does not draw the same.
std::vector<SDL_FRect> ChangedAreas(const InterfaceShape& before, const InterfaceShape& now);

// The first triangle `now` does not draw as `before` did, or the shorter
// one's count when one begins with the other.
size_t FirstDifference(const InterfaceShape& before, const InterfaceShape& now);

// FNV-1a over whole words: cheap enough for every vertex every frame.
uint64_t HashBytes(uint64_t h, const void* data, size_t size);
constexpr uint64_t kHashStart = 1469598103934665603ull;

// Whether two triangles have at least two corners in common.
bool ShareAnEdge(const InterfaceShape::Tri& a, const InterfaceShape::Tri& b);

// The pixels SDL's software renderer paints for the triangles of a convex
// fan around `corners`, as rows: rows of the same span are one rectangle.
// `scratch` is working room.
void CoverRows(const std::vector<ImVec2>& corners, std::vector<ImVec2>& scratch,
               std::vector<SDL_Rect>& rows);

SDL_FRect Union(const SDL_FRect& a, const SDL_FRect& b);
bool Overlap(const SDL_FRect& a, const SDL_FRect& b);

}  // namespace pellumo::platform
