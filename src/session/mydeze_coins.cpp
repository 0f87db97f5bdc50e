// SPDX-License-Identifier: Apache-2.0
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
#include "session/coin_centre.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
// ---------------------------------------------------------------- prices and limits

int session::CoinCentre::GetCoinNumberNeed(int /*iType*/) const {
    // The type makes no difference to the answer. The checks below compare the balance with the
    // iNeededCoinNumber fields and do not call this.
    return 0;
}

// Looks at the allowance and the stage but not at the balance, so that a click handler can tell a
// used-up allowance from a short balance.
bool session::CoinCentre::CanShowRemainingRemovablePairs() const {
    return game_.play.left.remainingNotice > 0 && game_._GameStage == _PlayingGame;
}

bool session::CoinCentre::CanHintsAll() const {
    // A hint would show a tile of the covered board.
    return game_.play.left.hints > 0 && game_._GameStage == _PlayingGame && !game_.bPaused;
}

// The handlers ask this first and, when it fails, ask the plain check again: if that still holds,
// only the balance can have been the reason.
bool session::CoinCentre::HaveEnoughCoinToShowRemainingRemovablePairs() const {
    return CanShowRemainingRemovablePairs() && iCoinsTotal >= iNeededCoinNumberOfRemaing;
}

bool session::CoinCentre::HaveEnoughCoinToHintOne() const {
    return game_.boardRules().CanHintOne() && iCoinsTotal >= iNeededCoinNumberOfHintOnce;
}

bool session::CoinCentre::HaveEnoughCoinToHintsAll() const {
    return CanHintsAll() && iCoinsTotal >= iNeededCoinNumberOfHintAll;
}

bool session::CoinCentre::HaveEnoughCoinToUndo() const {
    return game_.boardRules().CanEnableUndo() && iCoinsTotal >= iNeededCoinNumberOfUndo;
}

// The balance alone counts here; unlike the assists, a challenge has no allowance or stage to
// check.
bool session::CoinCentre::HaveEnoughCoinToNewGameChallenge() const {
    return iCoinsTotal >= iNeededCoinNumberOfChalengeGame;
}

std::string session::CoinCentre::GetTotalCoinNumberString() const {
    return Format("{0}: {1}", game_.NSLocalizedString("Your total number of coins"), iCoinsTotal);
}

// ---------------------------------------------------------------- assists

void session::CoinCentre::onClickUseHint(int iType) {
    onClickUseHint_Do(iType);
}

// Runs the action behind a choice code. The UseCoin and NotUseCoin codes of an assist share one
// handler, which checks allowance and balance itself, so the code does not decide whether coins
// are needed. An unlisted code does nothing.
void session::CoinCentre::onClickUseHint_Do(int iType) {
    switch (iType) {
        case iVanta_NewChallenge:
            game_.onClickNew_Challenge();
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

void session::CoinCentre::OnClickAskRemainingRemovablePairs() {
    if (HaveEnoughCoinToShowRemainingRemovablePairs()) {
        // Counting also clears bMatched on every tile of the board, so this is not a pure query.
        const int n = game_.boardRules().GetCountOfSeekMatchableQizi();
        if (game_.Shell())
            game_.Shell()->ShowDialog("How many removable",
                                      Format(game_.NSLocalizedString("%d pairs removable"), n),
                                      "OK");
        --game_.play.left.remainingNotice;
    } else if (CanShowRemainingRemovablePairs()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALREMAINING);
    }
    // Played on all three outcomes, after the dialog or message has been asked for.
    game_.Sound("bloop5.wav");
}

void session::CoinCentre::onClickOneHint() {
    if (HaveEnoughCoinToHintOne()) {
        game_.bHintFoundPairs = true;
        // AddGameToHistory works out the hints used as the total minus what is left, for both
        // kinds of hint added together. Taking one off here is therefore also the record of its
        // use: a total of 3 with 1 left would count as 2.
        --game_.play.left.hintOne;
        game_.play.waitingAfterHint = true;
    } else if (game_.boardRules().CanHintOne()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(TOTALHINTONE);
    }
}

void session::CoinCentre::onClickAllHints() {
    if (HaveEnoughCoinToHintsAll()) {
        game_.bHintFoundPairs = true;
        --game_.play.left.hints;
        // Spending a hint shows it: every other tile of the current kind is
        // circled and tinted until the next removal.
        game_.boardRules().SelectAllRemainingSameQizi();
        game_.play.waitingAfterHint = true;
    } else if (CanHintsAll()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(game_.TOTALHINT);
    }
}

// Unlike the hint handlers, this one does not touch the allowance itself; it only asks
// CanEnableUndo and leaves the step back to Undo.
void session::CoinCentre::onClickUndo() {
    if (HaveEnoughCoinToUndo()) {
        game_.boardRules().Undo();
        game_.play.waitingAfterHint = true;
        // Leaving here keeps an accepted press from clicking twice.
        return;
    }
    // A refused undo is still a press of the button: the click that Undo
    // itself would have made, and nothing else.
    game_.Sound("click2.wav");
    if (game_.boardRules().CanEnableUndo()) {
        ShowNeededCoin(0);
    } else {
        ShowMaximuUsageNumber(game_.TOTALUNDO);
    }
}

// The count is the price to show, which the handlers pass as 0; the second text gives the balance
// as it stands when the dialog is built.
void session::CoinCentre::ShowNeededCoin(int count) {
    if (!game_.Shell()) return;
    game_.Shell()->ShowDialog(
        Format("{0}: {1}", game_.NSLocalizedString("Required number of coins"), count),
        GetTotalCoinNumberString(), "Cancel",
        {structDialogMessage("Earn coins", "", true, iVanta_GetCoinByViewCoinAds)});
}

// The count is the allowance a game starts with, not what remains of it. Without a shell nothing
// is shown.
void session::CoinCentre::ShowMaximuUsageNumber(int count) {
    if (game_.Shell())
        game_.Shell()->ShowInstantMessage(Format(
            game_.NSLocalizedString("You can use this feature only {0} time in one game."), count));
}

// ---------------------------------------------------------------- menus

void session::CoinCentre::OnClickGameForHintUndo() {
    if (!game_.Shell()) return;
    // The Hint entry carries the number of hints left and the result of CanHintsAll at the moment
    // the menu is built. The choice may come later, so onClickAllHints checks again before it
    // spends one.
    game_.Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage(
             Format("{0} ({1})", game_.NSLocalizedString("Hint"), game_.play.left.hints), "",
             CanHintsAll(), iVanta_NotUseCoinByAskAllHint),
         structDialogMessage("Info", "", true, iVanta_Info),
         structDialogMessage(game_.NSLocalizedString("Brio Score Center"), "", true,
                             iVanta_Score_Brio_Center)});
}

