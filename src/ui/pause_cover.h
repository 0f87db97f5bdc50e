// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace pellumo::ui {

// What covers the board of a paused game: an opaque cloth over everything
// above the toolbar, so no tile can be seen, with the word, a line and the
// button that resumes. Drawn behind every window, so the toolbar and any
// dialog stay above it. True when the button was pressed this frame.
struct PauseCoverTexts {
    std::string title, message, resume;
};
bool DrawPauseCover(float coveredHeightPixels, const PauseCoverTexts& texts);

}  // namespace pellumo::ui
