// SPDX-License-Identifier: Apache-2.0
// How the account screens look: the card of the interface scenes, a label
// over each input, the warning line, and buttons as wide as the card.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "accounts/ui_account_manager.h"
#include "engine/engine.h"
#include "ui/localization.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo::accounts {
namespace {

// ImGui edits the string in place, growing it as the player types.
int GrowString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        s->resize(static_cast<size_t>(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

// True while the input holds the keyboard.
bool Input(TextInput& input, const Localizer& language) {
    ImGui::TextUnformatted(language.Localize(input.label).c_str());
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (input.password) flags |= ImGuiInputTextFlags_Password;
    const std::string id = "##" + input.name;
    ImGui::InputText(id.c_str(), input.text.data(), input.text.capacity() + 1, flags, GrowString,
                     &input.text);
    return ImGui::IsItemActive();
}

void SexDropdown(AccountScreen& screen, const Localizer& language) {
    const std::string items[] = {language.Localize("Sex"), language.Localize("Female"),
                                 language.Localize("Male")};
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    const int shown = std::clamp(screen.Sex, 0, 2);
    if (ImGui::BeginCombo("##sex", items[shown].c_str())) {
        for (int i = 0; i < 3; ++i)
            if (ImGui::Selectable(items[i].c_str(), i == shown)) screen.Sex = i;
        ImGui::EndCombo();
    }
}

// The part of the last item inside its window's clipping and the screen:
// what a finger can touch.
std::optional<engine::Rect> VisiblePartOfItem() {
    const ImVec2 item0 = ImGui::GetItemRectMin(), item1 = ImGui::GetItemRectMax();
    const ImVec2 clip0 = ImGui::GetWindowDrawList()->GetClipRectMin();
    const ImVec2 clip1 = ImGui::GetWindowDrawList()->GetClipRectMax();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const float x0 = std::max({item0.x, clip0.x, 0.f}), y0 = std::max({item0.y, clip0.y, 0.f});
    const float x1 = std::min({item1.x, clip1.x, screen.x});
    const float y1 = std::min({item1.y, clip1.y, screen.y});
    if (x1 <= x0 || y1 <= y0 || !ImGui::IsItemVisible()) return std::nullopt;
    return engine::Rect{x0, y0, x1 - x0, y1 - y0};
}

const char* TitleKey(UiAccountManager::Canvas c) {
    using C = UiAccountManager::Canvas;
    switch (c) {
        case C::kLogin:
            return "Login";
        case C::kRegister:
            return "Register";
        case C::kForget:
            return "Forgot password?";
        case C::kReset:
            return "Reset password";
        case C::kActive:
            return "Activate";
        case C::kDelete:
            return "Delete account";
        case C::kDetails:
            return "Account details";
    }
    return "";
}

// Labelled values of the stored account, the labels in a column of their
// own so the values line up; a long address wraps within its column.
void DetailsTable(const std::vector<std::pair<const char*, std::string>>& rows,
                  const Localizer& language) {
    if (!ImGui::BeginTable("##stored", 2, ImGuiTableFlags_None)) return;
    ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
    for (const auto& [label, value] : rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kFeltDark);
        ImGui::TextUnformatted(language.Localize(label).c_str());
        ImGui::PopStyleColor();
        ImGui::TableSetColumnIndex(1);
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(value.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndTable();
}

// The stored account on the login screen while one is signed in.
void DetailsDisplay(const StoredDetails& d, const Localizer& language) {
    DetailsTable({{"User name", d.username},
                  {"Email", d.email},
                  {"ID", d.id},
                  {"First name", d.firstName},
                  {"Last name", d.lastname},
                  {"Age", d.age},
                  {"Country", d.country}},
                 language);
    ui::SceneRule();
}

}  // namespace

void UiAccountManager::OnGui() {
    const std::vector<Button> buttons = Buttons();
    drawnButtons_.clear();
    // The card is the tallest of the interface scenes: it keeps clear of the
    // banner and scrolls its inputs within the room below it.
    const float top = hooks_.bannerBottom ? hooks_.bannerBottom() : 0;
    ui::BeginSceneFrame("##loginscene", language_.Localize(TitleKey(enabled_)), top);
    const float s = ui::SceneScale();
    // Tighter than the other scenes: the registration's seven inputs must
    // fit a phone held upright.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10 * s, 7 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12 * s, 9 * s));
    // The inputs scroll when the card would be taller than the screen (a
    // laptop's wide, low window). A child window needs its height given, and
    // the inputs' height is known only from the last frame, so the child is
    // there only when it must be: a card that fits lays out in one frame.
    const float room = top > 0 ? ImGui::GetIO().DisplaySize.y - top - 2 * ui::SceneMargin()
                               : ImGui::GetIO().DisplaySize.y * 0.9f;
    const float maxFields = std::max(120 * s, room - restHeight_);
    const bool scrolls = fieldsHeight_ > maxFields + 1;
    const float fieldsTop = ImGui::GetCursorPosY();
    if (scrolls) {
        ImGui::BeginChild("##fields", ImVec2(0, maxFields));
        // A finger drags the list where no input holds it.
        if (ImGui::IsWindowHovered() && ImGui::IsMouseDragging(0) && !ImGui::IsAnyItemActive())
            ImGui::SetScrollY(ImGui::GetScrollY() - ImGui::GetIO().MouseDelta.y);
    }
    AccountScreen& screen = EnabledScreen();
    // Names and places may be typed, or come from the server, in any script.
    for (const TextInput& input : screen.inputs)
        if (!input.password) E().AddInterfaceGlyphs(input.text);
    E().AddInterfaceGlyphs(screen.WarningMsg.text);
    if (enabled_ == Canvas::kLogin && SignedIn()) {
        const StoredDetails d = sampleGetInformatio();
        for (const std::string* t : {&d.username, &d.email, &d.firstName, &d.lastname, &d.country})
            E().AddInterfaceGlyphs(*t);
        DetailsDisplay(d, language_);
    }
    if (enabled_ == Canvas::kDetails) DetailsTable({{"ID", DetailsCanvas.userID}}, language_);
    focusedInput_.clear();
    for (TextInput& input : screen.inputs) {
        if (Input(input, language_)) {
            focusedInput_ = input.name;
            E().textInputArea = VisiblePartOfItem();
        }
        // The dropdown sits after the age, as on the form it mirrors.
        if (screen.hasSex && input.name == "Age") SexDropdown(screen, language_);
    }
    if (scrolls) {
        fieldsHeight_ = ImGui::GetCursorPosY();
        ImGui::EndChild();
    } else {
        fieldsHeight_ = ImGui::GetCursorPosY() - fieldsTop;
    }
    const float fieldsShown = scrolls ? maxFields : fieldsHeight_;
    // The warning line stays in sight below the inputs, however they scroll.
    if (!screen.WarningMsg.text.empty()) {
        // Pure green does not read on ivory; the darker felt carries it.
        const auto c = screen.WarningMsg.Colour();
        const ImVec4 colour = screen.WarningMsg.tone == WarningLine::Tone::kGreen
                                  ? ui::palette::kFelt
                                  : ImVec4(c[0] * 0.8f, c[1], c[2], c[3]);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(screen.WarningMsg.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::PopStyleVar(2);
    ImGui::Spacing();
    const Button* pressed = nullptr;
    const float w = ImGui::GetContentRegionAvail().x;
    // Two buttons share a row where both labels fit half the card; a button
    // left alone takes the whole row. The way out has its own.
    std::vector<const Button*> actions;
    for (const Button& b : buttons)
        if (!b.back) actions.push_back(&b);
    const float half = (w - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    auto fitsHalf = [&](const Button* b) {
        return ImGui::CalcTextSize(language_.Localize(b->label).c_str()).x +
                   ImGui::GetStyle().FramePadding.x * 2 <=
               half;
    };
    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
    for (size_t i = 0; i < actions.size(); ++i) {
        const bool pair =
            i + 1 < actions.size() && fitsHalf(actions[i]) && fitsHalf(actions[i + 1]);
        for (size_t k = i; k <= (pair ? i + 1 : i); ++k) {
            if (k > i) ImGui::SameLine();
            const std::string id = language_.Localize(actions[k]->label) + "##" + actions[k]->name;
            if (ImGui::Button(id.c_str(), ImVec2(pair ? half : w, 0))) pressed = actions[k];
            NoteDrawn(actions[k]->name);
        }
        if (pair) ++i;
    }
    ImGui::PopStyleColor();
    for (const Button& b : buttons) {
        if (!b.back) continue;
        if (ui::SceneBackButton(language_.Localize(b.label))) pressed = &b;
        NoteDrawn(b.name);
    }
    // From the content, not the window: ImGui clamps an auto-sized window
    // to the screen, which would hide the overflow it is meant to measure.
    restHeight_ = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y - fieldsShown;
    card_ = {ImGui::GetWindowPos().x, ImGui::GetWindowPos().y, ImGui::GetWindowWidth(),
             ImGui::GetWindowHeight()};
    ui::EndSceneFrame();
    if (!pressed) return;
    ++pointerPresses_;
    pressed->action();
}

void UiAccountManager::ReleaseKeyboard() {
    E().MakeInterfaceCurrent();
    ImGui::ClearActiveID();
    focusedInput_.clear();
}

void UiAccountManager::NoteDrawn(const std::string& name) {
    if (auto r = VisiblePartOfItem()) drawnButtons_.push_back({name, *r});
}

}  // namespace pellumo::accounts