void session::CoinCentre::onClickCoinInfo() {
    if (!game_.Shell()) return;
    game_.Shell()->ShowDialog(
        "Coin Center", Format(game_.NSLocalizedString("You have total {0} coins."), iCoinsTotal),
        "Cancel",
        {structDialogMessage("Buy coins", "", true, iVanta_GetCoinByBuy),
         structDialogMessage("View coin ads", "", true, iVanta_GetCoinByViewCoinAds),
         structDialogMessage("Win games", "", true, iVanta_GetCoinByWinGame)});
}

void session::CoinCentre::onClickRewardVideo() {
    // The click comes before the shell check, so the press is heard even when no question can be
    // shown.
    game_.Sound("click2.wav");
    if (!game_.Shell()) return;
    game_.Shell()->ShowDialog("Do you want to view Reward Ads to get 1 coin?", "", "Cancel",
                              {structDialogMessage("Yes", "", true, iVanta_ViewRewardAds)});
}

// No coin is added here: the balance grows in ShowRewardedMessage. Without an ad controller both
// log lines are still written, and the second one marks the return of the call.
void session::CoinCentre::onClickRewardVideo_ShowNow() {
    game_.log().Info("Starting rewarded ad");
    if (auto* ads = game_.context().ads) ads->ShowRewardedAd();
    game_.log().Info("Ending rewarded ad");
}

// ---------------------------------------------------------------- crediting

void session::CoinCentre::ShowRewardedMessage(const std::string& /*type*/, double amount) {
    // Written as a negated comparison so that NaN is refused too; amount < 1 would be false for
    // NaN and let it through to the cast. Zero, negative grants and fractions below 1 also end
    // here.
    if (!(amount >= 1)) return;
    // However large the grant, the balance stays a number it can hold.
    const double room = static_cast<double>(INT32_MAX) - iCoinsTotal;
    // A full balance takes nothing more, and no message claims a reward.
    if (room < 1) return;
    // Rounds down to whole coins after capping: a grant of 2.9 adds 2, and a grant of 10 on a
    // balance of 2147483640 adds the 7 that still fit. The cast relies on a balance that is not
    // negative, which keeps room within an int.
    const int added = static_cast<int>(std::floor(std::min(amount, room)));
    iCoinsTotal += added;
    // Reports what was added, which can be less than the amount granted.
    if (game_.Shell())
        game_.Shell()->ShowInstantMessage(
            Format("{0}: {1}", game_.NSLocalizedString("Rewarded number of coins"), added));
}

}  // namespace pellumo
