// SPDX-License-Identifier: Apache-2.0
#include "ui/dialog_look.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "board/app.h"
#include "ui/style.h"

namespace pellumo::ui {
namespace {

// Draws dialog parts with ImGui afresh each frame, from the arguments alone. Buttons are placed
// between BeginScreenVeil and EndScreenVeil, in the veil's window; PanelButton both takes the
// input and paints the face. Wrapped text goes from WrapLines through LinesHeight, for its room,
// to DrawCentredLines, and the last two must agree on the line pitch.
ImVec4 ToImGui(const engine::Color& c) {
    return {c.r, c.g, c.b, c.a};
}

}  // namespace

void BeginScreenVeil(const std::string& name, float dim) {
    using palette::kDim;
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(screen);
    // Without padding, border or rounding the fill reaches every edge and corner of the screen.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(kDim.x, kDim.y, kDim.z, kDim.w * dim));
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Begin has already used these values, so popping them here keeps them off whatever is drawn
    // inside. The count must match the three pushes above.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    // Newer veils over older ones, and all over the rest of the interface.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

// The wrapping request has to come before End, while the veil is still the current window.
void EndScreenVeil() {
    // Past the last button the keys come back to the first.
    ImGui::NavMoveRequestTryWrapping(ImGui::GetCurrentWindow(), ImGuiNavMoveFlags_LoopY);
    ImGui::End();
}

void DrawPanel(ImDrawList* dl, ImVec2 p0, ImVec2 p1, float s, float band) {
    using namespace palette;
    const float rounding = 26 * s, shadow = 10 * s;
    // The shadow is drawn first, narrower than the panel and shifted down, so it shows only below
    // the face.
    dl->AddRectFilled(ImVec2(p0.x + 4 * s, p0.y + shadow), ImVec2(p1.x - 4 * s, p1.y + shadow),
                      ToU32(ImVec4(0, 0, 0, 0.35f)), rounding);
    dl->AddRectFilled(p0, p1, ToU32(kIvory), rounding);
    if (band > 0) {
        dl->AddRectFilled(p0, ImVec2(p1.x, p0.y + band), ToU32(kFeltDark), rounding,
                          ImDrawFlags_RoundCornersTop);
        // The gold line takes the lowest 4 * s of the band itself: with s = 1 and a band of 90 it
        // runs from 86 to 90.
        dl->AddRectFilled(ImVec2(p0.x, p0.y + band - 4 * s), ImVec2(p1.x, p0.y + band),
                          ToU32(kGold));
    }
    dl->AddRect(p0, p1, ToU32(kGold), rounding, 0, std::max(1.f, 3 * s));
}

// Call it directly after the item, since it takes the last item's ID. Acting only while the window
// appears leaves later arrow moves alone.
void FocusItemOnAppearing() {
    if (ImGui::IsWindowAppearing())
        ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
}

bool PanelButton(int id, ImVec2 at, ImVec2 size, float s, const PanelButtonLook& look) {
    using namespace palette;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    ImGui::SetCursorScreenPos(at);
    // Every button uses the label "##b", so `id` must be unique within the window.
    ImGui::PushID(id);
    // A frozen button takes no press but keeps its enabled colours, because the painting below
    // looks at `enabled` alone.
    ImGui::BeginDisabled(!look.enabled || look.frozen);
    const bool clicked = ImGui::InvisibleButton("##b", size);
    const bool held = ImGui::IsItemActive() && look.enabled;
    const bool hovered = ImGui::IsItemHovered() && look.enabled;
    // The keyboard's place among the buttons (an invisible button draws
    // none of its own).
    const bool keyFocus = ImGui::IsItemFocused() && !GImGui->NavDisableHighlight;
    ImGui::EndDisabled();
    ImGui::PopID();
    const bool primary = look.primary, enabled = look.enabled;
    ImVec4 face = primary ? kFelt : kIvoryDeep;
    if (!enabled)
        face = kDisabledFill;
    else if (held)
        face = primary ? kFeltDark : kGold;
    else if (hovered)
        face = primary ? kFeltLight : Lighter(kIvoryDeep, 0.4f);
    // Only the top edge sinks; the bottom stays, so the centred label moves down by half as much,
    // 1.5 * s.
    const float sink = held ? 3 * s : 0;
    const ImVec2 a(at.x, at.y + sink), b(at.x + size.x, at.y + size.y);
    if (!held)
        dl->AddRectFilled(ImVec2(a.x, a.y + 4 * s), ImVec2(b.x, b.y + 4 * s),
                          ToU32(primary && enabled ? kFeltDark : ImVec4(0, 0, 0, 0.12f)), 16 * s);
    dl->AddRectFilled(a, b, ToU32(face), 16 * s);
    if (primary && enabled)
        dl->AddRect(a, b, ToU32(ImVec4(kGold.x, kGold.y, kGold.z, 0.55f)), 16 * s, 0,
                    std::max(1.f, 2 * s));
    const ImVec4 text =
        primary ? (enabled ? ToImGui(App::colorButtonEnabled) : ToImGui(App::colorButtonDisabled))
                : kFeltDark;
    const std::string& main = look.label;
    // The tail is cut off by length, not by comparison, so `sub` must really end the label: "Undo
    // (5)" with "(5)" leaves "Undo ". The min keeps a longer `sub` from wrapping the subtraction
    // round.
    const std::string mainPart =
        main.substr(0, main.size() - std::min(main.size(), look.sub.size()));
    float fontSize = 33 * s;
    // A label wider than the button gets a smaller face, never cut.
    for (;;) {
        // Each pass takes 8% off, 33 to 30.4 to 27.9 at s = 1. The floor of 12 ends the loop even
        // for a label that never fits.
        const float wAll = font->CalcTextSizeA(fontSize, FLT_MAX, 0, main.c_str()).x;
        if (wAll <= size.x - 24 * s || fontSize < 12) break;
        fontSize *= 0.92f;
    }
    const float wMain = font->CalcTextSizeA(fontSize, FLT_MAX, 0, mainPart.c_str()).x;
    const float wSub = font->CalcTextSizeA(fontSize, FLT_MAX, 0, look.sub.c_str()).x;
    const float x = a.x + (size.x - wMain - wSub) * 0.5f;
    const float ty = a.y + (b.y - a.y - fontSize) * 0.5f;
    dl->AddText(font, fontSize, ImVec2(x, ty), ToU32(text), mainPart.c_str());
    if (!look.sub.empty()) {
        const ImVec4 subColour = enabled ? Lighter(kGold, 0.35f) : text;
        dl->AddText(font, fontSize, ImVec2(x + wMain, ty), ToU32(subColour), look.sub.c_str());
    }
    // The dark ring goes first and the gold one over its inner part: with t = 4 they cover 4 to 12
    // and 2 to 6 pixels outside the face.
    if (keyFocus) {
        const float t = std::max(2.f, 4 * s);
        dl->AddRect(ImVec2(a.x - 2 * t, a.y - 2 * t), ImVec2(b.x + 2 * t, b.y + 2 * t),
                    ToU32(kFeltDark), 16 * s + 2 * t, 0, 2 * t);
        dl->AddRect(ImVec2(a.x - t, a.y - t), ImVec2(b.x + t, b.y + t),
                    ToU32(ImVec4(1.f, 0.84f, 0.f, 1.f)), 16 * s + t, 0, t);
    }
    return clicked;
}

void DrawBusyRing(ImDrawList* dl, ImVec2 centre, float s, double time) {
    dl->AddCircleFilled(centre, 46 * s, ToU32(ImVec4(0, 0, 0, 0.45f)), 32);
    // Six radians a second make a turn in about 1.05 seconds; the arc of 4.2 radians spans about
    // 240 degrees.
    const float a0 = static_cast<float>(time) * 6.f;
    dl->PathArcTo(centre, 30 * s, a0, a0 + 4.2f, 32);
    dl->PathStroke(ToU32(palette::kGold), 0, 7 * s);
}

std::vector<std::string> WrapLines(ImFont* font, float size, const std::string& text, float width) {
    std::vector<std::string> lines;
    // The wrap function takes a scale relative to the font's own size, not pixels.
    const float scale = size / font->FontSize;
    const char* s = text.c_str();
    const char* end = s + text.size();
    while (s < end) {
        const char* nl = std::find(s, end, '\n');
        // A newline met at the start of a line stands for an empty line: "a\n\nb" gives "a", ""
        // and "b", while a single newline at the very end adds none.
        if (nl == s) {
            lines.emplace_back();
            ++s;
            continue;
        }
        const char* brk = font->CalcWordWrapPositionA(scale, s, nl, width);
        // At least one byte is taken each time, or a width too small for anything would loop
        // forever.
        if (brk <= s) brk = s + 1;
        std::string line(s, brk);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
        s = brk;
        while (s < nl && *s == ' ') ++s;
        // The newline that ended this line is skipped here; otherwise the next pass would count it
        // as an empty line.
        if (s == nl && nl < end) ++s;
    }
    return lines;
}

float LinesHeight(const std::vector<std::string>& lines, float size) {
    // The gap after the last line is left out: three lines at size 20 take 3 * 24 - 4 = 68.
    return lines.empty() ? 0 : lines.size() * size * 1.2f - size * 0.2f;
}

void DrawCentredLines(ImDrawList* dl, ImFont* font, float size,
                      const std::vector<std::string>& lines, float left, float width, float top,
                      ImU32 colour) {
    float y = top;
    for (const auto& line : lines) {
        const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0, line.c_str());
        dl->AddText(font, size, ImVec2(left + (width - ts.x) * 0.5f, y), colour, line.c_str());
        // This step must stay equal to the pitch in LinesHeight, or the text outgrows the room
        // measured for it.
        y += size * 1.2f;
    }
}

}  // namespace pellumo::ui
