// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "session/mydeze_fwd.h"

namespace pellumo::session {

// The coin balance and the assists it prices: every assist is limited per
// game and checks the balance, though every price is 0, so a balance that is
// not negative never decides anything; the hint menu, the coin centre, the
// reward question and the crediting of rewards. The allowances themselves
// are the state of play's. Defined in session/mydeze_coins.cpp.
class CoinCentre {
  public:
    explicit CoinCentre(MyDeze& game) : game_(game) {}

    static constexpr int TOTALHINTONE = 1;
    static constexpr int TOTALREMAINING = 1;

    int Coins() const { return iCoinsTotal; }
    // The balance as a saved game holds it (or as a test wants it).
    void SetBalance(int coins) { iCoinsTotal = coins; }
    // A demo played to its end earns one.
    void EarnOne() { ++iCoinsTotal; }

    // The assists by their dialog command code, and the two the toolbar and
    // the hint menu reach directly.
    void onClickUseHint(int iType);
    void onClickAllHints();
    void onClickUndo();
    // The Hint button's menu, the coin centre, the reward question.
    void OnClickGameForHintUndo();
    void onClickCoinInfo();
    void onClickRewardVideo();
    void onClickRewardVideo_ShowNow();
    // A granted reward: whole coins, never beyond what the balance holds.
    void ShowRewardedMessage(const std::string& type, double amount);
    std::string GetTotalCoinNumberString() const;
    // A challenge game is priced too.
    bool HaveEnoughCoinToNewGameChallenge() const;
    void ShowNeededCoin(int count);

  private:
    void onClickUseHint_Do(int iType);
    bool CanShowRemainingRemovablePairs() const;
    bool CanHintsAll() const;
    void OnClickAskRemainingRemovablePairs();
    void onClickOneHint();
    void ShowMaximuUsageNumber(int count);
    int GetCoinNumberNeed(int iType) const;
    bool IsUserPermittedToUseCoin() const { return true; }
    bool HaveEnoughCoinToShowRemainingRemovablePairs() const;
    bool HaveEnoughCoinToHintOne() const;
    bool HaveEnoughCoinToHintsAll() const;
    bool HaveEnoughCoinToUndo() const;

    MyDeze& game_;
    int iCoinsTotal = 0;
    static constexpr int iNeededCoinNumberOfRemaing = 0;
    static constexpr int iNeededCoinNumberOfHintOnce = 0;
    static constexpr int iNeededCoinNumberOfHintAll = 0;
    static constexpr int iNeededCoinNumberOfUndo = 0;
    static constexpr int iNeededCoinNumberOfChalengeGame = 0;
};

}  // namespace pellumo::session
