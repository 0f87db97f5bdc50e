// SPDX-License-Identifier: Apache-2.0
#include "ui/main_camera_controller.h"

#include <imgui.h>

#include <algorithm>

#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "ui/dialog_commands.h"
#include "ui/dialog_look.h"
#include "ui/guest_name.h"
#include "ui/localization.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo {
MainCameraController::MainCameraController(const Localizer& language, Qipan* board)
    : language_(language), board_(board) {
    keepAcrossScenes = true;
}

MainCameraController::~MainCameraController() {
    // A guest-name answer must not arrive at a shell that is gone.
    if (engine() && E().http) E().http->Cancel(this);
}

void MainCameraController::Click() {
    E().sounds().Play("click2.wav");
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
    // Tries 0, 1, 2 and so on until no dialog in the list holds the number; with 0 and 2 taken the
    // new one gets 1. Dialogs still zooming out count too, because their windows are still drawn
    // under that name.
    while (std::any_of(dialogs_.begin(), dialogs_.end(),
                       [&](const auto& other) { return other->slot == d->slot; }))
        ++d->slot;
    // An empty title skips the lookup, so ShowsTitle stays false whatever the localizer makes of
    // an empty key.
    d->txtDialogTitle = strTitle.empty() ? std::string() : language_.Localize(strTitle);
    d->txtDialogMessage = strMessage;
    d->txtButtonCancel = language_.Localize(strCancel);
    // Twelve records give ten buttons. The label lists below are built from this trimmed copy,
    // which keeps one index valid for the record, its label and its sub label.
    const size_t n = std::min<size_t>(arrayMessages.size(), DialogController::iButtonNum);
    d->arrayDialogMessages.assign(arrayMessages.begin(), arrayMessages.begin() + n);
    for (const auto& m : d->arrayDialogMessages) {
        std::string sub =
            m.strButtonSub.empty() ? std::string() : language_.Localize(m.strButtonSub);
        // The sub label is joined to the main one before it is moved into its own list; the other
        // way round the joined text would lose it.
        d->textsDialog.push_back(language_.Localize(m.strButton) + sub);
        d->textsDialogSub.push_back(std::move(sub));
    }
    ++iTotalNumOfDialogShowing;
    dialogs_.push_back(std::move(d));
    // Asks for the first frames; Update repeats the request for as long as a dialog is left in the
    // list.
    E().KeepAnimating();
}

void MainCameraController::_ShowMessage(const std::string& strMsg) {
    ShowDialog("", strMsg, "OK");
}

void MainCameraController::ShowInstantMessage(const std::string& strMsg) {
    requested_.push_back(strMsg);
    if (requested_.size() > kKeptRequests) requested_.pop_front();
    log().Info("instant message: " + strMsg);
    if (bDisplayingMessage) {
        arrayMessage.push_back(strMsg);
        return;
    }
    bDisplayingMessage = true;
    strDisplayingMessage = strMsg;
    fDisplayingTime = 0;
}

bool MainCameraController::CoversBoard() const {
    return !dialogs_.empty() || !overlays_.empty() || E().ActiveScene() != scene;
}

void MainCameraController::AskToExitGame() {
    // The question is passed as the title because ShowDialog localises titles but not messages.
    // "Yes" carries iVanta_AskExitGame, and the action behind it comes from the command registry.
    ShowDialog("Do you want to exit game?", "", "Cancel",
               {structDialogMessage("Yes", "", true, iVanta_AskExitGame)});
}

void MainCameraController::ExitGameAndroid() {
    if (onExitGame) onExitGame();
    E().Quit();
}

void MainCameraController::RunCommand(int iType) {
    const ui::DialogCommand* command = ui::DialogCommandFor(iType);
    // A code with no entry, or one that belongs to nobody, ends here without a trace. The log line
    // below is for a code that has an owner but whose action did not run.
    if (!command || command->owner == ui::CommandOwner::None) return;
    if (commands && commands->Run(iType)) return;
    log().Info(std::string("dialog command ") + std::string(command->name) +
               " has no action in this build");
}

