// The toolbar's handlers and enabling rules, the assists they reach, and the
// actions of the dialog command codes. They sit with the controller rather
// than in ui/ so that the interface library stays below the game controller
// (the shell and the toolbar know nothing of `MyDeze`; it hands them its
// handlers).
#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

void Sound(const char* name) {
    if (Qipan::instance) Qipan::instance->PlaySound(name);
}

bool NoDialog() {
    return MainCameraController::iTotalNumOfDialogShowing <= 0;
}

MainCameraController* Shell() {
    return MainCameraController::instance;
}

}  // namespace

bool MyDeze::CanEnableNewButton() const {
    return !bIsAboutToPlayExtraAd && _GameStage == _FinishedGame && !bDisplayingZhongzi &&
           NoDialog();
}

bool MyDeze::CanEnableStartButton() const {
    return !bIsAboutToPlayExtraAd && !bDemo && !bDemoStarted && _GameStage == _ChangingLayout &&
           NoDialog();
}

bool MyDeze::CanEnableEndButton() const {
    return !bIsAboutToPlayExtraAd && _GameStage == _PlayingGame && !bDisplayingZhongzi &&
           NoDialog();
}

void MyDeze::BuildToolbar() {
    panelToolbar = Toolbar::instance;
    if (!panelToolbar) return;
    // The assists are offered while a game is played; when one is used up
    // its own flow tells the player so.
    auto assist = [this] { return NoDialog() && IsPlayingRealGame(); };
    panelToolbar->buttons = {
        {"New", "New", [this] { return CanEnableNewButton(); }, [this] { onClickNew(); }},
        {"Start", "Start", [this] { return CanEnableStartButton(); }, [this] { onClickStart(); }},
        {"End", "End", [this] { return CanEnableEndButton(); }, [this] { onClickEnd(); }},
        {"Undo", "Undo", assist, [this] { onClickUseHint(iVanta_NotUseCoinByUndo); }},
        {"Hint", "Hint", assist, [this] { onClickUseHint(iVanta_NotUseCoinByAskAllHint); }},
    };
    panelToolbar->shown = bSceneActive;
    ShowCurrentTime();
}

void MyDeze::SetButtonName() {
    if (!panelToolbar) return;
    for (auto& b : panelToolbar->buttons) b.label = NSLocalizedString(b.name);
}

// ---------------------------------------------------------------- assists

bool MyDeze::CanShowRemainingRemovablePairs() const {
    return iRemaingNotice > 0 && _GameStage == _PlayingGame;
}

bool MyDeze::CanHintsAll() const {
    return iGameHints > 0 && _GameStage == _PlayingGame;
}

void MyDeze::onClickUseHint(int iType) {
    onClickUseHint_Do(iType);
}

void MyDeze::onClickUseHint_Do(int iType) {
    switch (iType) {
        case iVanta_NewChallenge:
            // Fetching a challenge deal comes with the score-centre client.
            break;
        case iVanta_UseCoinByAskRemainingPairs:
        case iVanta_NotUseCoinByAskRemainingPairs:
            OnClickAskRemainingRemovablePairs();
            break;
        case iVanta_UseCoinByAskOnePairHint:
            onClickOneHint();
            break;
        case iVanta_UseCoinByAskAllHint:
        case iVanta_NotUseCoinByAskAllHint:
            onClickAllHints();
            break;
        case iVanta_UseCoinByUndo:
        case iVanta_NotUseCoinByUndo:
            onClickUndo();
            break;
        default:
            break;
    }
}

void MyDeze::OnClickAskRemainingRemovablePairs() {
    if (CanShowRemainingRemovablePairs() && iCoinsTotal >= iNeededCoinNumberOfRemaing) {
        const int n = GetCountOfSeekMatchableQizi();
        if (Shell())
            Shell()->ShowDialog("How many removable",
                                Format(NSLocalizedString("%d pairs removable"), n), "OK");
        --iRemaingNotice;
    } else if (CanShowRemainingRemovablePairs()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALREMAINING);
    }
    Sound("bloop5.wav");
}

void MyDeze::onClickOneHint() {
    if (CanHintOne() && iCoinsTotal >= iNeededCoinNumberOfHintOnce) {
        bHintFoundPairs = true;
        --iGameHintOne;
        bWaitingForUserRemvoingAfterHint = true;
    } else if (CanHintOne()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALHINTONE);
    }
}

void MyDeze::onClickAllHints() {
    if (CanHintsAll() && iCoinsTotal >= iNeededCoinNumberOfHintAll) {
        bHintFoundPairs = true;
        --iGameHints;
        // Spending a hint shows it: every other tile of the current kind is
        // circled and tinted until the next removal.
        SelectAllRemainingSameQizi();
        bWaitingForUserRemvoingAfterHint = true;
    } else if (CanHintsAll()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALHINT);
    }
}

void MyDeze::onClickUndo() {
    if (CanEnableUndo() && iCoinsTotal >= iNeededCoinNumberOfUndo) {
        Undo();
        bWaitingForUserRemvoingAfterHint = true;
    } else if (CanEnableUndo()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALUNDO);
    }
}

void MyDeze::ShowNeededCoin(int count) {
    if (!Shell()) return;
    Shell()->ShowDialog(
        Format("{0}: {1}", NSLocalizedString("Required number of coins"), count),
        Format("{0}: {1}", NSLocalizedString("Your total number of coins"), iCoinsTotal), "Cancel",
        {structDialogMessage("Earn coins", "", true, iVanta_GetCoinByViewCoinAds)});
}

void MyDeze::ShowMaximuUsageNumber(int count) {
    if (Shell())
        Shell()->ShowInstantMessage(Format(
            NSLocalizedString("You can use this feature only {0} time in one game."), count));
}

// ---------------------------------------------------------------- commands

void MyDeze::DoDialogCommand(int iType) {
    switch (iType) {
        case iVanta_Demo:
            CheckToDemo();
            break;
        case iVanta_EndDo:
            onClickEndDo();
            break;
        case iVanta_NewDo:
            onClickNew_Do(std::nullopt);
            break;
        case iVanta_NewChallenge:
        case iVanta_UseCoinByAskRemainingPairs:
        case iVanta_UseCoinByAskOnePairHint:
        case iVanta_UseCoinByAskAllHint:
        case iVanta_UseCoinByUndo:
        case iVanta_NotUseCoinByAskRemainingPairs:
        case iVanta_NotUseCoinByUndo:
        case iVanta_NotUseCoinByAskAllHint:
            onClickUseHint(iType);
            break;
        case iVanta_ChangeBackground:
            if (Qipan::instance) Qipan::instance->OnClickChangeBackgroundColor();
            break;
        case iVanta_ChangeTextColor:
            if (Qipan::instance) Qipan::instance->OnClickChangeTextColor();
            break;
        case iVanta_Cancel:
        case iVanta_GetCoinByWinGame:
        case iVanta_UseCoinByAskOfflinePlay:
        case iVanta_Escape:
            break;
        default:
            // Menus, scenes, sharing, accounts and adverts bring their actions
            // with their own controllers.
            engine::Log(engine::Cat("dialog command ", iType, " has no action yet"));
            break;
    }
}

}  // namespace pellumo
