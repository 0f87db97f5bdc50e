// SPDX-License-Identifier: Apache-2.0
#include "ui/style.h"

#include <algorithm>
#include <cmath>

namespace pellumo::ui {

float ReferenceCanvasScale(float screenWidth, float screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 1.f;
    // Halfway between the two ratios in logarithmic space, but never far
    // above the smaller one: a wide, low window has the height of a small
    // phone, and what is laid out for it must fit that height.
    const float w = screenWidth / kReferenceWidth, h = screenHeight / kReferenceHeight;
    return std::min(std::sqrt(w * h), 1.5f * std::min(w, h));
}

float InterfaceScale(float screenWidth, float screenHeight, float dpi) {
    const float fit = ReferenceCanvasScale(screenWidth, screenHeight);
    return dpi > 0 ? std::min(fit, dpi / 160.f) : fit;
}

ImU32 ToU32(const ImVec4& c) {
    return ImGui::ColorConvertFloat4ToU32(c);
}

ImVec4 Lighter(const ImVec4& c, float amount) {
    const float a = std::clamp(amount, 0.f, 1.f);
    return {c.x + (1 - c.x) * a, c.y + (1 - c.y) * a, c.z + (1 - c.z) * a, c.w};
}

}  // namespace pellumo::ui
