// SPDX-License-Identifier: Apache-2.0
#include "engine/camera.h"

namespace pellumo::engine {

// Converts between pixels and world units by measuring from the screen centre and flipping y: with
// the default camera, pixel (270, 0) becomes world (0, 10).
Vec3 Camera::ScreenToWorld(float px, float py, float z) const {
    float u = UnitsPerPixel();
    return {(px - screenWidth * 0.5f) * u, (screenHeight * 0.5f - py) * u, z};
}

Vec2 Camera::WorldToScreen(const Vec3& w) const {
    float u = UnitsPerPixel();
    return {w.x / u + screenWidth * 0.5f, screenHeight * 0.5f - w.y / u};
}

}  // namespace pellumo::engine
