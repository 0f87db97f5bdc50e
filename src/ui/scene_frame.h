// SPDX-License-Identifier: Apache-2.0
// The frame shared by the interface scenes loaded over the game: the felt
// over the whole screen, an ivory card with the scene's title, and the red
// Back button at its foot.
#pragma once

#include <string>

namespace pellumo::engine {
struct Camera;
}

namespace pellumo::ui {

// Opens the scene's window; every Begin has its End, whatever it returns.
// A card taller than the usual place allows keeps below `keepBelow` (screen
// pixels: the banner's foot, say) rather than rising over it. `width`, when
// given, is the card's width instead of the usual (never wider than the screen allows).
void BeginSceneFrame(const char* id, const std::string& title, float keepBelow = 0,
                     float width = 0);
// The margin the card keeps from the screen's edges and from `keepBelow`.
float SceneMargin();
// The Back button across the card (or what is left of its row, after a
// button beside it: `spaced` false); true when it was pressed.
bool SceneBackButton(const std::string& label, bool spaced = true);
void EndSceneFrame();
// A gold rule across the whole card (ImGui's separator stops at the
// widest item of an auto-sized window).
void SceneRule();
// The interface's scale on the screen now (InterfaceScale).
float SceneScale();
// The same for the camera's screen, outside the interface's frame too.
float InterfaceScaleOf(const engine::Camera& camera);

}  // namespace pellumo::ui
