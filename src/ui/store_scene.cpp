// SPDX-License-Identifier: Apache-2.0
#include "ui/store_scene.h"

#include <imgui.h>

#include "engine/engine.h"
#include "ui/localization.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo {

// Draws the store in immediate mode: OnGui lays out three coins, the balance and a back button
// anew in each frame, asking `coins_` for the current figure. The button leads to OnClickBack,
// which asks the engine to unload the scene by name.
StoreSceneController::StoreSceneController(const Localizer& language, std::function<int()> coins)
    : language_(language), coins_(std::move(coins)) {}

StoreSceneController::~StoreSceneController() = default;

void StoreSceneController::OnClickBack() {
    E().UnloadScene("StoreScene");
}

void StoreSceneController::OnGui() {
    ui::BeginSceneFrame("##storescene", language_.Localize("Store"));
    const float s = ui::SceneScale();
    // A stack of coins above the balance.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const float r = 34 * s;
    for (int k = 0; k < 3; ++k) {
        const ImVec2 c(p.x + w * 0.5f + (k - 1) * r * 0.9f, p.y + r + (k == 1 ? 0 : 8 * s));
        dl->AddCircleFilled(c, r, ui::ToU32(ui::palette::kGold), 40);
        dl->AddCircle(c, r * 0.72f, ui::ToU32(ui::Lighter(ui::palette::kGold, 0.45f)), 40, 3 * s);
    }
    // Reserves the picture's room in the layout, since draw list shapes take none: the outer coins
    // reach down to 2 * r + 8 * s, which leaves 4 * s above the text.
    ImGui::Dummy(ImVec2(w, 2 * r + 12 * s));
    const std::string balance =
        Format(language_.Localize("You have total {0} coins."), coins_ ? coins_() : 0);
    const float tw = ImGui::CalcTextSize(balance.c_str()).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, (w - tw) * 0.5f));
    ImGui::TextUnformatted(balance.c_str());
    const bool back = ui::SceneBackButton(language_.Localize("Back"));
    ui::EndSceneFrame();
    // Leaves only once the frame is closed, so its begin and end stay paired.
    if (back) OnClickBack();
}

}  // namespace pellumo
