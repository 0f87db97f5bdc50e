// The coin balance and the assists it prices: every assist is limited per
// game and checks the balance, though every price is 0, so a balance that is
// not negative never decides anything; the hint menu, the coin centre, the
// reward question and the crediting of rewards.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "board/qipan.h"
#include "engine/log.h"
#include "services/ad_controller.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
// ---------------------------------------------------------------- prices and limits

int MyDeze::GetCoinNumberNeed(int /*iType*/) const {
    return 0;
}

bool MyDeze::CanShowRemainingRemovablePairs() const {
    return play.left.remainingNotice > 0 && _GameStage == _PlayingGame;
}

bool MyDeze::CanHintsAll() const {
    return play.left.hints > 0 && _GameStage == _PlayingGame;
}

bool MyDeze::HaveEnoughCoinToShowRemainingRemovablePairs() const {
    return CanShowRemainingRemovablePairs() && iCoinsTotal >= iNeededCoinNumberOfRemaing;
}

bool MyDeze::HaveEnoughCoinToHintOne() const {
    return CanHintOne() && iCoinsTotal >= iNeededCoinNumberOfHintOnce;
}

bool MyDeze::HaveEnoughCoinToHintsAll() const {
    return CanHintsAll() && iCoinsTotal >= iNeededCoinNumberOfHintAll;
}

bool MyDeze::HaveEnoughCoinToUndo() const {
    return CanEnableUndo() && iCoinsTotal >= iNeededCoinNumberOfUndo;
}

bool MyDeze::HaveEnoughCoinToNewGameChallenge() const {
    return iCoinsTotal >= iNeededCoinNumberOfChalengeGame;
}

std::string MyDeze::GetTotalCoinNumberString() const {
    return Format("{0}: {1}", NSLocalizedString("Your total number of coins"), iCoinsTotal);
}

// ---------------------------------------------------------------- assists

void MyDeze::onClickUseHint(int iType) {
    onClickUseHint_Do(iType);
}

void MyDeze::onClickUseHint_Do(int iType) {
    switch (iType) {
        case iVanta_NewChallenge:
            onClickNew_Challenge();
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
    if (HaveEnoughCoinToShowRemainingRemovablePairs()) {
        const int n = GetCountOfSeekMatchableQizi();
        if (Shell())
            Shell()->ShowDialog("How many removable",
                                Format(NSLocalizedString("%d pairs removable"), n), "OK");
        --play.left.remainingNotice;
    } else if (CanShowRemainingRemovablePairs()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALREMAINING);
    }
    Sound("bloop5.wav");
}

void MyDeze::onClickOneHint() {
    if (HaveEnoughCoinToHintOne()) {
        bHintFoundPairs = true;
        --play.left.hintOne;
        play.waitingAfterHint = true;
    } else if (CanHintOne()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALHINTONE);
    }
}

void MyDeze::onClickAllHints() {
    if (HaveEnoughCoinToHintsAll()) {
        bHintFoundPairs = true;
        --play.left.hints;
        // Spending a hint shows it: every other tile of the current kind is
        // circled and tinted until the next removal.
        SelectAllRemainingSameQizi();
        play.waitingAfterHint = true;
    } else if (CanHintsAll()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALHINT);
    }
}

void MyDeze::onClickUndo() {
    if (HaveEnoughCoinToUndo()) {
        Undo();
        play.waitingAfterHint = true;
        return;
    }
    // A refused undo is still a press of the button: the click that Undo
    // itself would have made, and nothing else.
    Sound("click2.wav");
    if (CanEnableUndo()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALUNDO);
    }
}

void MyDeze::ShowNeededCoin(int count) {
    if (!Shell()) return;
    Shell()->ShowDialog(Format("{0}: {1}", NSLocalizedString("Required number of coins"), count),
                        GetTotalCoinNumberString(), "Cancel",
                        {structDialogMessage("Earn coins", "", true, iVanta_GetCoinByViewCoinAds)});
}

void MyDeze::ShowMaximuUsageNumber(int count) {
    if (Shell())
        Shell()->ShowInstantMessage(Format(
            NSLocalizedString("You can use this feature only {0} time in one game."), count));
}

// ---------------------------------------------------------------- menus

void MyDeze::OnClickGameForHintUndo() {
    if (!Shell()) return;
    Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage(Format("{0} ({1})", NSLocalizedString("Hint"), play.left.hints), "",
                             CanHintsAll(), iVanta_NotUseCoinByAskAllHint),
         structDialogMessage("Info", "", true, iVanta_Info),
         structDialogMessage(NSLocalizedString("Brio Score Center"), "", true,
                             iVanta_Score_Brio_Center)});
}

void MyDeze::onClickCoinInfo() {
    if (!Shell()) return;
    Shell()->ShowDialog(
        "Coin Center", Format(NSLocalizedString("You have total {0} coins."), iCoinsTotal),
        "Cancel",
        {structDialogMessage("Buy coins", "", true, iVanta_GetCoinByBuy),
         structDialogMessage("View coin ads", "", true, iVanta_GetCoinByViewCoinAds),
         structDialogMessage("Win games", "", true, iVanta_GetCoinByWinGame)});
}

void MyDeze::onClickRewardVideo() {
    Sound("click2.wav");
    if (!Shell()) return;
    Shell()->ShowDialog("Do you want to view Reward Ads to get 1 coin?", "", "Cancel",
                        {structDialogMessage("Yes", "", true, iVanta_ViewRewardAds)});
}

void MyDeze::onClickRewardVideo_ShowNow() {
    log().Info("Starting rewarded ad");
    if (auto* ads = ctx_.ads) ads->ShowRewardedAd();
    log().Info("Ending rewarded ad");
}

// ---------------------------------------------------------------- crediting

void MyDeze::ShowRewardedMessage(const std::string& /*type*/, double amount) {
    if (!(amount >= 1)) return;
    // However large the grant, the balance stays a number it can hold.
    const double room = static_cast<double>(INT32_MAX) - iCoinsTotal;
    if (room < 1) return;
    const int added = static_cast<int>(std::floor(std::min(amount, room)));
    iCoinsTotal += added;
    if (Shell())
        Shell()->ShowInstantMessage(
            Format("{0}: {1}", NSLocalizedString("Rewarded number of coins"), added));
}

}  // namespace pellumo
