#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/behaviour.h"

namespace pellumo {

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
    std::string txtDialogTitle;                            // localised
    std::string txtDialogMessage;                          // as the caller gave it
    std::string txtButtonCancel;                           // localised
    std::vector<structDialogMessage> arrayDialogMessages;  // at most iButtonNum
    std::vector<std::string> textsDialog;                  // localised labels
    float fSpeed = 10.f;
    float fScaler = 0.f;
    bool bNeedShowEffect = true;
    bool bNeedDestroy = false;
};

// The application shell: dialogs and the open-dialog count, the instant
// messages at the top of the board, the back key.
class MainCameraController : public engine::Behaviour {
  public:
    static MainCameraController* instance;
    static inline int iTotalNumOfDialogShowing = 0;

    MainCameraController();
    ~MainCameraController() override;
    void Start() override;
    void Update(float dt) override;
    void OnGui() override;

    // Title, buttons and cancel label are localisation keys; the message is
    // shown as given (callers localise it).
    void ShowDialog(const std::string& strTitle, const std::string& strMessage,
                    const std::string& strCancel,
                    const std::vector<structDialogMessage>& arrayMessages = {});
    void _ShowMessage(const std::string& strMsg);
    void ShowInstantMessage(const std::string& strMsg);
    void AskToExitGame();
    void ExitGameAndroid();

    // The owner of the command codes' actions (the game controller) installs
    // itself here; the shell runs only the codes it owns.
    std::function<void(int)> onDialogCommand;
    // What to do before quitting through the exit question (save the game).
    std::function<void()> onExitGame;

    // Press button `k` (1 to n) of an open dialog, or its cancel button (0),
    // as a click would. False when there is no such pressable button.
    bool PressDialogButton(int dialogId, int k);
    // Open dialogs (not yet closing), oldest first.
    std::vector<const DialogController*> OpenDialogs() const;

    // --- instant messages --------------------------------------------------
    bool bDisplayingMessage = false;
    std::string strDisplayingMessage;
    float fDisplayingTime = 0;
    std::deque<std::string> arrayMessage;
    float fDISP_TIME = 4.f;
    float fDisp_TIME_first = 0.5f;
    float fDISP_HEIGHT = 90.f;
    float fDisplayTop = 0;
    // Every instant message asked for since the last call, in order.
    std::vector<std::string> TakeRequestedMessages() { return std::exchange(requested_, {}); }

  private:
    void onDialogButtons(DialogController& d, int iType);
    void DrawDialog(DialogController& d);
    void DrawMessage();

    std::vector<std::unique_ptr<DialogController>> dialogs_;
    std::vector<std::string> requested_;
    int nextId_ = 1;
};

}  // namespace pellumo
