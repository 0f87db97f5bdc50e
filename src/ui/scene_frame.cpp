// SPDX-License-Identifier: Apache-2.0
#include "ui/scene_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/engine.h"
#include "ui/style.h"

namespace pellumo::ui {
namespace {

constexpr int kVars = 8;
constexpr int kColours = 14;

}  // namespace

// The interface's display is the screen the engine set for this frame.
float SceneScale() {
    const ImGuiIO& io = ImGui::GetIO();
    const auto* camera = static_cast<const engine::Camera*>(io.UserData);
    return InterfaceScale(io.DisplaySize.x, io.DisplaySize.y, camera ? camera->dpi : 0);
}

float InterfaceScaleOf(const engine::Camera& camera) {
    return InterfaceScale(static_cast<float>(camera.screenWidth),
                          static_cast<float>(camera.screenHeight), camera.dpi);
}

float SceneMargin() {
    return 8 * SceneScale();
}

void BeginSceneFrame(const char* id, const std::string& title, float keepBelow, float width) {
    const float s = SceneScale();
    const float w = ImGui::GetIO().DisplaySize.x, h = ImGui::GetIO().DisplaySize.y;
    // The game stays drawn below; a dark veil over it (EndSceneFrame) and the card on top.
    const float cw = std::min(w - 32 * s, width > 0 ? width : 580 * s);
    // A little above the middle; a card too tall for that moves down, by
    // its height of the last frame (ImGui sizes the window from it anyway),
    // as far as the screen's foot allows, and never over the line.
    float centreY = h * 0.45f;
    if (keepBelow > 0) {
        if (const ImGuiWindow* last = ImGui::FindWindowByName(id)) {
            const float half = last->Size.y * 0.5f, m = SceneMargin();
            centreY = std::min(std::max(centreY, keepBelow + m + half), h - m - half);
            centreY = std::max(centreY, keepBelow + m + half);
        }
    }
    ImGui::SetNextWindowPos(ImVec2(w * 0.5f, centreY), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(cw, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(30 * s, 26 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 24 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, std::max(1.f, 3 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 16 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14 * s, 12 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12 * s, 18 * s));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::kIvory);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::kGold);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kInk);
    ImGui::PushStyleColor(ImGuiCol_Button, palette::kFelt);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, palette::kFeltLight);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, palette::kFeltDark);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kIvoryDeep);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, palette::kIvoryDeep);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, palette::kIvoryDeep);
    ImGui::PushStyleColor(ImGuiCol_Separator, palette::kGold);
    // A dropdown's list opens as a card of its own: opaque ivory, the
    // pointed entry on the deeper ivory and the chosen one on gold.
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 12 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, std::max(1.f, 2 * s));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::kIvory);
    ImGui::PushStyleColor(ImGuiCol_Header, palette::kGold);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, palette::kIvoryDeep);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, palette::kGold);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
    // The title on a band of felt across the top of the card.
    const ImVec2 size = ImGui::CalcTextSize(title.c_str());
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float band = size.y + 20 * s;
    const float cardX = ImGui::GetWindowPos().x;
    ImGui::GetWindowDrawList()->AddRectFilled(
        ImVec2(cardX + 3 * s, ImGui::GetWindowPos().y + 3 * s),
        ImVec2(cardX + cw - 3 * s, p.y + band - 6 * s), ToU32(palette::kFelt), 22 * s,
        ImDrawFlags_RoundCornersTop);
    ImGui::SetCursorScreenPos(ImVec2(cardX + (cw - size.x) * 0.5f, p.y - 6 * s));
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kIvory);
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + band));
}

bool SceneBackButton(const std::string& label, bool spaced) {
    if (spaced) ImGui::Spacing();
    // The way out is the quieter ivory button, in the felt's dark green:
    // set apart from the green actions without shouting.
    ImGui::PushStyleColor(ImGuiCol_Button, palette::kIvoryDeep);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Lighter(palette::kIvoryDeep, 0.3f));
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kFeltDark);
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0));
    ImGui::PopStyleColor(3);
    return pressed;
}

void SceneRule() {
    const float s = SceneScale();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 2 * s), ImVec2(p.x + w, p.y + 2 * s),
                                        ToU32(palette::kGold), std::max(1.f, 2 * s));
    ImGui::Dummy(ImVec2(w, 4 * s));
}

void EndSceneFrame() {
    // The veil only where the card's opaque ground does not hide it: in
    // software, blending the whole screen was a good part of a frame. A card
    // not drawn this frame (its first, while ImGui sizes it) hides nothing.
    const ImGuiWindow* card = ImGui::GetCurrentWindow();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImDrawList* below = ImGui::GetBackgroundDrawList();
    const ImU32 dim = ToU32(palette::kDim);
    const float r = card->WindowRounding + card->WindowBorderSize;
    // Whole pixels, so that the parts meet without a seam.
    const ImVec2 a = ImFloor(ImVec2(card->Pos.x + r, card->Pos.y + r));
    const ImVec2 b =
        ImFloor(ImVec2(card->Pos.x + card->Size.x - r, card->Pos.y + card->Size.y - r));
    if (card->Hidden || card->HiddenFramesCannotSkipItems > 0 ||
        card->HiddenFramesCanSkipItems > 0 || b.x <= a.x || b.y <= a.y) {
        below->AddRectFilled(ImVec2(0, 0), screen, dim);
    } else {
        below->AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, a.y), dim);
        below->AddRectFilled(ImVec2(0, b.y), screen, dim);
        below->AddRectFilled(ImVec2(0, a.y), ImVec2(a.x, b.y), dim);
        below->AddRectFilled(ImVec2(b.x, a.y), ImVec2(screen.x, b.y), dim);
    }
    ImGui::End();
    ImGui::PopStyleColor(kColours);
    ImGui::PopStyleVar(kVars);
}

}  // namespace pellumo::ui
