// SPDX-License-Identifier: Apache-2.0
#include "ui/pause_cover.h"

#include <imgui.h>

#include <algorithm>

#include "ui/style.h"

namespace pellumo::ui {

// Paints an opaque rectangle on ImGui's background draw list, from the top of the screen down to
// the covered height, and centres a card over it. The title, the wrapped message and the resume
// button stack in that card, and the button's press is the return value. Nothing is kept between
// frames, so the caller has to call it within each ImGui frame for which the cover should show.
bool DrawPauseCover(float coveredHeightPixels, const PauseCoverTexts& texts) {
    const ImGuiIO& io = ImGui::GetIO();
    const float w = io.DisplaySize.x;
    const float h = std::clamp(coveredHeightPixels, 0.f, io.DisplaySize.y);
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    back->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), ToU32(palette::kFeltDark));

    // The tighter of the two directions sets the scale: 1080 wide with 1500 covered gives min(2,
    // 2.5) = 2. The floor of 0.5 also keeps the sizes positive when the covered height is 0.
    const float s = std::max(0.5f, std::min(w / 540.f, h / 600.f));
    const float pw = std::min(w - 24.f, 460.f * s);
    ImGui::SetNextWindowPos(ImVec2(w * 0.5f, h * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(pw, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * s, 20 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, std::max(1.f, 3 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 14 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12 * s, 10 * s));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::kIvory);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::kGold);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kInk);
    ImGui::PushStyleColor(ImGuiCol_Button, palette::kFelt);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Lighter(palette::kFelt, 0.15f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, palette::kFeltDark);
    ImGui::Begin("##pausecover", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImFont* font = ImGui::GetFont();
    const float titleSize = ImGui::GetFontSize() * 1.6f;
    const ImVec2 titleExtent = font->CalcTextSizeA(titleSize, pw, 0, texts.title.c_str());
    const float inner = ImGui::GetContentRegionAvail().x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(font, titleSize,
                                        ImVec2(at.x + (inner - titleExtent.x) * 0.5f, at.y),
                                        ToU32(palette::kFelt), texts.title.c_str());
    // The title went straight to the draw list, which moves no cursor; this reserves its height so
    // that the message starts below it.
    ImGui::Dummy(ImVec2(inner, titleExtent.y));
    ImGui::PushTextWrapPos(0.f);
    ImGui::TextUnformatted(texts.message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PushStyleColor(ImGuiCol_Text, palette::kIvory);
    const bool pressed = ImGui::Button(texts.resume.c_str(), ImVec2(inner, 0));
    ImGui::PopStyleColor();
    ImGui::End();
    // Six colours and six style variables were pushed before Begin; the counts here must follow
    // any push added or removed there.
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(6);
    return pressed;
}

}  // namespace pellumo::ui
