// SPDX-License-Identifier: Apache-2.0
#include "ui/focus_ring.h"

#include <imgui.h>

#include <algorithm>

namespace pellumo::ui {

void DrawFocusRing(engine::Vec2 c, float w, float h) {
    if (!ImGui::GetCurrentContext()) return;
    const float thick = std::max(3.f, w * 0.1f);
    // Dark outside, light inside: seen on the felt and on a tile alike.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 a(c.x - w / 2, c.y - h / 2), b(c.x + w / 2, c.y + h / 2);
    dl->AddRect(a, b, IM_COL32(0, 0, 0, 255), thick * 0.5f, 0, thick * 2.f);
    dl->AddRect(a, b, IM_COL32(255, 214, 0, 255), thick * 0.5f, 0, thick);
}

bool InterfaceIsTyping() {
    return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
}

}  // namespace pellumo::ui