void MainCameraController::onDialogButtons(DialogController& d, int iType) {
    // A dialog stays in the list while it zooms out. Without this test a second press would run
    // its command again and lower the open count twice.
    if (d.bNeedDestroy) return;
    // The command may open another dialog and make dialogs_ reallocate; `d` stays valid because
    // the vector holds pointers, not the dialogs themselves. This dialog still counts as open
    // while the command runs.
    RunCommand(iType);
    Click();
    // Update looks at the zoom-in flag first, so a dialog dismissed while still growing would go
    // on to full size before it began to shrink.
    d.bNeedShowEffect = false;
    d.bNeedDestroy = true;
    --iTotalNumOfDialogShowing;
}

bool MainCameraController::PressDialogButton(int dialogId, int k) {
    // Both dispatches below return at once, since the command may have added a dialog and left
    // this loop's iterators invalid.
    for (auto& d : dialogs_) {
        if (d->id != dialogId || d->bNeedDestroy) continue;
        if (k == 0) {
            onDialogButtons(*d, iVanta_Cancel);
            return true;
        }
        if (k < 1 || k > static_cast<int>(d->arrayDialogMessages.size())) return false;
        // Button numbers start at 1 and records at 0, so button 3 is record 2.
        const auto& m = d->arrayDialogMessages[k - 1];
        if (!m.bEnabled) return false;
        onDialogButtons(*d, m.iMessageIndex);
        return true;
    }
    return false;
}

void MainCameraController::OpenOverlay(const void* owner, std::function<void()> onBack) {
    // A second call for the same owner changes nothing: the first `onBack` stays and the count is
    // not raised again, which matches the single decrement in CloseOverlay.
    if (OverlayOpen(owner)) return;
    overlays_.emplace_back(owner, std::move(onBack));
    ++iTotalNumOfDialogShowing;
    E().KeepAnimating();
}

void MainCameraController::CloseOverlay(const void* owner) {
    const auto it = std::find_if(overlays_.begin(), overlays_.end(),
                                 [owner](const auto& o) { return o.first == owner; });
    if (it == overlays_.end()) return;
    // The entry may lie anywhere in the stack, and the others keep their order. `onBack` is not
    // called here; that is left to the back key in Update.
    overlays_.erase(it);
    --iTotalNumOfDialogShowing;
}

bool MainCameraController::OverlayOpen(const void* owner) const {
    return std::any_of(overlays_.begin(), overlays_.end(),
                       [owner](const auto& o) { return o.first == owner; });
}

// The pointers are borrowed from dialogs_ and go stale once Update erases the dialog, so they
// should not be kept across frames.
std::vector<const DialogController*> MainCameraController::OpenDialogs() const {
    std::vector<const DialogController*> out;
    for (const auto& d : dialogs_)
        if (!d->bNeedDestroy) out.push_back(d.get());
    return out;
}

void MainCameraController::ShowWelcomeMessage(const std::string& strUserName) {
    ShowInstantMessage(language_.Localize("Welcome back") + " " + strUserName);
}

void MainCameraController::ShowScoreSubmitted() {
    // A hook that was not set counts as "no", which names the score center as the destination.
    const bool googlePlay = isScoreSentToGooglePlay && isScoreSentToGooglePlay();
    std::string destination = language_.Localize("Brio Score Center");
    if (googlePlay) {
        destination = language_.Localize("Game Center");
        if (gameCenterWording) destination = gameCenterWording(destination);
    }
    ShowInstantMessage(language_.Localize("Leaderboard scores submitted") + " (" + destination +
                       ")");
}

void MainCameraController::ShowScoreCenterIsReady(bool bGooglePlay) {
    ShowInstantMessage(language_.Localize(bGooglePlay ? "Google Play" : "Brio Score Center") + " " +
                       language_.Localize("is ready"));
}

