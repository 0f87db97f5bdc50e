// SPDX-License-Identifier: Apache-2.0
// The look of the interface drawn with Dear ImGui: colours taken from the
// green felt of the board and the ivory of the tiles, and the reference
// canvas that sizes every dialog the same on every screen.
#pragma once

#include <imgui.h>

namespace pellumo::ui {

// Interface sizes are written for a 640 x 1134 portrait phone and scaled to
// the screen, matching width and height half and half: a screen twice as
// wide but as high as the reference gets sqrt(2), so a tablet in landscape
// neither overflows nor shrinks its buttons to stamps.
inline constexpr float kReferenceWidth = 640.f;
inline constexpr float kReferenceHeight = 1134.f;
float ReferenceCanvasScale(float screenWidth, float screenHeight);
// The one scale of the interface drawn over the game (dialogs, strips,
// scenes, the toolbar's pictures and labels): the screen's density in
// pixels per 1/160 inch, as far as the reference canvas still fits the
// screen. A large window on a desktop display is not a large phone: its
// dialogs keep the size of the toolbar rather than fill the width.
float InterfaceScale(float screenWidth, float screenHeight, float dpi);

namespace palette {
inline const ImVec4 kFelt{0.106f, 0.353f, 0.243f, 1.f};       // the board's cloth
inline const ImVec4 kFeltDark{0.067f, 0.247f, 0.165f, 1.f};   // title bar, shadows
inline const ImVec4 kFeltLight{0.173f, 0.478f, 0.337f, 1.f};  // hovered buttons
inline const ImVec4 kIvory{0.980f, 0.961f, 0.894f, 1.f};      // the tiles' face
inline const ImVec4 kIvoryDeep{0.918f, 0.882f, 0.776f, 1.f};  // secondary buttons
inline const ImVec4 kGold{0.851f, 0.702f, 0.337f, 1.f};       // rims and accents
inline const ImVec4 kInk{0.133f, 0.161f, 0.145f, 1.f};        // text on ivory
inline const ImVec4 kDisabledFill{0.827f, 0.827f, 0.800f, 1.f};
inline const ImVec4 kDim{0.02f, 0.12f, 0.07f, 0.66f};  // over the board behind
}  // namespace palette

ImU32 ToU32(const ImVec4& c);
// `c` with its red, green and blue moved `amount` (0 to 1) towards white.
ImVec4 Lighter(const ImVec4& c, float amount);

}  // namespace pellumo::ui
