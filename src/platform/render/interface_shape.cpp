// SPDX-License-Identifier: Apache-2.0
#include "platform/render/interface_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellumo::platform {
namespace {}  // namespace

// Cuts an ImGui draw list into hashed triangles, runs and opaque covers, and compares two such
// shapes to find what must be redrawn. HashOf gives one value for a whole list; Of stores the
// value it is handed, then walks the commands once, copying triangles out with TriAt. ShareAnEdge
// decides where a run ends, while consecutive solid triangles are followed as a fan that may
// become a cover. ChangedAreas compares the fingerprints and goes back through runOfTri to the
// bounds of the runs. CoverRows later turns a cover's corners into the pixel rows to fill.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the data need not be aligned for a
        // 64-bit read.
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    // The bytes left over go in one at a time: 20 bytes make two words and four single steps. Data
    // fed in pieces therefore hashes as the whole does only if each piece but the last is a
    // multiple of 8 bytes.
    for (; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

namespace {

bool SamePos(const ImVec2& a, const ImVec2& b) {
    return a.x == b.x && a.y == b.y;
}
bool SameUv(const ImVec2& a, const ImVec2& b) {
    return a.x == b.x && a.y == b.y;
}

// The clip holds left, top, right and bottom, not a size. A triangle from x 10 to 20 under a clip
// from 0 to 15 gives x 9, width 6. One clipped away entirely gives the zero box, which Union
// ignores and Overlap rejects.
SDL_FRect BoundsOf(const InterfaceShape::Tri& t) {
    float x0 = t.v[0].pos.x, y0 = t.v[0].pos.y, x1 = x0, y1 = y0;
    for (const ImDrawVert& v : t.v) {
        x0 = std::min(x0, v.pos.x), y0 = std::min(y0, v.pos.y);
        x1 = std::max(x1, v.pos.x), y1 = std::max(y1, v.pos.y);
    }
    // A pixel past each side: edges round outwards.
    x0 = std::max(x0 - 1, t.clip.x), y0 = std::max(y0 - 1, t.clip.y);
    x1 = std::min(x1 + 1, t.clip.z), y1 = std::min(y1 + 1, t.clip.w);
    return x1 > x0 && y1 > y0 ? SDL_FRect{x0, y0, x1 - x0, y1 - y0} : SDL_FRect{0, 0, 0, 0};
}

constexpr float kCoverMin = 32;

// One opaque colour at every corner, from the white pixel: SDL paints such a
// triangle's inside with that colour whatever lies below.
bool Solid(const InterfaceShape::Tri& t, ImVec2 white, ImTextureID atlas) {
    // A null texture counts as the atlas, because the renderer draws such commands with the font
    // texture.
    if (t.texture != atlas && t.texture != nullptr) return false;
    for (const ImDrawVert& v : t.v)
        if (v.col != t.v[0].col || !SameUv(v.uv, white)) return false;
    return ((t.v[0].col >> IM_COL32_A_SHIFT) & 0xFF) == 0xFF;
}

// The sign tells on which side of the line from a to b the point p lies, and zero means on it:
// (0,0), (10,0), (5,5) gives 50.
float Cross(const ImVec2& a, const ImVec2& b, const ImVec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Corners in a straight line turn by zero and are allowed. The final test asks for at least one
// real turn and none the other way, so a shape with no area fails.
bool Convex(const std::vector<ImVec2>& c) {
    const size_t n = c.size();
    bool left = false, right = false;
    for (size_t i = 0; i < n; ++i) {
        const float z = Cross(c[i], c[(i + 1) % n], c[(i + 2) % n]);
        left = left || z > 0;
        right = right || z < 0;
    }
    return left != right;
}

}  // namespace

bool InterfaceShape::Cover::Holds(const SDL_FRect& r, float margin) const {
    const float x0 = r.x - margin, y0 = r.y - margin;
    const float x1 = r.x + r.w + margin, y1 = r.y + r.h + margin;
    // The clip is cut to whole pixels when drawn.
    if (x0 < clip.x + 1 || y0 < clip.y + 1 || x1 > clip.z - 1 || y1 > clip.w - 1) return false;
    // A cheap rejection before the edge tests below.
    if (x0 < bounds.x || y0 < bounds.y || x1 > bounds.x + bounds.w || y1 > bounds.y + bounds.h)
        return false;
    const ImVec2 box[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const size_t n = corners.size();
    float turn = 0;
    // The first turn that is not zero tells which way round the corners go; straight or repeated
    // corners at the start are passed over. Multiplying by it below makes the test work for either
    // direction.
    for (size_t i = 0; i < n && turn == 0; ++i)
        turn = Cross(corners[i], corners[(i + 1) % n], corners[(i + 2) % n]);
    // The shape is convex, so if the box's four corners are inside every edge, the whole box is. A
    // corner exactly on an edge counts as inside.
    for (size_t i = 0; i < n; ++i)
        for (const ImVec2& p : box)
            if (Cross(corners[i], corners[(i + 1) % n], p) * turn < 0) return false;
    return true;
}

void CoverRows(const std::vector<ImVec2>& corners, std::vector<ImVec2>& scratch,
               std::vector<SDL_Rect>& rows) {
    rows.clear();
    if (corners.size() < 3) return;
    // SDL cuts a triangle's corners to whole pixels, then paints the pixels
    // whose centres lie inside.
    std::vector<ImVec2>& c = scratch;
    c.clear();
    for (const ImVec2& p : corners) c.emplace_back(std::trunc(p.x), std::trunc(p.y));
    float top = c[0].y, bottom = c[0].y;
    for (const ImVec2& p : c) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    const int y0 = static_cast<int>(top), y1 = static_cast<int>(bottom);
    // The bottom is excluded: the last row's centre lies half a pixel above it. A square from
    // (0,0) to (10,10) ends up as the single rectangle {0, 0, 10, 10}.
    for (int y = y0; y < y1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        float left = 1e9f, right = -1e9f;
        for (size_t i = 0; i < c.size(); ++i) {
            const ImVec2& a = c[i];
            const ImVec2& b = c[(i + 1) % c.size()];
            // Corners are whole and row centres end in a half, so no corner sits on a row. Level
            // edges are skipped here, which keeps the division below from dividing by zero.
            if ((a.y <= yc) == (b.y <= yc)) continue;
            const float x = a.x + (b.x - a.x) * (yc - a.y) / (b.y - a.y);
            left = std::min(left, x), right = std::max(right, x);
        }
        // The first pixel whose centre is at or right of the left edge: 2.3 gives 2. The same
        // rounding makes the right end exclusive: 7.5 gives 7, leaving out the pixel whose centre
        // is on the edge.
        const int x0 = static_cast<int>(std::ceil(left - 0.5f));
        const int x1 = static_cast<int>(std::ceil(right - 0.5f));
        if (x1 <= x0) continue;
        if (!rows.empty() && rows.back().x == x0 && rows.back().w == x1 - x0 &&
            rows.back().y + rows.back().h == y)
            ++rows.back().h;
        else
            rows.push_back({x0, y, x1 - x0, 1});
    }
}

// An empty box adds nothing, so {0, 0, 0, 0} can start a running union without stretching it to
// the screen's corner.
SDL_FRect Union(const SDL_FRect& a, const SDL_FRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes that merely touch do not overlap: one ending at x 10 and one starting there are apart.
bool Overlap(const SDL_FRect& a, const SDL_FRect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

// Compares positions, not indices, texture coordinates or colours, so separate vertices at the
// same place count as shared.
bool ShareAnEdge(const InterfaceShape::Tri& a, const InterfaceShape::Tri& b) {
    int shared = 0;
    for (const ImDrawVert& u : a.v)
        for (const ImDrawVert& w : b.v)
            if (SamePos(u.pos, w.pos)) {
                ++shared;
                break;
            }
    return shared >= 2;
}

// The commands go in field by field, as hashing the structs whole would bring in padding. A
// texture counts by its id alone, not by its pixels.
uint64_t InterfaceShape::HashOf(const ImDrawList& list) {
    uint64_t h = kHashStart;
    h = HashBytes(h, list.VtxBuffer.Data, list.VtxBuffer.Size * sizeof(ImDrawVert));
    h = HashBytes(h, list.IdxBuffer.Data, list.IdxBuffer.Size * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        h = HashBytes(h, &cmd.ClipRect, sizeof(cmd.ClipRect));
        h = HashBytes(h, &cmd.TextureId, sizeof(cmd.TextureId));
        h = HashBytes(h, &cmd.VtxOffset, sizeof(cmd.VtxOffset));
        h = HashBytes(h, &cmd.IdxOffset, sizeof(cmd.IdxOffset));
        h = HashBytes(h, &cmd.ElemCount, sizeof(cmd.ElemCount));
    }
    return h;
}

// `idxOffset` counts from the start of the list's index buffer, while the indices found there
// count from the command's VtxOffset.
InterfaceShape::Tri InterfaceShape::TriAt(const ImDrawList& list, const ImDrawCmd& cmd,
                                          unsigned idxOffset) {
    Tri t;
    for (int k = 0; k < 3; ++k)
        t.v[k] = list.VtxBuffer.Data[cmd.VtxOffset + list.IdxBuffer.Data[idxOffset + k]];
    t.clip = cmd.ClipRect;
    t.texture = cmd.TextureId;
    return t;
}

InterfaceShape InterfaceShape::Of(const ImDrawList& list, uint64_t hash, ImVec2 white,
                                  ImTextureID atlas) {
    InterfaceShape s;
    s.hash = hash;
    Tri last;
    // The fan being followed: triangles (first, previous last, next), as a
    // convex fill is cut.
    Cover fan;
    // Clearing the corners marks that no fan is being followed, so calling this twice in a row
    // does no harm.
    auto endFan = [&s, &fan] {
        if (fan.corners.size() >= 3 && Convex(fan.corners)) {
            float x0 = fan.corners[0].x, y0 = fan.corners[0].y, x1 = x0, y1 = y0;
            for (const ImVec2& p : fan.corners) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            fan.bounds = {x0, y0, x1 - x0, y1 - y0};
            // What the world draws is a tile or larger: smaller fills hide
            // nothing worth asking about.
            if (fan.bounds.w >= kCoverMin && fan.bounds.h >= kCoverMin) s.covers.push_back(fan);
        }
        fan.corners.clear();
    };
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = list.CmdBuffer[c];
        if (cmd.UserCallback) continue;
        for (unsigned e = 0; e + 3 <= cmd.ElemCount; e += 3) {
            const Tri t = TriAt(list, cmd, cmd.IdxOffset + e);
            const int i = static_cast<int>(s.prints.size());
            const SDL_FRect b = BoundsOf(t);
            // The first triangle of a command opens a run, so a run stays within one command and
            // one clip; `last` is not read before it is set.
            if (e == 0 || !ShareAnEdge(last, t))
                s.runs.push_back({c, cmd.IdxOffset + e, i, 0, {0, 0, 0, 0}, false});
            Run& run = s.runs.back();
            ++run.triCount;
            run.samples =
                run.samples || !SameUv(t.v[0].uv, t.v[1].uv) || !SameUv(t.v[0].uv, t.v[2].uv);
            run.bounds = Union(run.bounds, b);
            s.area = Union(s.area, b);
            s.prints.push_back(HashBytes(kHashStart, &t, sizeof t));
            s.runOfTri.push_back(static_cast<int>(s.runs.size()) - 1);
            const int r = static_cast<int>(s.runs.size()) - 1;
            if (!Solid(t, white, atlas)) {
                endFan();
            } else if (!fan.corners.empty() && fan.run == r && t.v[0].col == fan.colour &&
                       SamePos(t.v[0].pos, fan.corners.front()) &&
                       SamePos(t.v[1].pos, fan.corners.back())) {
                // After (A, B, C), the triangle (A, C, D) extends the corners to A, B, C, D: two
                // triangles, four corners.
                fan.corners.push_back(t.v[2].pos);
            } else {
                endFan();
                fan = {
                    r,           i, t.v[0].col, {t.v[0].pos, t.v[1].pos, t.v[2].pos}, cmd.ClipRect,
                    {0, 0, 0, 0}};
            }
            last = t;
        }
        endFan();
    }
    endFan();
    return s;
}

size_t FirstDifference(const InterfaceShape& before, const InterfaceShape& now) {
    const auto& was = before.prints;
    const auto& is = now.prints;
    size_t head = 0;
    while (head < was.size() && head < is.size() && was[head] == is[head]) ++head;
    return head;
}

std::vector<SDL_FRect> ChangedAreas(const InterfaceShape& before, const InterfaceShape& now) {
    const auto& was = before.prints;
    const auto& is = now.prints;
    const size_t nb = was.size(), nn = is.size();
    const size_t head = FirstDifference(before, now);
    // Bounded by what the head left over, so no triangle is matched from both ends. With prints a,
    // a before and a, a, a now, the head takes two and the tail none, leaving one added triangle.
    size_t tail = 0;
    while (tail < nb - head && tail < nn - head && was[nb - 1 - tail] == is[nn - 1 - tail]) ++tail;
    std::vector<SDL_FRect> out;
    // The runs of each side that hold a changed triangle, in one box per
    // stretch of changed triangles, so that a changed label at one end and a
    // changed colour at the other make two boxes, not one.
    auto add = [&out](const InterfaceShape& s, size_t from, size_t to) {
        int lastRun = -1;
        SDL_FRect box{0, 0, 0, 0};
        for (size_t i = from; i < to; ++i) {
            const int r = s.runOfTri[i];
            if (r == lastRun) continue;
            box = Union(box, s.runs[r].bounds);
            lastRun = r;
        }
        if (box.w > 0) out.push_back(box);
    };
    // With ten triangles of which 2 and 7 changed, the head is 2 and the tail 2, and the stretches
    // 2 to 3 and 7 to 8 are boxed separately for each side.
    if (nb - head - tail == nn - head - tail) {
        // The same count: compare one by one.
        size_t i = head;
        const size_t end = nb - tail;
        while (i < end) {
            if (was[i] == is[i]) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && was[j] != is[j]) ++j;
            add(before, i, j);
            add(now, i, j);
            i = j;
        }
    } else {
        // With different counts the positions no longer pair up, so the whole middle of each side
        // counts as changed. Either middle may be empty, which adds no box.
        add(before, head, nb - tail);
        add(now, head, nn - tail);
    }
    return out;
}

}  // namespace pellumo::platform