std::string MainCameraController::GetGuestUserName() {
    const std::string stored =
        E().preferences ? E().preferences->GetString(kPrefGuestUserName, "") : std::string();
    // A stored text that does not look like a guest name is treated like a missing one and leads
    // to a new request. The result is empty in that case, and onGuestNameStored tells when it is
    // worth asking again.
    if (ui::LooksLikeGuestName(stored)) return stored;
    CreateGuestUserName();
    return {};
}

void MainCameraController::CreateGuestUserName() {
    if (bCreatingGuestName || !(isInternetConnected && isInternetConnected())) return;
    if (!guestBackoff.MayAsk(E().Time())) return;
    bCreatingGuestName = true;
    ++guestRequestsSent;
    // An answer given at once, inside Request, means nothing went out.
    auto sending = std::make_shared<bool>(true);
    auto answered = [this, sending](const ui::GuestNameReply& reply) {
        bCreatingGuestName = false;
        if (!*sending) {
            if (reply.outcome == ui::GuestNameReply::Outcome::Name)
                guestBackoff.Succeeded();
            else
                guestBackoff.Failed(E().Time(), E().random);
        }
        switch (reply.outcome) {
            case ui::GuestNameReply::Outcome::NoAnswer:
                ShowInstantMessage(language_.Localize("Communication error"));
                break;
            case ui::GuestNameReply::Outcome::NotAName:
                break;  // a refusal is dropped silently
            case ui::GuestNameReply::Outcome::Name:
                if (E().preferences) E().preferences->SetString(kPrefGuestUserName, reply.name);
                if (onGuestNameStored) onGuestNameStored();
                break;
        }
    };
    if (!guestNames) {
        answered({});
        return;
    }
    guestNames->Request(
        {_Vanta_GetGuestUserURL, GetPlatformName(), securePassword, strAppNameNoBlank}, answered);
    *sending = false;
}

