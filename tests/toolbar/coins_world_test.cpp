// SPDX-License-Identifier: Apache-2.0
// The per-game limits of the assists, the coin checks, the hint menu, the
// coin centre and the crediting of rewards.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "services/ad_controller.h"
#include "support/game_world.h"
#include "ui/store_scene.h"

namespace {

using pellumo::MyDeze;
using pellumo::Toolbar;
using pellumo::testing::GameWorld;

// Drives the coin and hint features through a whole simulated game and checks what the player
// would see: messages requested from the shell, open dialogs, counters of uses left and the
// balance. Tables of cases build a new GameWorld for each case, so uses, coins and messages don't
// carry over from one to the next. A test brings the world to the wanted state, triggers a code or
// presses a button, then reads the messages and dialogs. Dialog entries are pressed by numbers
// starting at 1, while their arrays start at 0; button 0 closes a notice.
constexpr const char* kLimit1 = "You can use this feature only 1 time in one game.";
constexpr const char* kLimit2 = "You can use this feature only 2 time in one game.";

// One assist code with its limit. `left` reads the session counter the code uses up; the plain and
// the coin code of an assist read the same counter and have the same limit.
struct LimitCase {
    const char* what;
    int code;
    int allowed;  // uses that work in a fresh game
    const char* refusal;
    std::function<int(const MyDeze&)> left;
};

TEST(Assists, EachIsLimitedPerGame) {
    const std::vector<LimitCase> cases = {
        {"all-pairs hint", pellumo::iVanta_NotUseCoinByAskAllHint, 2, kLimit2,
         [](const MyDeze& g) { return g.Session().play.left.hints; }},
        {"all-pairs hint, coin code", pellumo::iVanta_UseCoinByAskAllHint, 2, kLimit2,
         [](const MyDeze& g) { return g.Session().play.left.hints; }},
        {"one-pair hint", pellumo::iVanta_UseCoinByAskOnePairHint, 1, kLimit1,
         [](const MyDeze& g) { return g.Session().play.left.hintOne; }},
        {"remaining pairs", pellumo::iVanta_NotUseCoinByAskRemainingPairs, 1, kLimit1,
         [](const MyDeze& g) { return g.Session().play.left.remainingNotice; }},
        {"remaining pairs, coin code", pellumo::iVanta_UseCoinByAskRemainingPairs, 1, kLimit1,
         [](const MyDeze& g) { return g.Session().play.left.remainingNotice; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        w.StartPlaying();
        MyDeze& g = w.Game();
        // Drops whatever starting the game requested, so the check after the loop sees only
        // messages from the allowed uses.
        w.Shell().TakeRequestedMessages();
        for (int k = 0; k < c.allowed; ++k) {
            g.coins().onClickUseHint(c.code);
            // A count opens its notice; close it before the next use.
            for (const auto* d : w.Dialogs()) w.Shell().PressDialogButton(d->id, 0);
        }
        // The counter is exactly used up, and none of the allowed uses was refused. For the
        // all-pairs hint that means two uses, with the third refused below.
        EXPECT_EQ(c.left(g), 0);
        EXPECT_TRUE(w.Shell().TakeRequestedMessages().empty());
        g.coins().onClickUseHint(c.code);
        // Comparing the whole list also proves that the refusal is told once and nothing else with
        // it.
        EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{c.refusal});
        EXPECT_TRUE(w.Dialogs().empty()) << "refused by the limit, not by coins";
        EXPECT_EQ(g.coins().Coins(), 0) << "the balance never falls";
    }
}

// Puts the game straight into a stage where no play is going on. The assists must then answer with
// the same limit message as when used up, although no use has been made, and open no dialog.
TEST(Assists, OutsidePlayEveryAssistShowsTheLimit) {
    struct Case {
        int code;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {pellumo::iVanta_NotUseCoinByAskAllHint, kLimit2},
        {pellumo::iVanta_UseCoinByAskOnePairHint, kLimit1},
        {pellumo::iVanta_NotUseCoinByAskRemainingPairs, kLimit1},
        {pellumo::iVanta_NotUseCoinByUndo, kLimit2},
    };
    for (const pellumo::GameStage stage : {pellumo::_ChangingLayout, pellumo::_FinishedGame}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << ", code " << c.code);
            GameWorld w;
            w.Game().EnterStage(stage);
            w.Game().coins().onClickUseHint(c.code);
            EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{c.refusal});
            EXPECT_TRUE(w.Dialogs().empty());
        }
    }
}

