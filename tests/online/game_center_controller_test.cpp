// SPDX-License-Identifier: Apache-2.0
// `GameCenterController`, the older leaderboard controller, on a games client
// answered call by call: its sign-in and loads at start, its reports and
// their bookkeeping, and its leaderboard button.
#include "online/game_center_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "board/qipan.h"
#include "online/scripted_games.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace pellumo::testing {
namespace {

// Runs the controller in a game world against a scripted games client. Calls made by the
// controller queue up until a test answers them, and Take hands over the list of calls since the
// last Take, so each expectation covers one step. The log, the stored settings and the shell's
// messages show the rest of what the controller did.
class GameCenter : public ::testing::Test {
  protected:
    void SetUp() override {
        w_ = std::make_unique<GameWorld>();
        // Stored before the controller starts, because it reads them then: 1067 becomes the best
        // time and 1068 the count of won games. Both differ from the values the boards answer
        // later, so a test can tell which source won.
        pellumo::engine::Settings(&w_->preferences).SetSwitchValue(1067, 90000);
        pellumo::engine::Settings(&w_->preferences).SetSwitchValue(1068, 12);
    }
    // The controller as a scene carrying it would start it.
    online::GameCenterController& Start() {
        gc_ = w_->engine.Spawn<online::GameCenterController>(w_->context.language, &games_,
                                                             &w_->Shell());
        // The check reads online_ at the time of the call, so a test can cut the connection after
        // the start.
        gc_->isInternetConnected = [this] { return online_; };
        w_->Frame();
        return *gc_;
    }
    // Answers go to the calls in the order they were made: the sign-in, then the won games, then
    // the best time. Both loaded values replace the stored ones, even the time of 120000, which is
    // slower than the stored 90000. Calls and messages of the start are dropped so that a test
    // sees only its own.
    void SignedIn() {
        Start();
        games_.Answer(true);
        games_.Answer(true, 40);      // won games
        games_.Answer(true, 120000);  // best time
        games_.Take();
        w_->Shell().TakeRequestedMessages();
    }
    bool Logged(const std::string& line) const {
        const auto& l = w_->logLines;
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    // The -1 tells a setting that was never written from a stored 0.
    int Setting(int key) const {
        return pellumo::engine::Settings(&w_->preferences).GetSwitchValue(key, -1);
    }
    std::vector<std::string> Messages() { return w_->Shell().TakeRequestedMessages(); }

    // Declared before the world so that it is destroyed after it; the controller living in the
    // world holds a pointer to it.
    ScriptedGames games_;
    std::unique_ptr<GameWorld> w_;
    online::GameCenterController* gc_ = nullptr;
    bool online_ = true;
};

TEST_F(GameCenter, SignedOutAtStartItReadsTheSettingsAndASignInLoadsBothBoards) {
    auto& gc = Start();
    EXPECT_EQ(games_.Take(), std::vector<std::string>{"signin"});
    EXPECT_EQ(gc.iBestTimePast, 90000);
    EXPECT_EQ(gc.iWinCountPast, 12);
    games_.Answer(false);
    EXPECT_TRUE(Logged("Failed to authenticate"));
    // A failed sign-in asks for neither board.
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});

    gc.Start();  // a second attempt that succeeds
    games_.Take();
    games_.Answer(true);
    EXPECT_TRUE(Logged("Authenticated, checking achievements 7guest12345"));
    // The won games are asked for before the best time, and the two answers below depend on that
    // order.
    EXPECT_EQ(games_.Take(), (std::vector<std::string>{"entry " + gc.strLeaderboardWinCount,
                                                       "entry " + gc.strLeaderboardScore}));
    gc.iUnreportedCompletion = 2;  // a load keeps what was not reported yet
    games_.Answer(true, 40);
    games_.Answer(false);  // a failed load changes nothing
    // The board's 40 replaces the stored 12 in the field and in the settings.
    EXPECT_EQ(gc.iWinCountPast, 40);
    EXPECT_EQ(Setting(1068), 40);
    EXPECT_EQ(gc.iUnreportedCompletion, 2);
    EXPECT_EQ(gc.iBestTimePast, 90000);
    // The total is what the board holds plus what still waits: 40 + 2 = 42.
    EXPECT_EQ(gc.GetTotalWinCountToReport(), 42);
}

