#include "ui/main_camera_controller.h"

#include <imgui.h>

#include <algorithm>

#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "ui/localization.h"

namespace pellumo {
namespace {

engine::Engine& E() {
    return *engine::Engine::instance;
}

void Click() {
    if (Qipan::instance) Qipan::instance->PlaySound("click2.wav");
}

ImVec4 ToImGui(const engine::Color& c) {
    return {c.r, c.g, c.b, c.a};
}

}  // namespace

MainCameraController* MainCameraController::instance = nullptr;

MainCameraController::MainCameraController() {
    keepAcrossScenes = true;
    instance = this;
    iTotalNumOfDialogShowing = 0;
}

MainCameraController::~MainCameraController() {
    if (instance == this) instance = nullptr;
}

void MainCameraController::Start() {
    iTotalNumOfDialogShowing = 0;
    arrayMessage.clear();
}

void MainCameraController::ShowDialog(const std::string& strTitle, const std::string& strMessage,
                                      const std::string& strCancel,
                                      const std::vector<structDialogMessage>& arrayMessages) {
    auto d = std::make_unique<DialogController>();
    d->id = nextId_++;
    d->txtDialogTitle = strTitle.empty() ? std::string() : Localize(strTitle);
    d->txtDialogMessage = strMessage;
    d->txtButtonCancel = Localize(strCancel);
    const size_t n = std::min<size_t>(arrayMessages.size(), DialogController::iButtonNum);
    d->arrayDialogMessages.assign(arrayMessages.begin(), arrayMessages.begin() + n);
    for (const auto& m : d->arrayDialogMessages)
        d->textsDialog.push_back(Localize(m.strButton) +
                                 (m.strButtonSub.empty() ? "" : Localize(m.strButtonSub)));
    ++iTotalNumOfDialogShowing;
    dialogs_.push_back(std::move(d));
    E().KeepAnimating();
}

void MainCameraController::_ShowMessage(const std::string& strMsg) {
    ShowDialog("", strMsg, "OK");
}

void MainCameraController::ShowInstantMessage(const std::string& strMsg) {
    requested_.push_back(strMsg);
    engine::Log("instant message: " + strMsg);
    if (bDisplayingMessage) {
        arrayMessage.push_back(strMsg);
        return;
    }
    bDisplayingMessage = true;
    strDisplayingMessage = strMsg;
    fDisplayingTime = 0;
}

void MainCameraController::AskToExitGame() {
    ShowDialog("Do you want to exit game?", "", "Cancel",
               {structDialogMessage("Yes", "", true, iVanta_AskExitGame)});
}

void MainCameraController::ExitGameAndroid() {
    if (onExitGame) onExitGame();
    E().Quit();
}

void MainCameraController::onDialogButtons(DialogController& d, int iType) {
    if (d.bNeedDestroy) return;
    if (iType == iVanta_AskExitGame)
        ExitGameAndroid();
    else if (iType != iVanta_Cancel && onDialogCommand)
        onDialogCommand(iType);
    Click();
    d.bNeedShowEffect = false;
    d.bNeedDestroy = true;
    --iTotalNumOfDialogShowing;
}

bool MainCameraController::PressDialogButton(int dialogId, int k) {
    for (auto& d : dialogs_) {
        if (d->id != dialogId || d->bNeedDestroy) continue;
        if (k == 0) {
            onDialogButtons(*d, iVanta_Cancel);
            return true;
        }
        if (k < 1 || k > static_cast<int>(d->arrayDialogMessages.size())) return false;
        const auto& m = d->arrayDialogMessages[k - 1];
        if (!m.bEnabled) return false;
        onDialogButtons(*d, m.iMessageIndex);
        return true;
    }
    return false;
}

std::vector<const DialogController*> MainCameraController::OpenDialogs() const {
    std::vector<const DialogController*> out;
    for (const auto& d : dialogs_)
        if (!d->bNeedDestroy) out.push_back(d.get());
    return out;
}

void MainCameraController::Update(float dt) {
    const bool back = E().input.backPressed;
    // A press of the back key cancels every open dialog, or, with none open,
    // asks to exit; never both in one frame.
    bool cancelled = false;
    for (size_t i = 0; i < dialogs_.size(); ++i) {
        DialogController& d = *dialogs_[i];
        if (d.bNeedShowEffect) {
            d.fScaler += dt * d.fSpeed;
            if (d.fScaler > 1) {
                d.fScaler = 1;
                d.bNeedShowEffect = false;
            }
        } else if (d.bNeedDestroy) {
            d.fScaler -= dt * d.fSpeed;
        }
        if (back && !d.bNeedDestroy) {
            onDialogButtons(d, iVanta_Cancel);
            cancelled = true;
        }
    }
    std::erase_if(dialogs_, [](const auto& d) { return d->bNeedDestroy && d->fScaler < 0.5f; });
    if (back && !cancelled && iTotalNumOfDialogShowing <= 0) AskToExitGame();
    if (!dialogs_.empty()) E().KeepAnimating();

    if (!back && bDisplayingMessage) {
        fDisplayingTime += dt;
        float t = fDisplayingTime, off = 0;
        if (t < fDisp_TIME_first)
            off = t * fDISP_HEIGHT / fDisp_TIME_first - fDISP_HEIGHT;
        else if (t > fDISP_TIME - fDisp_TIME_first)
            off = (fDISP_TIME - t) * fDISP_HEIGHT / fDisp_TIME_first - fDISP_HEIGHT;
        float top = 0;
        if (Qipan::instance) top = Qipan::instance->GetBannerHeight() / E().camera.UnitsPerPixel();
        const auto& c = E().camera;
        if (c.safeArea.h < c.screenHeight) top += c.screenHeight - c.safeArea.h;
        fDisplayTop = off + top;
        if (fDisplayingTime >= fDISP_TIME) {
            bDisplayingMessage = false;
            if (!arrayMessage.empty()) {
                strDisplayingMessage = arrayMessage.front();
                arrayMessage.pop_front();
                bDisplayingMessage = true;
                fDisplayingTime = 0;
            }
        }
        E().KeepAnimating();
    }
}

void MainCameraController::OnGui() {
    if (bDisplayingMessage) DrawMessage();
    // By index: a pressed button's action may open a further dialog.
    for (size_t i = 0; i < dialogs_.size(); ++i) DrawDialog(*dialogs_[i]);
}

void MainCameraController::DrawMessage() {
    const auto& c = E().camera;
    ImGui::SetNextWindowPos(ImVec2(0, fDisplayTop));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(c.screenWidth), fDISP_HEIGHT));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 1, 1, 0.8f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.1f, 0.1f, 0.1f, 1));
    ImGui::Begin("##instant", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImVec2 size = ImGui::CalcTextSize(strDisplayingMessage.c_str(), nullptr, false,
                                      static_cast<float>(c.screenWidth) - 20);
    ImGui::SetCursorPos(ImVec2(std::max(10.f, (c.screenWidth - size.x) * 0.5f),
                               std::max(4.f, (fDISP_HEIGHT - size.y) * 0.5f)));
    ImGui::PushTextWrapPos(static_cast<float>(c.screenWidth) - 10);
    ImGui::TextUnformatted(strDisplayingMessage.c_str());
    ImGui::PopTextWrapPos();
    ImGui::End();
    ImGui::PopStyleColor(2);
}

