// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/math.h"

namespace pellumo::engine {

// Orthographic camera centred on the world origin. Screen pixels run down
// from the top-left; world y runs up.
struct Camera {
    float orthographicSize = 10.f;  // half the visible height in world units
    int screenWidth = 540;
    int screenHeight = 960;
    float dpi = 160.f;
    Rect safeArea{0, 0, 540, 960};  // pixels

    float UnitsPerPixel() const { return 2.f * orthographicSize / static_cast<float>(screenHeight); }
    Vec3 ScreenToWorld(float px, float py, float z = 0.f) const;
    Vec2 WorldToScreen(const Vec3& w) const;
    void SetScreen(int width, int height, float dpiValue) {
        screenWidth = width;
        screenHeight = height;
        dpi = dpiValue;
        safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    }
};

}  // namespace pellumo::engine
