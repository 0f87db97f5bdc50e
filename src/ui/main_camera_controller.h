// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backoff.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "ui/dialog_commands.h"
#include "ui/guest_name.h"
#include "ui/localization.h"

namespace pellumo {

class Qipan;

// The command codes a dialog button carries. The numbers are part of what
// the dialogs of every build agree on; keep each member where it is.
enum VantaDialogMessageType {
    iVanta_Cancel = 0,
    iVanta_Info = 1,
    iVanta_Time = 2,
    iVanta_Demo = 3,
    iVanta_Option = 4,
    iVanta_Store = 5,
    iVanta_Sound = 6,
    iVanta_Score_Brio_Center = 7,
    iVanta_Score_Game_Center = 8,
    iVanta_Share = 9,
    iVanta_Login = 10,
    iVanta_Login_GooglePlay = 11,
    iVanta_Help = 12,
    iVanta_EndDo = 13,
    iVanta_NewDo = 14,
    iVanta_NewChallenge = 15,
    iVanta_GetCoinByBuy = 16,
    iVanta_GetCoinByViewCoinAds = 17,
    iVanta_GetCoinByWinGame = 18,
    iVanta_UseCoinByAskRemainingPairs = 19,
    iVanta_UseCoinByAskOnePairHint = 20,
    iVanta_UseCoinByAskAllHint = 21,
    iVanta_UseCoinByUndo = 22,
    iVanta_UseCoinByAskOfflinePlay = 23,
    iVanta_CoinCenter = 24,
    iVanta_AskExitGame = 25,
    iVanta_Escape = 26,
    iVanta_NotUseCoinByAskRemainingPairs = 27,
    iVanta_ShowLeaderboard = 28,
    iVanta_Review_This_Product = 29,
    iVanta_GoToHP = 30,
    iVanta_ChangeBackground = 31,
    iVanta_ChangeTextColor = 32,
    iVanta_NotUseCoinByUndo = 33,
    iVanta_NotUseCoinByAskAllHint = 34,
    iVanta_ViewRewardAds = 35,
    iVanta_Statistics = 36,
    iVanta_Daily = 37,
    iVanta_ShareChallenge = 38,
};

// One command button of a dialog.
struct structDialogMessage {
    structDialogMessage(std::string main, std::string sub, bool enabled, int code)
        : strButton(std::move(main)),
          strButtonSub(std::move(sub)),
          iMessageIndex(code),
          bEnabled(enabled) {}
    std::string strButton;
    std::string strButtonSub;
    int iMessageIndex = iVanta_Cancel;
    bool bEnabled = true;
};

// One open dialog. Its command list is its own, so two dialogs open at once
// each dispatch what was pressed in them.
struct DialogController {
    static constexpr int iButtonNum = 10;
    int id = 0;
    // The lowest number no other dialog on screen has: its interface window's
    // name. The interface library keeps every window name it has seen for the
    // life of the program, so names are reused rather than one made per dialog.
    int slot = 0;
    std::string txtDialogTitle;                            // localised
    std::string txtDialogMessage;                          // as the caller gave it
    std::string txtButtonCancel;                           // localised
    std::vector<structDialogMessage> arrayDialogMessages;  // at most iButtonNum
    std::vector<std::string> textsDialog;                  // localised main + sub labels
    std::vector<std::string> textsDialogSub;               // the localised sub labels alone
    float fSpeed = 10.f;
    float fScaler = 0.f;
    // Where the panel was last drawn, in screen pixels.
    engine::Rect panel;
    bool bNeedShowEffect = true;
    bool bNeedDestroy = false;
    // What speech said of it: its question, and the button the keyboard's
    // focus was on (-1: none yet).
    bool spoken = false;
    int spokenButton = -1;

    // `txtBlank`: the spacer stands whenever the title or the message does.
    bool ShowsTitle() const { return !txtDialogTitle.empty(); }
    bool ShowsMessage() const { return !txtDialogMessage.empty(); }
    bool ShowsSpacer() const { return ShowsTitle() || ShowsMessage(); }
};

// The application shell: dialogs and the open-dialog count, the instant
// messages at the top of the board, the back key and the guest name.
class MainCameraController : public engine::Behaviour {
  public:
    // `language`: the game's, which titles, buttons and notices are shown
    // in. The board plays the clicks and sets the banner band the messages
    // slide under; it may be missing (the shell alone in tests).
    explicit MainCameraController(const Localizer& language, Qipan* board = nullptr);
    ~MainCameraController() override;
    void Start() override;
    void Update(float dt) override;
    void OnGui() override;

    // Title, buttons and cancel label are localisation keys; the message is
    // shown as given (callers localise it). Records past the tenth are not
    // shown.
    void ShowDialog(const std::string& strTitle, const std::string& strMessage,
                    const std::string& strCancel,
                    const std::vector<structDialogMessage>& arrayMessages = {});
    void _ShowMessage(const std::string& strMsg);
    void ShowInstantMessage(const std::string& strMsg);
    void AskToExitGame();
    void ExitGameAndroid();

