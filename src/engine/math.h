// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cmath>

namespace pellumo::engine {

// Plain value types for positions, colours and areas, with arithmetic that returns new values.
struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float f) const { return {x * f, y * f, z * f}; }
    bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    // Half-open: the left and top edges count, the right and bottom do not, so x 0 with w 10 holds
    // 0 but not 10.
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

}  // namespace pellumo::engine
