// SPDX-License-Identifier: Apache-2.0
// A small antialiased painter for the tile pictures.
//
// Everything is drawn as signed-distance shapes on a supersampled float canvas
// and averaged down at the end, so curved edges stay smooth at any tile size and
// the output is bit-for-bit the same on every run (no GPU, no threads).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pellumo::tiles {

struct Vec {
    float x = 0;
    float y = 0;
};

inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
inline float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec a) {
    return std::sqrt(dot(a, a));
}
inline Vec rotate(Vec v, float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Straight (not premultiplied) colour, components 0..1.
struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

constexpr Rgba rgb(uint32_t hex, float alpha = 1.0f) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255.0f,
            static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f,
            alpha};
}

inline Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

struct Box {
    float x0, y0, x1, y1;
};

// Signed distances, negative inside, in sprite pixels.
inline float sdCircle(Vec p, Vec c, float r) {
    return length(p - c) - r;
}

inline float sdSegment(Vec p, Vec a, Vec b, float r) {
    const Vec pa = p - a;
    const Vec ba = b - a;
    const float den = dot(ba, ba);
    const float h = den > 0 ? std::clamp(dot(pa, ba) / den, 0.0f, 1.0f) : 0.0f;
    return length(pa - ba * h) - r;
}

inline float sdRoundBox(Vec p, Box b, float radius) {
    const Vec c{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f};
    const Vec half{(b.x1 - b.x0) * 0.5f - radius, (b.y1 - b.y0) * 0.5f - radius};
    const Vec q{std::abs(p.x - c.x) - half.x, std::abs(p.y - c.y) - half.y};
    const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Close enough to the true distance for edge smoothing; exact on circles.
inline float sdEllipse(Vec p, Vec c, float rx, float ry, float angle = 0) {
    const Vec q = rotate(p - c, -angle);
    const float k0 = length({q.x / rx, q.y / ry});
    const float k1 = length({q.x / (rx * rx), q.y / (ry * ry)});
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

float sdPolygon(Vec p, const std::vector<Vec>& pts);

inline Box circleBox(Vec c, float r) {
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}
inline Box segmentBox(Vec a, Vec b, float r) {
    return {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
            std::max(a.y, b.y) + r};
}
Box polygonBox(const std::vector<Vec>& pts);

// An alpha mask at canvas resolution (used for glyphs).
struct Mask {
    int w = 0;
    int h = 0;
    std::vector<float> a;
    float at(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
};

class Canvas {
  public:
    Canvas(int w, int h, int supersample);

    int width() const { return w_; }
    int height() const { return h_; }
    int supersample() const { return ss_; }

    // Paints colour(p) wherever dist(p) < 0, within box (sprite pixels).
    template <class Dist, class Colour>
    void paint(Box box, Dist dist, Colour colour) {
        const int x0 = std::max(0, static_cast<int>(std::floor(box.x0 * ss_)) - 2);
        const int y0 = std::max(0, static_cast<int>(std::floor(box.y0 * ss_)) - 2);
        const int x1 = std::min(hw_, static_cast<int>(std::ceil(box.x1 * ss_)) + 2);
        const int y1 = std::min(hh_, static_cast<int>(std::ceil(box.y1 * ss_)) + 2);
        const float inv = 1.0f / static_cast<float>(ss_);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Vec p{(static_cast<float>(x) + 0.5f) * inv,
                            (static_cast<float>(y) + 0.5f) * inv};
                const float cover =
                    std::clamp(0.5f - dist(p) * static_cast<float>(ss_), 0.0f, 1.0f);
                if (cover <= 0) continue;
                blend(x, y, colour(p), cover);
            }
        }
    }
    template <class Dist>
    void fill(Box box, Dist dist, Rgba colour) {
        paint(box, dist, [colour](Vec) { return colour; });
    }

    void circle(Vec c, float r, Rgba colour);
    void ring(Vec c, float r, float width, Rgba colour);
    void segment(Vec a, Vec b, float r, Rgba colour);
    void polyline(const std::vector<Vec>& pts, float r, Rgba colour);
    void roundBox(Box b, float radius, Rgba colour);
    void roundFrame(Box b, float radius, float width, Rgba colour);
    void ellipse(Vec c, float rx, float ry, float angle, Rgba colour);
    void polygon(const std::vector<Vec>& pts, Rgba colour);

    // Places a mask with its top-left corner at canvas pixel (cx, cy).
    void mask(const Mask& m, int cx, int cy, Rgba colour);

    // Averages the supersampled canvas down to straight-alpha RGBA8.
    std::vector<uint8_t> resolve() const;
    // The supersampled pixels themselves, premultiplied RGBA, for pictures
    // drawn at other sizes than the sprite's (the icons).
    const std::vector<float>& detail() const { return px_; }
    int detailWidth() const { return hw_; }
    int detailHeight() const { return hh_; }

  private:
    void blend(int x, int y, Rgba c, float cover);

    int w_, h_, ss_, hw_, hh_;
    std::vector<float> px_;  // premultiplied RGBA
};

// Points along a quadratic Bézier, for strokes such as leaves and stems.
std::vector<Vec> quadratic(Vec a, Vec control, Vec b, int steps);

}  // namespace pellumo::tiles