    // Open dialogs, counted as the player sees them: a closing one no longer counts.
    int iTotalNumOfDialogShowing = 0;

    // --- command codes --------------------------------------------------------
    // The one registry of command actions, owned by the session, which
    // installs every action (the shell's own exit included). Nothing when
    // the shell runs alone.
    ui::DialogCommandRegistry* commands = nullptr;
    // What to do before quitting through the exit question (save the game).
    std::function<void()> onExitGame;

    // Press button `k` (1 to n) of an open dialog, or its cancel button (0),
    // as a click would. False when there is no such pressable button.
    bool PressDialogButton(int dialogId, int k);
    // Open dialogs (not yet closing), oldest first.
    std::vector<const DialogController*> OpenDialogs() const;
    // Dialogs still drawn: the open ones and those zooming out.
    size_t DialogsOnScreen() const { return dialogs_.size(); }

    // --- screens of other parts over the game -----------------------------------
    // A screen another part draws over everything in the dialogs' style (the
    // games screens). It counts as an open dialog, so the board and the
    // toolbar wait; the back key closes the newest one, with no dialog open
    // over it, and then calls its `onBack`.
    void OpenOverlay(const void* owner, std::function<void()> onBack);
    // Nothing when `owner` has none open.
    void CloseOverlay(const void* owner);
    bool OverlayOpen(const void* owner) const;

    // --- instant messages --------------------------------------------------
    bool bDisplayingMessage = false;
    std::string strDisplayingMessage;
    float fDisplayingTime = 0;
    std::deque<std::string> arrayMessage;
    float fDISP_TIME = 4.f;
    float fDisp_TIME_first = 0.5f;
    float fDISP_HEIGHT = 90.f;
    float fDisplayTop = 0;
    // The strip's height: the band it fits in, up to `fDISP_HEIGHT`.
    float fDisplayHeight = 90.f;
    // The shadow under it, in pixels.
    float fDisplayShadow = 6.f;
    static constexpr float kThinnestStrip = 36.f;
    // Something over the board (a dialog, a screen over the game, another
    // scene) that a strip would hide.
    bool CoversBoard() const;
    // The instant messages asked for since the last call, in order: the
    // last kKeptRequests of them, so that a game nobody asks (a window's)
    // does not keep every message of a long session.
    std::vector<std::string> TakeRequestedMessages() {
        std::vector<std::string> taken(std::make_move_iterator(requested_.begin()),
                                       std::make_move_iterator(requested_.end()));
        requested_.clear();
        return taken;
    }
    static constexpr size_t kKeptRequests = 64;

    // The notices other parts build here.
    void ShowWelcomeMessage(const std::string& strUserName);
    void ShowScoreSubmitted();
    void ShowScoreCenterIsReady(bool bGooglePlay);
    // Whether results go to Play Games, and the Play Games wording of a
    // text; both come from the app services, which sit above this library.
    std::function<bool()> isScoreSentToGooglePlay;
    std::function<std::string(std::string)> gameCenterWording;

    // The language of this game, for the parts that show their texts
    // through the shell.
    const Localizer& localizer() const { return language_; }

    // --- guest name ------------------------------------------------------------
    static std::string GetPlatformName() { return "Android"; }
    // The stored guest name, or empty while a new one is being obtained.
    std::string GetGuestUserName();
    bool bCreatingGuestName = false;
    // The account server's base address followed by the guest-name path,
    // the shared secret it expects, and the application name without blanks;
    // configured with the scene.
    std::string _Vanta_GetGuestUserURL;
    std::string securePassword;
    std::string strAppNameNoBlank = "Pellumo";
    // `MyScoreCenter.CheckUserLogin`, run once a guest name is stored.
    std::function<void()> onGuestNameStored;
    // The connectivity watcher's answer (the app services keep it).
    std::function<bool()> isInternetConnected;
    // Where the request goes: the services set the account server up, tests
    // may put their own. Without one, asking fails as a lost request does.
    std::unique_ptr<ui::GuestNameSource> guestNames;
    int guestRequestsSent = 0;  // for the driver and tests
    // A request that failed, or brought no name, is asked again only after
    // this says so.
    engine::RetryBackoff guestBackoff;

  private:
    void onDialogButtons(DialogController& d, int iType);
    void RunCommand(int iType);
    void CreateGuestUserName();
    void DrawDialog(DialogController& d);
    void DrawMessage();

    void Click();

    const Localizer& language_;
    Qipan* board_;
    std::vector<std::unique_ptr<DialogController>> dialogs_;
    std::vector<std::pair<const void*, std::function<void()>>> overlays_;
    std::deque<std::string> requested_;
    int nextId_ = 1;
};

}  // namespace pellumo
