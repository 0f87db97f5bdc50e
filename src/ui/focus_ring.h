// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/math.h"

namespace pellumo::ui {

// The keyboard's ring around a cell of the board, centred on `centre`
// (screen pixels), over the board and under every window.
void DrawFocusRing(engine::Vec2 centre, float width, float height);

// Whether a text field holds the keyboard: its letters are not shortcuts.
bool InterfaceIsTyping();

}  // namespace pellumo::ui
