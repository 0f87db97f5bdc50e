// SPDX-License-Identifier: Apache-2.0
// The look of the dialogs, shared with the other screens drawn over the game
// in their style: a veil over the whole screen, the ivory panel with its
// felt title band and gold rim, the buttons, and text broken into lines.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

namespace pellumo::ui {

// One window as large as the screen: its background dims what is behind and
// takes the touches that would reach it, and it is drawn in front of every
// other window without taking the focus (and a press under way) from anyone.
// `dim` from 0 to 1 fades the veil in. Every Begin has its End.
void BeginScreenVeil(const std::string& name, float dim);
void EndScreenVeil();

// The panel from `p0` to `p1` at scale `s`: its shadow, the ivory face, a
// title band `band` high across the top (none when 0) and the gold rim.
void DrawPanel(ImDrawList* dl, ImVec2 p0, ImVec2 p1, float s, float band);

// The item just drawn holds the keyboard's focus when its window appears:
// the answer Return gives before any arrow is pressed.
void FocusItemOnAppearing();

// One button of a panel at `at`, `size` large, scale `s`: a rounded face that
// darkens under the finger and sinks a little while pressed; the label in two
// parts, `sub` (its tail) lighter. A primary button is felt, the others
// ivory. True when it was clicked.
struct PanelButtonLook {
    std::string label;  // the whole label, `sub` included
    std::string sub;
    bool enabled = true;
    bool primary = true;
    bool frozen = false;  // drawn but not pressable (a dialog on its way out)
};
bool PanelButton(int id, ImVec2 at, ImVec2 size, float s, const PanelButtonLook& look);

// The busy ring: a gold arc turning on a dark disc, at `time` seconds.
void DrawBusyRing(ImDrawList* dl, ImVec2 centre, float s, double time);

// `text` broken into lines no wider than `width` at `size` pixels: at the
// line breaks it has, then between words, and inside runs without blanks
// (Chinese) wherever the width runs out.
std::vector<std::string> WrapLines(ImFont* font, float size, const std::string& text, float width);
float LinesHeight(const std::vector<std::string>& lines, float size);
void DrawCentredLines(ImDrawList* dl, ImFont* font, float size,
                      const std::vector<std::string>& lines, float left, float width, float top,
                      ImU32 colour);

}  // namespace pellumo::ui