TEST_F(GameCenter, ATimeIsReportedWhenSignedInAndKeptAsTheLowest) {
    SignedIn();
    auto& gc = *gc_;
    // A slower time is still sent; only the kept best ignores it, since the lower of 120000 and
    // 150000 stays.
    gc.ReportTimeScoreDirectly(150000);  // slower than the best: the best stays
    EXPECT_EQ(games_.Take(),
              std::vector<std::string>{"score " + gc.strLeaderboardScore + " 150000"});
    EXPECT_EQ(gc.iBestTimePast, 120000);
    EXPECT_EQ(Setting(1067), 120000);
    games_.Answer(false);  // the report failed: the time waits
    EXPECT_EQ(gc.iUnreportedBestScore, 150000);
    EXPECT_EQ(Messages(), std::vector<std::string>{});

    // 100000 beats 120000, so it becomes the best and is stored. Success also sets the waiting
    // time back to 0, which stands for nothing to report, and brings the message that a failure
    // did not.
    gc.ReportTimeScoreDirectly(100000);
    EXPECT_EQ(games_.Take(),
              std::vector<std::string>{"score " + gc.strLeaderboardScore + " 100000"});
    games_.Answer(true);
    EXPECT_EQ(gc.iUnreportedBestScore, 0);
    EXPECT_EQ(gc.GetBestScorePast(), 100000);
    EXPECT_EQ(Setting(1067), 100000);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Score reported"});

    games_.signedIn = false;
    gc.ReportTimeScoreDirectly(90000);  // signed out: kept, nothing sent
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});
    EXPECT_EQ(gc.iUnreportedBestScore, 90000);
    EXPECT_TRUE(gc.HaveUnreportedScore());
}

TEST_F(GameCenter, AWonGameAddsToTheBoardsOwnCountAndAFailedQueryKeepsIt) {
    SignedIn();
    auto& gc = *gc_;
    // The stored count rises at once, 40 + 1 = 41, before any answer. The report itself first asks
    // for the board's count, since the total is built on that.
    gc.ReportCountScore(1);
    EXPECT_EQ(Setting(1068), 41);
    EXPECT_EQ(games_.Take(), std::vector<std::string>{"entry " + gc.strLeaderboardWinCount});
    games_.Answer(false);  // the board's count is unknown: nothing is reported
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});
    EXPECT_EQ(gc.iUnreportedCompletion, 1);

    gc.ReportCountScore(1);  // both games go with the next one
    games_.Take();
    // The board now says 45, and the two waiting games are added to that and not to the local
    // count: 45 + 2 = 47. Only when this report succeeds is the waiting number cleared.
    games_.Answer(true, 45);
    EXPECT_EQ(games_.Take(),
              std::vector<std::string>{"score " + gc.strLeaderboardWinCount + " 47"});
    games_.Answer(true);
    EXPECT_EQ(gc.iWinCountPast, 47);
    EXPECT_EQ(gc.iUnreportedCompletion, 0);
    EXPECT_EQ(Setting(1068), 47);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Score reported"});

    // The direct form sends the given total as it is, with no query first and nothing added.
    gc.ReportCountScoreDirectly(60);
    EXPECT_EQ(games_.Take(),
              std::vector<std::string>{"score " + gc.strLeaderboardWinCount + " 60"});
    EXPECT_TRUE(Logged("Reporting score 60 on leaderboard " + gc.strLeaderboardWinCount));
}

TEST_F(GameCenter, TheLeaderboardButtonNeedsTheInternetAndASignIn) {
    SignedIn();
    const auto& L = w_->context.language;
    struct Case {
        bool online, signedIn;
        std::vector<std::string> messages, calls;
    } cases[] = {
        {false, true, {L.Localize("Please connect to internet.")}, {}},
        {true, false, {L.Localize("Please log in to Game Center.")}, {}},
        {true, true, {}, {"leaderboards"}},
    };
    for (const auto& c : cases) {
        online_ = c.online;
        games_.signedIn = c.signedIn;
        // Clears the sounds of the previous round, so the click found below belongs to this press.
        // The click is heard even when the button only brings a message.
        w_->audio.TakePlayed();
        gc_->onClickLeaderboardButton();
        EXPECT_EQ(Messages(), c.messages) << c.online << c.signedIn;
        EXPECT_EQ(games_.Take(), c.calls) << c.online << c.signedIn;
        EXPECT_TRUE(w_->Played("click2.wav"));
    }
}

}  // namespace
}  // namespace pellumo::testing
