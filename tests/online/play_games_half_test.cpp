// SPDX-License-Identifier: Apache-2.0
// The score centre's Play Games half over a games client whose answers the
// test gives one by one: sign-in, the player's standing, reports, screens.
#include <gtest/gtest.h>

#include <memory>

#include "online/my_score_center.h"
#include "online/scripted_games.h"
#include "services/app_links.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace pellumo::testing {
namespace {

// Each test gets its own game world whose score centre talks to games_. Calls to the client wait
// in games_.pending until the test answers them, oldest first, with games_.Answer. games_.Take and
// Messages() return what has gathered since they were last called and empty it, so the lists
// compared below hold just the latest step.
class PlayGamesHalf : public ::testing::Test {
  protected:
    void SetUp() override {
        w_ = std::make_unique<GameWorld>();
        centre_ = w_->context.scoreCenter;
        ASSERT_TRUE(centre_);
        // The client goes in before any test step, and the messages requested while the world
        // started are then dropped, so that the exact message lists in the tests start from
        // nothing.
        centre_->SetPlayGamesClient(&games_, ids_);
        w_->Shell().TakeRequestedMessages();
    }
    // The client is taken off while the centre still exists, since centre_ is a plain pointer into
    // the world that w_ destroys. It is null when the assertion in SetUp failed.
    void TearDown() override {
        if (centre_) centre_->SetPlayGamesClient(nullptr, ids_);
        w_.reset();
    }
    // Leaves the centre signed in with no call waiting and no message left over. Both standing
    // queries are answered with 0. Left waiting, they would swallow the first answers that a test
    // means for its own calls.
    void SignIn() {
        centre_->SignInToGooglePlay();
        games_.Answer(true);
        if (!games_.pending.empty()) {  // the standing, when results go there
            games_.Answer(true, 0);
            games_.Answer(true, 0);
        }
        games_.Take();
        w_->Shell().TakeRequestedMessages();
    }
    std::vector<std::string> Messages() { return w_->Shell().TakeRequestedMessages(); }
    // Builds the expected text through the same lookup and rewording as the game's message, so the
    // tests don't depend on the wording of one language.
    std::string Notice() const {
        return services::ChangeGameCenterToGameCircle(
            w_->context.language.Localize("Log in Game Center"));
    }

    // Declared before w_, so it is destroyed after the world whose centre holds a pointer to it.
    ScriptedGames games_;
    online::PlayGamesIds ids_;
    std::unique_ptr<GameWorld> w_;
    online::MyScoreCenter* centre_ = nullptr;
};

TEST_F(PlayGamesHalf, SignInConfiguresEveryTimeAndAFailureShowsTheNoticeOncePerRun) {
    // The same centre is used for all three attempts, because what is tested is its memory of
    // having shown the notice: attempt 0 gives one message, attempts 1 and 2 an empty list. The
    // four calls must come again each time, so no configuration is carried over from a failed
    // attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        centre_->SignInToGooglePlay();
        EXPECT_EQ(games_.Take(),
                  (std::vector<std::string>{"configure+id", "debug", "activate", "signin"}));
        games_.Answer(false);
        EXPECT_EQ(Messages(),
                  attempt == 0 ? std::vector<std::string>{Notice()} : std::vector<std::string>{})
            << attempt;
    }
    EXPECT_FALSE(centre_->IsLoggedInToGooglePlay());
}

TEST_F(PlayGamesHalf, AScreenAskedForWhileSignedOutShowsTheNoticeEveryTimeAndSignsIn) {
    // Screen 0 is asked for twice, so a notice shown once for each screen would fail on the third
    // pass.
    for (int which : {0, 1, 0}) {
        centre_->ShowGoogleLeaderboard(which);
        const auto calls = games_.Take();
        EXPECT_EQ(calls.back(), "signin");
        // Checked before the sign-in is answered, so the notice comes from asking for the screen
        // and not from the failure.
        EXPECT_EQ(Messages(), std::vector<std::string>{Notice()}) << which;
        games_.Answer(false);
        // A failed sign-in can bring a notice of its own. It is thrown away here so that the next
        // pass again finds exactly one message.
        Messages();
    }
    SignIn();
    centre_->ShowGoogleLeaderboard(0);
    centre_->ShowGoogleLeaderboard(1);
    // Once signed in, the same requests open the screens directly: 0 the leaderboards, 1 the
    // achievements, with no further sign-in between them.
    EXPECT_EQ(games_.Take(), (std::vector<std::string>{"leaderboards", "achievements"}));
}