void MainCameraController::DrawDialog(DialogController& d) {
    const auto& c = E().camera;
    const float w = c.screenWidth * 0.8f;
    const float scale = std::clamp(d.fScaler, 0.05f, 1.f);
    ImGui::SetNextWindowPos(ImVec2(c.screenWidth * 0.5f, c.screenHeight * 0.45f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(w * scale, 0));
    ImGui::SetNextWindowFocus();
    std::string name = "##dialog" + std::to_string(d.id);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
    ImGui::SetWindowFontScale(scale);
    ImGui::PushTextWrapPos(0);
    if (!d.txtDialogTitle.empty()) ImGui::TextUnformatted(d.txtDialogTitle.c_str());
    if (!d.txtDialogMessage.empty()) ImGui::TextUnformatted(d.txtDialogMessage.c_str());
    if (!d.txtDialogTitle.empty() || !d.txtDialogMessage.empty()) ImGui::Spacing();
    ImGui::PopTextWrapPos();
    const float bw = ImGui::GetContentRegionAvail().x;
    int pressed = -1;
    for (size_t k = 0; k < d.arrayDialogMessages.size(); ++k) {
        const auto& m = d.arrayDialogMessages[k];
        ImGui::PushID(static_cast<int>(k));
        ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(m.bEnabled ? App::colorButtonEnabled
                                                                : App::colorButtonDisabled));
        ImGui::BeginDisabled(!m.bEnabled || d.bNeedDestroy);
        if (ImGui::Button(d.textsDialog[k].c_str(), ImVec2(bw, 0)))
            pressed = static_cast<int>(k) + 1;
        ImGui::EndDisabled();
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
    ImGui::BeginDisabled(d.bNeedDestroy);
    if (ImGui::Button(d.txtButtonCancel.c_str(), ImVec2(bw, 0))) pressed = 0;
    ImGui::EndDisabled();
    ImGui::End();
    if (pressed >= 0) PressDialogButton(d.id, pressed);
}

}  // namespace pellumo
