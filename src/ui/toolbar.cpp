#include "ui/toolbar.h"

#include <imgui.h>

#include <algorithm>

#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"

namespace pellumo {
namespace {
engine::Engine& E() {
    return *engine::Engine::instance;
}
}  // namespace

Toolbar* Toolbar::instance = nullptr;

Toolbar::Toolbar() {
    keepAcrossScenes = true;
    instance = this;
}

Toolbar::~Toolbar() {
    if (instance == this) instance = nullptr;
}

float Toolbar::HeightPixels() const {
    if (!Qipan::instance) return 90.f;
    return Qipan::instance->GetToolBarHeight() / E().camera.UnitsPerPixel();
}

bool Toolbar::Press(const std::string& name, std::string* why) {
    for (auto& b : buttons) {
        if (b.name != name) continue;
        if (!IsEnabled(b)) {
            if (why) *why = "button " + name + " is disabled";
            return false;
        }
        if (b.onClick) b.onClick();
        return true;
    }
    if (why) *why = "no button named " + name;
    return false;
}

void Toolbar::OnGui() {
    if (!shown) return;
    const auto& c = E().camera;
    const float h = HeightPixels();
    const float w = static_cast<float>(c.screenWidth);
    ImGui::SetNextWindowPos(ImVec2(0, c.screenHeight - h));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.12f, 0.2f, 0.16f, 0.95f));
    ImGui::Begin("##toolbar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav);
    ImGui::TextUnformatted(clockText.c_str());
    const int n = std::max<int>(1, static_cast<int>(buttons.size()));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float bw = (ImGui::GetContentRegionAvail().x - spacing * (n - 1)) / n;
    const float bh = std::max(ImGui::GetContentRegionAvail().y, 20.f);
    std::string clicked;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        const bool on = IsEnabled(b);
        if (i) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        const auto& col = on ? App::colorButtonEnabled : App::colorButtonDisabled;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(col.r, col.g, col.b, col.a));
        ImGui::BeginDisabled(!on);
        if (ImGui::Button(b.label.c_str(), ImVec2(bw, bh))) clicked = b.name;
        ImGui::EndDisabled();
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    if (!clicked.empty()) Press(clicked);
}

}  // namespace pellumo