// The price is 0 coins, so a balance of 0 is enough, as the limit test shows, and only a debt such
// as -3 is turned away. The refusal is a dialog that offers advertisements for coins, not a limit
// message.
TEST(Assists, ANegativeBalanceAsksForCoins) {
    for (const int code :
         {pellumo::iVanta_NotUseCoinByAskAllHint, pellumo::iVanta_UseCoinByAskOnePairHint,
          pellumo::iVanta_NotUseCoinByAskRemainingPairs}) {
        SCOPED_TRACE(code);
        GameWorld w;
        w.StartPlaying();
        MyDeze& g = w.Game();
        g.coins().SetBalance(-3);
        // Read before the click: a use refused for lack of coins must not count against the limit
        // of the game.
        const int hints = g.Session().play.left.hints, one = g.Session().play.left.hintOne,
                  count = g.Session().play.left.remainingNotice;
        g.coins().onClickUseHint(code);
        const auto dialogs = w.Dialogs();
        // An ASSERT, because front() on an empty list would be undefined; the other dialog checks
        // here do the same.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs.front()->txtDialogTitle, "Required number of coins: 0");
        EXPECT_EQ(dialogs.front()->txtDialogMessage, "Your total number of coins: -3");
        ASSERT_EQ(dialogs.front()->arrayDialogMessages.size(), 1u);
        EXPECT_EQ(dialogs.front()->arrayDialogMessages[0].iMessageIndex,
                  pellumo::iVanta_GetCoinByViewCoinAds);
        EXPECT_EQ(g.Session().play.left.hints, hints);
        EXPECT_EQ(g.Session().play.left.hintOne, one);
        EXPECT_EQ(g.Session().play.left.remainingNotice, count);
        EXPECT_EQ(g.coins().Coins(), -3);
    }
}

TEST(Assists, TheCountOfRemovablePairsIsTold) {
    GameWorld w;
    w.StartPlaying();
    // Taken from the board's rules before the click, so the text of the notice is compared with a
    // separately obtained count.
    const int n = w.Game().boardRules().GetCountOfSeekMatchableQizi();
    // Clears the sounds made so far, so that the one checked at the end belongs to the notice.
    w.audio.TakePlayed();
    w.Game().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskRemainingPairs);
    const auto dialogs = w.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->txtDialogTitle, "How many removable");
    EXPECT_EQ(dialogs.front()->txtDialogMessage, std::to_string(n) + " pairs removable");
    EXPECT_TRUE(w.Played("bloop5.wav"));
}

// The label shows 2 minus the hints used. At zero the entry stays in the menu but is disabled, and
// the other two entries don't change.
TEST(HintMenu, FirstEntryFollowsTheHintsLeft) {
    struct Case {
        int used;
        std::string label;
        bool enabled;
    };
    for (const Case& c :
         {Case{0, "Hint (2)", true}, Case{1, "Hint (1)", true}, Case{2, "Hint (0)", false}}) {
        SCOPED_TRACE(c.used);
        GameWorld w;
        w.StartPlaying();
        // Uses up hints directly, without opening the menu, so the menu opened below is the only
        // dialog.
        for (int k = 0; k < c.used; ++k) w.Game().coins().onClickAllHints();
        ASSERT_TRUE(w.Bar().Press("Hint"));
        const auto dialogs = w.Dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        const auto& d = *dialogs.front();
        ASSERT_EQ(d.arrayDialogMessages.size(), 3u);
        EXPECT_EQ(d.textsDialog[0], c.label);
        EXPECT_EQ(d.arrayDialogMessages[0].bEnabled, c.enabled);
        EXPECT_EQ(d.arrayDialogMessages[0].iMessageIndex, pellumo::iVanta_NotUseCoinByAskAllHint);
        EXPECT_EQ(d.arrayDialogMessages[1].iMessageIndex, pellumo::iVanta_Info);
        EXPECT_EQ(d.arrayDialogMessages[2].iMessageIndex, pellumo::iVanta_Score_Brio_Center);
        // Button 1 is entry 0. The press reports whether it was accepted, so a disabled entry must
        // return false; it comes last because the dialog's fields are read first.
        EXPECT_EQ(w.Shell().PressDialogButton(d.id, 1), c.enabled);
    }
}

// ---------------------------------------------------------------- rewards

