// SPDX-License-Identifier: Apache-2.0
// The interface's colours: every text reads against what it is drawn on
// (WCAG AA, 4.5:1 for text), and a dropdown opened on a card is opaque.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "online/score_cell.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo {
namespace {

using namespace ui::palette;

// Measures contrast on the colours themselves, with no picture drawn. Linear undoes the sRGB curve
// of one channel, Luminance weighs the three results, and Contrast compares two luminances. One
// test applies this to a fixed list of pairs, the other to the style found inside an open scene
// frame.
double Linear(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const ImVec4& c) {
    return 0.2126 * Linear(c.x) + 0.7152 * Linear(c.y) + 0.0722 * Linear(c.z);
}
// The lighter colour goes on top whatever the argument order, so the result is at least 1: white
// and black give 1.05 / 0.05 = 21. Alpha is ignored, so a translucent background needs its own
// check.
double Contrast(const ImVec4& a, const ImVec4& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
ImVec4 Of(const online::CellColour& c) {
    return {c.r, c.g, c.b, c.a};
}

constexpr double kTextContrast = 4.5;

TEST(Look, EveryTextReadsOnWhatItIsDrawnOn) {
    struct Pair {
        const char* where;
        ImVec4 text, background;
    };
    const ImVec4 warningRed{0.8f, 0, 0, 1};
    const Pair pairs[] = {
        {"card text", kInk, kIvory},
        {"input field and dropdown", kInk, kIvoryDeep},
        {"pointed dropdown entry", kInk, kIvoryDeep},
        {"chosen dropdown entry", kInk, kGold},
        {"green button and card title", kIvory, kFelt},
        {"pressed green button", kIvory, kFeltDark},
        {"hovered green button", kIvory, kFeltLight},
        {"Back button", kFeltDark, kIvoryDeep},
        {"hovered Back button", kFeltDark, ui::Lighter(kIvoryDeep, 0.3f)},
        {"score table", Of(online::kCellWhite), kFeltDark},
        {"player's own row", Of(online::kCellOwn), kFeltDark},
        {"player's own row, shaded line", Of(online::kCellOwn), ui::Lighter(kFeltDark, 0.06f)},
        {"notice strip", kFeltDark, kIvory},
        {"warning line", warningRed, kIvory},
        {"confirmation line", kFelt, kIvory},
        {"toolbar label", kIvory, kFeltDark},
    };
    for (const Pair& p : pairs) EXPECT_GE(Contrast(p.text, p.background), kTextContrast) << p.where;
}

TEST(Look, ADropdownOnACardIsOpaqueAndReadable) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(540, 960);
    // There is no renderer here to build the font atlas, and ImGui needs it built before NewFrame.
    io.Fonts->Build();
    ImGui::NewFrame();
    ui::BeginSceneFrame("##look", "Title");
    // The colours are read between BeginSceneFrame and EndSceneFrame, while the frame's own style
    // is in force.
    const ImVec4 popup = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    EXPECT_EQ(popup.w, 1.f);
    const ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    EXPECT_GE(Contrast(text, popup), kTextContrast);
    for (const ImGuiCol entry : {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}) {
        const ImVec4 c = ImGui::GetStyleColorVec4(entry);
        EXPECT_EQ(c.w, 1.f) << entry;
        EXPECT_GE(Contrast(text, c), kTextContrast) << entry;
    }
    ui::EndSceneFrame();
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace pellumo