TEST_F(PlayGamesHalf, ReadyNeedsBothStandingsAndAFailedQueryChangesNothing) {
    // The starting values differ from every answer below, so a kept value can be told from a
    // loaded one: 150000 must survive the failed query, while 12 must give way to 40.
    centre_->KnowStanding(150000, 12);
    centre_->SignInToGooglePlay();
    games_.Answer(true);      // results go to Play Games (1070 never stored): the standing loads
    games_.Answer(false);     // best time
    games_.Answer(true, 40);  // won games
    EXPECT_EQ(centre_->Known().bestTime, 150000);
    EXPECT_EQ(centre_->Known().winCount, 40);
    EXPECT_EQ(Messages(), std::vector<std::string>{});

    centre_->LoadOnlineBestScoresForGoogle();
    games_.Answer(true, 120000);
    // The won-games success of the first load must not count for this one. If it were still
    // remembered, the best time alone would complete the pair and the ready message would come one
    // answer too early.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    games_.Answer(true, 41);
    EXPECT_EQ(centre_->Known().bestTime, 120000);
    // The count is looked up in the preferences and not through Known(), which shows that a loaded
    // standing is also stored.
    EXPECT_EQ(w_->preferences.GetInt(centre_->strLeaderboardWinCount, 0), 41);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{w_->context.language.Localize("Google Play") + " " +
                                       w_->context.language.Localize("is ready")});
}

TEST_F(PlayGamesHalf, AFailedReportKeepsTheResultUnreported) {
    SignIn();
    centre_->ReportToLeaderBoardForGooglePlay(180000);
    // The best time is sent at once, but the won games are first asked for, because the number to
    // send is the player's count on the board plus the games not yet reported.
    EXPECT_EQ(games_.Take(), (std::vector<std::string>{"score " + ids_.bestTime + " 180000",
                                                       "entry " + ids_.winCount}));
    games_.Answer(false);  // the best time
    games_.Answer(false);  // the won-games query: nothing more is sent
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});
    EXPECT_EQ(centre_->Known().unreportedBest, 180000);
    EXPECT_EQ(centre_->Known().unreportedCount, 1);
    // Both calls failed, yet the list holds a single message: a report says once how it went, not
    // once for each board.
    EXPECT_EQ(Messages(),
              std::vector<std::string>{w_->context.language.Localize("Submission has failed.")});

    // The next game takes both along; the won-games report fails this time.
    centre_->ReportToLeaderBoardForGooglePlay(200000);
    games_.Answer(true);
    games_.Answer(true, 10);
    games_.Answer(false);
    // The two halves are settled separately. The best time was accepted, so nothing of it is held,
    // while the failed count still holds the first game and this one, 1 + 1 = 2.
    EXPECT_EQ(centre_->Known().unreportedBest, 0);
    EXPECT_EQ(centre_->Known().unreportedCount, 2);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{w_->context.language.Localize("Submission has failed.")});
}

TEST_F(PlayGamesHalf, AWonGameReachesBothBoardsAndTheAchievementsItEarned) {
    SignIn();
    centre_->ReportToLeaderBoardForGooglePlay(150000);
    games_.Answer(true);       // best time
    games_.Answer(true, 249);  // the player's won games so far
    const auto calls = games_.Take();
    // The answer 249 plus this game makes 250, which is sent as the new count. At 100 games for
    // each achievement, 250 fills the first two and leaves 50 of 100 for the third. The fourth and
    // fifth would be at 0 and are not sent.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"score " + ids_.bestTime + " 150000",
                                        "entry " + ids_.winCount, "score " + ids_.winCount + " 250",
                                        "progress " + ids_.achievements[0] + " 100",
                                        "progress " + ids_.achievements[1] + " 100",
                                        "progress " + ids_.achievements[2] + " 50"}));
    // The best time has been accepted by now, but the message waits until the last report of the
    // game is answered.
    EXPECT_EQ(Messages(), std::vector<std::string>{});  // the count is still out
    games_.Answer(true);
    EXPECT_FALSE(centre_->HaveUnreportedScore());
    EXPECT_EQ(centre_->Known().winCount, 250);
    // "scores submitted", naming Play Games in every language's wording.
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              w_->context.language.Localize("Leaderboard scores submitted") +
                              " (Google Play Games)"});
}

TEST_F(PlayGamesHalf, TheLoginsAtStartSignInWhereResultsWentAndSendHeldResultsThere) {
    // Puts a result in the same held state that a failed report leaves behind, so no game has to
    // be played first.
    centre_->HoldBackResults(150000, 1);  // held from the last run
    centre_->StartOnlineLogins();         // never signed in here: the score centre's check alone
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});

    games_.signedInBefore = true;
    centre_->StartOnlineLogins();
    EXPECT_EQ(games_.Take(),
              (std::vector<std::string>{"configure+id", "debug", "activate", "signin"}));
    games_.Answer(true);
    // The standing is read back, and then the held results go to Play Games.
    EXPECT_EQ(games_.Take(), (std::vector<std::string>{
                                 "entry " + ids_.bestTime, "entry " + ids_.winCount,
                                 "score " + ids_.bestTime + " 150000", "entry " + ids_.winCount}));
}

TEST_F(PlayGamesHalf, SignedOutResultsWaitWithTheNoticeShownWithForce) {
    w_->preferences.SetString("username", "");
    // SignIn() was never called, so no call reaches the client. The result is kept as one
    // unreported game, and the player is told to log in.
    centre_->ReportToLeaderBoardForGooglePlay(150000);
    EXPECT_EQ(games_.Take(), std::vector<std::string>{});
    EXPECT_EQ(centre_->Known().unreportedCount, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{Notice()});
}

}  // namespace
}  // namespace pellumo::testing
