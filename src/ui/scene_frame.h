// The frame shared by the interface scenes loaded over the game: the felt
// over the whole screen, an ivory card with the scene's title, and the red
// Back button at its foot.
#pragma once

#include <string>

namespace pellumo::ui {

// Opens the scene's window; every Begin has its End, whatever it returns.
void BeginSceneFrame(const char* id, const std::string& title);
// The Back button across the card; true when it was pressed.
bool SceneBackButton(const std::string& label);
void EndSceneFrame();
// A gold rule across the whole card (ImGui's separator stops at the
// widest item of an auto-sized window).
void SceneRule();
// The reference-canvas scale of the screen now.
float SceneScale();

}  // namespace pellumo::ui
