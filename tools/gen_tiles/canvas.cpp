// SPDX-License-Identifier: Apache-2.0
#include "canvas.hpp"

namespace pellumo::tiles {

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips at
// each edge that a horizontal ray from p crosses, so an odd count means inside and a negative
// result. Needs at least one vertex.
float sdPolygon(Vec p, const std::vector<Vec>& v) {
    const size_t n = v.size();
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec e = v[j] - v[i];
        const Vec w = p - v[i];
        const float den = dot(e, e);
        // A repeated vertex makes a zero-length edge; h = 0 then measures to that vertex instead
        // of dividing by zero.
        const float h = den > 0 ? std::clamp(dot(w, e) / den, 0.0f, 1.0f) : 0.0f;
        const Vec b = w - e * h;
        d = std::min(d, dot(b, b));
        const bool c1 = p.y >= v[i].y;
        const bool c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        // One end of the y range is inclusive and the other exclusive, so a vertex shared by two
        // edges is not counted twice. The two cases cover rising and falling edges, so either
        // winding works.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Box polygonBox(const std::vector<Vec>& pts) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Vec& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// px_ is sized from hw_ and hh_, so those members must be declared before it. Each sub-pixel holds
// four floats and starts fully transparent.
Canvas::Canvas(int w, int h, int supersample)
    : w_(w),
      h_(h),
      ss_(supersample),
      hw_(w * supersample),
      hh_(h * supersample),
      px_(static_cast<size_t>(hw_) * hh_ * 4, 0.0f) {}

// Source-over with premultiplied storage: white at half cover on an empty sub-pixel stores 0.5 in
// all four channels. Coordinates are sub-pixels and are not checked here, so callers must clip
// first.
void Canvas::blend(int x, int y, Rgba c, float cover) {
    float* d = &px_[(static_cast<size_t>(y) * hw_ + x) * 4];
    const float a = c.a * cover;
    d[0] = c.r * a + d[0] * (1 - a);
    d[1] = c.g * a + d[1] * (1 - a);
    d[2] = c.b * a + d[2] * (1 - a);
    d[3] = a + d[3] * (1 - a);
}

void Canvas::circle(Vec c, float r, Rgba colour) {
    fill(
        circleBox(c, r), [=](Vec p) { return sdCircle(p, c, r); }, colour);
}

// The stroke straddles r: radius 10 and width 4 paint from 8 to 12, hence the larger box.
void Canvas::ring(Vec c, float r, float width, Rgba colour) {
    const float half = width * 0.5f;
    fill(
        circleBox(c, r + half), [=](Vec p) { return std::abs(sdCircle(p, c, r)) - half; }, colour);
}

void Canvas::segment(Vec a, Vec b, float r, Rgba colour) {
    fill(
        segmentBox(a, b, r), [=](Vec p) { return sdSegment(p, a, b, r); }, colour);
}

void Canvas::polyline(const std::vector<Vec>& pts, float r, Rgba colour) {
    Box box = polygonBox(pts);
    box = {box.x0 - r, box.y0 - r, box.x1 + r, box.y1 + r};
    // One union shape, so the joints between pieces are not painted twice.
    fill(
        box,
        [&](Vec p) {
            // With fewer than two points this stays huge, which means far outside the shape.
            float d = 1e9f;
            for (size_t i = 1; i < pts.size(); ++i)
                d = std::min(d, sdSegment(p, pts[i - 1], pts[i], r));
            return d;
        },
        colour);
}

void Canvas::roundBox(Box b, float radius, Rgba colour) {
    fill(
        b, [=](Vec p) { return sdRoundBox(p, b, radius); }, colour);
}

void Canvas::roundFrame(Box b, float radius, float width, Rgba colour) {
    const float half = width * 0.5f;
    // The stroke's centre line is inset by half the width so its outer edge meets b. Radius 10 and
    // width 4 give a centre radius of 8 and an outer one of 10.
    const Box mid{b.x0 + half, b.y0 + half, b.x1 - half, b.y1 - half};
    fill(
        b,
        [=](Vec p) { return std::abs(sdRoundBox(p, mid, std::max(radius - half, 0.0f))) - half; },
        colour);
}

void Canvas::ellipse(Vec c, float rx, float ry, float angle, Rgba colour) {
    // The larger radius bounds the ellipse at any angle.
    const float r = std::max(rx, ry);
    fill(
        circleBox(c, r), [=](Vec p) { return sdEllipse(p, c, rx, ry, angle); }, colour);
}

void Canvas::polygon(const std::vector<Vec>& pts, Rgba colour) {
    fill(
        polygonBox(pts), [&](Vec p) { return sdPolygon(p, pts); }, colour);
}

// cx and cy place the mask's top-left corner, in sub-pixels; whatever falls off the canvas is
// skipped.
void Canvas::mask(const Mask& m, int cx, int cy, Rgba colour) {
    for (int y = 0; y < m.h; ++y) {
        const int ty = cy + y;
        if (ty < 0 || ty >= hh_) continue;
        for (int x = 0; x < m.w; ++x) {
            const int tx = cx + x;
            if (tx < 0 || tx >= hw_) continue;
            const float cover = m.at(x, y);
            if (cover > 0) blend(tx, ty, colour, cover);
        }
    }
}

std::vector<uint8_t> Canvas::resolve() const {
    std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
    const float n = static_cast<float>(ss_ * ss_);
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < ss_; ++sy) {
                for (int sx = 0; sx < ss_; ++sx) {
                    const float* s =
                        &px_[((static_cast<size_t>(y) * ss_ + sy) * hw_ + x * ss_ + sx) * 4];
                    for (int k = 0; k < 4; ++k) acc[k] += s[k];
                }
            }
            for (float& v : acc) v /= n;
            uint8_t* d = &out[(static_cast<size_t>(y) * w_ + x) * 4];
            const float a = acc[3];
            for (int k = 0; k < 3; ++k) {
                const float straight = a > 0 ? acc[k] / a : 0.0f;
                d[k] = static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
            }
            d[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

// Returns steps + 1 points with both ends included; steps must be above zero, as t divides by it.
// With two steps the middle point is a/4 + control/2 + b/4.
std::vector<Vec> quadratic(Vec a, Vec control, Vec b, int steps) {
    std::vector<Vec> pts;
    pts.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float u = 1 - t;
        pts.push_back(a * (u * u) + control * (2 * u * t) + b * (t * t));
    }
    return pts;
}

}  // namespace pellumo::tiles