TEST(Rewards, OnlyWholeCoinsAreCredited) {
    // Fractions are cut off, not rounded: 2.7 gives 2 and 0.99 gives nothing. Zero, negative and
    // NaN amounts give nothing, and 1e12 is held at 2147483647, the largest 32-bit int.
    struct Case {
        double amount;
        int credited;
    };
    for (const Case c : {Case{0.5, 0}, Case{2.7, 2}, Case{1.0, 1}, Case{0.99, 0}, Case{0, 0},
                         Case{-4, 0}, Case{std::nan(""), 0}, Case{1e12, 2147483647}}) {
        SCOPED_TRACE(c.amount);
        GameWorld w;
        w.Game().coins().ShowRewardedMessage("Reward Type", c.amount);
        EXPECT_EQ(w.Game().coins().Coins(), c.credited);
        // A reward that comes to no whole coin is silent; otherwise the message names the coins
        // credited, not the amount offered.
        const auto messages = w.Shell().TakeRequestedMessages();
        if (c.credited > 0)
            EXPECT_EQ(messages, std::vector<std::string>{"Rewarded number of coins: " +
                                                         std::to_string(c.credited)});
        else
            EXPECT_TRUE(messages.empty());
    }
}

// Checks that the controller's callback is wired to the game's coins. It takes the amount first
// and the type second, the reverse of ShowRewardedMessage.
TEST(Rewards, TheAdvertisingControllerCreditsTheGame) {
    GameWorld w;
    auto* ads = w.context.ads;
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(ads->creditReward);
    ads->creditReward(2.7, "Reward Type");
    ads->creditReward(0.5, "Reward Type");
    // Each reward is cut to whole coins by itself: 2.7 and 0.5 give 2 + 0, where adding them first
    // would give 3.
    EXPECT_EQ(w.Game().coins().Coins(), 2);
}

TEST(CoinCenter, EntriesAndWhereTheyLead) {
    GameWorld w;
    w.Game().coins().SetBalance(4);
    ASSERT_TRUE(w.Bar().Press("Time"));
    ASSERT_TRUE(w.Bar().PressCoins());
    auto dialogs = w.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->txtDialogTitle, "Coin Center");
    EXPECT_EQ(dialogs.front()->txtDialogMessage, "You have total 4 coins.");
    std::vector<int> codes;
    for (const auto& m : dialogs.front()->arrayDialogMessages) codes.push_back(m.iMessageIndex);
    EXPECT_EQ(codes, (std::vector<int>{16, 17, 18}));

    // "View coin ads": the reward question.
    w.Shell().PressDialogButton(dialogs.front()->id, 2);
    // Fetched again, since the press replaced the coin centre with the question; exactly one
    // dialog may be open.
    dialogs = w.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->txtDialogTitle, "Do you want to view Reward Ads to get 1 coin?");
    ASSERT_EQ(dialogs.front()->arrayDialogMessages.size(), 1u);
    EXPECT_EQ(dialogs.front()->arrayDialogMessages[0].iMessageIndex, pellumo::iVanta_ViewRewardAds);
    // Cleared so that both lines found below were logged by this press.
    w.logLines.clear();
    w.Shell().PressDialogButton(dialogs.front()->id, 1);
    EXPECT_NE(std::find(w.logLines.begin(), w.logLines.end(), "Starting rewarded ad"),
              w.logLines.end());
    EXPECT_NE(std::find(w.logLines.begin(), w.logLines.end(), "Ending rewarded ad"),
              w.logLines.end());
    EXPECT_EQ(w.Game().coins().Coins(), 4) << "no rewarded advertisement is loaded in this product";

    // "Buy coins": the store scene, and Back out of it.
    w.Frame();
    w.Game().coins().onClickCoinInfo();
    w.Shell().PressDialogButton(w.Dialogs().front()->id, 1);
    // The scene is checked only after a frame has run, both on the way to the store and on the way
    // back.
    w.Frame();
    EXPECT_EQ(w.engine.ActiveScene(), "StoreScene");
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_NE(w.engine.Find<pellumo::StoreSceneController>(), nullptr);
    w.engine.Find<pellumo::StoreSceneController>()->OnClickBack();
    w.Frame();
    EXPECT_EQ(w.engine.ActiveScene(), "MahjongScene");
    // The balance set at the start must survive leaving the game scene and returning; the game is
    // asked for anew instead of through a reference kept from before.
    EXPECT_EQ(w.Game().coins().Coins(), 4);
}

}  // namespace