void MainCameraController::Update(float dt) {
    const bool back = E().input.backPressed;
    // A press of the back key cancels every open dialog, or, with none open,
    // closes the screen over the game, or asks to exit; one of these a frame.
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
    // Then the screen over the game, as the top of what is open.
    if (back && !cancelled && !overlays_.empty()) {
        auto top = overlays_.back();
        CloseOverlay(top.first);
        if (top.second) top.second();
        cancelled = true;
    }
    // Over a menu scene the key is that scene's Back button, as on a phone;
    // only the game itself asks whether to quit. A scene without a Back of
    // its own is simply left.
    if (back && !cancelled && iTotalNumOfDialogShowing <= 0 && !E().SendBackKey()) {
        if (E().ActiveScene() == scene)
            AskToExitGame();
        else
            E().UnloadScene(E().ActiveScene());
    }
    if (!dialogs_.empty()) E().KeepAnimating();

    // A strip never hides what the player needs: while a dialog, a screen
    // over the game or another scene is up it waits, its time not running,
    // and on the board it takes the band between the banner and the highest
    // live tile, over the banner too where that band is too thin.
    if (!back && bDisplayingMessage && !CoversBoard()) {
        fDisplayingTime += dt;
        const auto& c = E().camera;
        float top = 0, limit = static_cast<float>(c.screenHeight);
        if (c.safeArea.h < c.screenHeight) top += c.screenHeight - c.safeArea.h;
        const float screenTop = top;
        if (board_) {
            top += board_->GetBannerHeight() / c.UnitsPerPixel();
            limit = board_->LiveTilesTopOnScreen() - 2;
        }
        fDisplayShadow = 6 * ui::InterfaceScaleOf(c);
        limit -= fDisplayShadow;
        if (limit - top < kThinnestStrip) top = screenTop;
        fDisplayHeight = std::clamp(limit - top, kThinnestStrip, fDISP_HEIGHT);
        float t = fDisplayingTime, off = 0;
        if (t < fDisp_TIME_first)
            off = t * fDisplayHeight / fDisp_TIME_first - fDisplayHeight;
        else if (t > fDISP_TIME - fDisp_TIME_first)
            off = (fDISP_TIME - t) * fDisplayHeight / fDisp_TIME_first - fDisplayHeight;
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
    // By index: a pressed button's action may open a further dialog.
    for (size_t i = 0; i < dialogs_.size(); ++i) DrawDialog(*dialogs_[i]);
    // Over the board only: it waits while anything covers the board.
    if (bDisplayingMessage && !CoversBoard()) DrawMessage();
}

using ui::DrawCentredLines;
using ui::LinesHeight;
using ui::WrapLines;

void MainCameraController::DrawMessage() {
    const auto& c = E().camera;
    const float w = static_cast<float>(c.screenWidth);
    const float s = ui::InterfaceScaleOf(c);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float top = fDisplayTop, h = fDisplayHeight;
    // Ivory rather than the plain white of a system notice: it belongs to
    // the table, like the tiles.
    using ui::palette::kIvory;
    dl->AddRectFilled(ImVec2(0, top + h), ImVec2(w, top + h + fDisplayShadow),
                      ui::ToU32(ImVec4(0, 0, 0, 0.18f)));
    dl->AddRectFilled(ImVec2(0, top), ImVec2(w, top + h),
                      ui::ToU32(ImVec4(kIvory.x, kIvory.y, kIvory.z, 0.95f)));
    dl->AddRectFilled(ImVec2(0, top + h - 4 * s), ImVec2(w, top + h),
                      ui::ToU32(ui::palette::kGold));
    dl->AddRectFilled(ImVec2(0, top), ImVec2(10 * s, top + h), ui::ToU32(ui::palette::kFelt));
    float size = 32 * s;
    auto lines = WrapLines(font, size, strDisplayingMessage, w - 60 * s);
    // A long text gets a smaller face before it would leave the strip.
    while (LinesHeight(lines, size) > h - 12 && size > 14) {
        size *= 0.9f;
        lines = WrapLines(font, size, strDisplayingMessage, w - 60 * s);
    }
    const float textTop = top + (h - 4 * s - LinesHeight(lines, size)) * 0.5f;
    DrawCentredLines(dl, font, size, lines, 0, w, textTop, ui::ToU32(ui::palette::kFeltDark));
}

void MainCameraController::DrawDialog(DialogController& d) {
    const auto& c = E().camera;
    const float sw = static_cast<float>(c.screenWidth), sh = static_cast<float>(c.screenHeight);
    const float zoom = std::clamp(d.fScaler, 0.05f, 1.f);
    ImFont* font = ImGui::GetFont();
    using namespace ui::palette;

    // Measure first: the panel is as tall as what it holds, at scale `r`.
    const size_t n = d.arrayDialogMessages.size();
    struct Measure {
        float panelW, pad, innerW, titleSize, messageSize, titleBand, panelH;
        std::vector<std::string> titleLines, messageLines;
    };
    auto measure = [&](float r) {
        Measure m;
        m.panelW = std::min(560 * r, sw - 32 * r);
        m.pad = 30 * r;
        m.innerW = m.panelW - 2 * m.pad;
        m.titleSize = 36 * r;
        m.messageSize = 31 * r;
        m.titleLines = WrapLines(font, m.titleSize, d.txtDialogTitle, m.innerW);
        m.messageLines = WrapLines(font, m.messageSize, d.txtDialogMessage, m.innerW);
        m.titleBand = d.ShowsTitle() ? LinesHeight(m.titleLines, m.titleSize) + 44 * r : 0;
        m.panelH = m.titleBand + m.pad;
        if (d.ShowsMessage()) m.panelH += LinesHeight(m.messageLines, m.messageSize) + 8 * r;
        if (d.ShowsSpacer()) m.panelH += 30 * r;  // `txtBlank`
        m.panelH += n * (86 + 16) * r + (n > 0 ? 10 * r : 0) + 86 * r + m.pad;
        return m;
    };
    // A long menu in a low (landscape) window is made smaller until it fits
    // the height as well as the width.
    float ref = ui::InterfaceScaleOf(c);
    for (int k = 0; k < 4; ++k) {
        const float h = measure(ref).panelH;
        if (h <= sh * 0.96f) break;
        ref *= sh * 0.96f / h;
    }
    const float s = ref * zoom;
    const Measure m = measure(s);
    const float panelW = m.panelW, pad = m.pad, innerW = m.innerW;
    const float titleSize = m.titleSize, messageSize = m.messageSize;
    const float buttonH = 86 * s, gap = 16 * s;
    const auto& titleLines = m.titleLines;
    const auto& messageLines = m.messageLines;
    const float titleBand = m.titleBand, panelH = m.panelH;

    // One window as large as the screen: its background dims the board
    // behind and takes the touches that would reach it or the toolbar, and
    // the panel is drawn in its middle. Being one window, a press inside it
    // never moves the focus to another, which would drop the press.
    ui::BeginScreenVeil("##dialog" + std::to_string(d.slot), zoom);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A little above the middle, but never off the top of a low window.
    const ImVec2 p0((sw - panelW) * 0.5f, std::max(sh * 0.47f - panelH * 0.5f,
                                                   std::min(sh * 0.02f, (sh - panelH) * 0.5f)));
    const ImVec2 p1(p0.x + panelW, p0.y + panelH);
    d.panel = {p0.x, p0.y, panelW, panelH};

    ui::DrawPanel(dl, p0, p1, s, d.ShowsTitle() ? titleBand : 0);
    float y = p0.y;
    if (d.ShowsTitle()) {
        DrawCentredLines(dl, font, titleSize, titleLines, p0.x + pad, innerW, y + 20 * s,
                         ui::ToU32(kIvory));
        y += titleBand;
    }
    y += pad;
    if (d.ShowsMessage()) {
        DrawCentredLines(dl, font, messageSize, messageLines, p0.x + pad, innerW, y,
                         ui::ToU32(kInk));
        y += LinesHeight(messageLines, messageSize) + 8 * s;
    }
    if (d.ShowsSpacer()) {
        // Under a message the spacer is a short gold rule parting the
        // question from the answers; under a title alone it stays blank, as
        // a rule with nothing above it reads as a message left out.
        const float mid = y + 15 * s, cx = (p0.x + p1.x) * 0.5f;
        if (d.ShowsMessage())
            dl->AddRectFilled(ImVec2(cx - 60 * s, mid - 1.5f * s),
                              ImVec2(cx + 60 * s, mid + 1.5f * s), ui::ToU32(kGold), 2 * s);
        y += 30 * s;
    }
    // Speech: the question once, then each button the focus comes to.
    if (!d.spoken) {
        E().Announce(d.txtDialogTitle + (d.ShowsTitle() && d.ShowsMessage() ? ". " : "") +
                         d.txtDialogMessage,
                     engine::AnnouncePriority::High, true);
        d.spoken = true;
    }
    int pressed = -1;
    auto button = [&](int k, const std::string& main, const std::string& sub, bool enabled,
                      bool primary) {
        if (ui::PanelButton(k, ImVec2(p0.x + pad, y), ImVec2(innerW, buttonH), s,
                            {main, sub, enabled, primary, d.bNeedDestroy}))
            pressed = k;
        if (ImGui::IsItemFocused() && d.spokenButton != k) {
            E().Announce(main, engine::AnnouncePriority::Normal, d.spokenButton >= 0);
            d.spokenButton = k;
        }
        // The first answer waits under the keyboard's focus.
        if (k == (n > 0 ? 1 : 0)) ui::FocusItemOnAppearing();
        y += buttonH + gap;
    };
    for (size_t k = 0; k < n; ++k)
        button(static_cast<int>(k) + 1, d.textsDialog[k], d.textsDialogSub[k],
               d.arrayDialogMessages[k].bEnabled, true);
    if (n > 0) y += 10 * s;
    // A notice's only button is its answer and looks like one.
    button(0, d.txtButtonCancel, "", true, n == 0);
    ui::EndScreenVeil();
    if (pressed >= 0) PressDialogButton(d.id, pressed);
}

}  // namespace pellumo
