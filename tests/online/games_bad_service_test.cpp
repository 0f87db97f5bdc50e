// SPDX-License-Identifier: Apache-2.0
// The games client, the Play Games half and the games screens against a games
// service that fails or talks nonsense, answers no real server gives: a
// scripted one on loopback. The game plays on, results stay unreported with
// "Submission has failed.", a sign-in that went wrong shows the sign-in
// notice, and the screens say "Communication error".
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "online/my_score_center.h"
#include "platform/desktop/curl_http.h"
#include "services/app_links.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace pellumo::testing {
namespace {

using namespace std::chrono_literals;

// Runs a real HTTP server on a thread of its own and points a game world at it, so that requests
// pass through the actual curl client. A test sets the reply with Answer, starts something in the
// game, lets frames run until the reply has been handled, and then reads messages, overlay and
// unreported results. The reply and the list of asked paths are shared between the two threads
// under the mutex.
class BadGamesService : public ::testing::Test {
  protected:
    void SetUp() override {
        // The path is noted before a reply is chosen, so Asked lists well answered requests too.
        // Sign-in and standing have good replies of their own unless switched off; everything else
        // gets the status and body the test has set.
        server_.Post(
            R"(/games/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(mutex_);
                asked_.push_back(req.path);
                if (req.path == "/games/signin" && !badSignIn_) {
                    res.set_content("1\t7\tguest1234567\t" + std::string(64, 'c'), "text/plain");
                    return;
                }
                if (req.path == "/games/entry" && standingKnown_) {
                    res.set_content("0", "text/plain");  // no entry yet
                    return;
                }
                res.status = status_;
                res.set_content(body_, "text/plain");
            });
        // Binding first gives a free port that is known before the thread starts. Listening
        // blocks, hence the thread, and the wait keeps the first request from coming before the
        // server runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(testing::WaitFor([&] { return server_.is_running(); }));
        http_ = platform::MakeCurlHttpClient(5);
    }
    void TearDown() override {
        // The order matters: the world borrows the client by a raw pointer and must go first, then
        // the client. Stopping the server makes the listening call return, without which the join
        // would wait forever.
        w_.reset();
        http_.reset();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    void StartGame() {
        w_.reset();  // one world at a time: each puts its own log sink in place
        services::ServicesConfig config;
        config.serverUrl = "http://127.0.0.1:" + std::to_string(port_);
        w_ = std::make_unique<GameWorld>(std::filesystem::path(), config);
        // The world only borrows the client, which outlives it and serves each world a test
        // starts.
        w_->engine.http = http_.get();
        ConnectPlayGames(w_->context);
        centre_ = w_->context.scoreCenter;
        w_->Shell().TakeRequestedMessages();
    }
    // All three values change under one lock, so a request cannot get the new status with the old
    // body.
    void Answer(int status, std::string body, bool badSignIn) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        badSignIn_ = badSignIn;
    }
    // A fatal assertion inside a helper leaves only the helper; the test itself runs on and
    // reports its further failures too.
    void UntilAnswered() { ASSERT_TRUE(w_->FramesUntilAnswered(*http_)); }
    std::vector<std::string> Messages() { return w_->Shell().TakeRequestedMessages(); }
    std::string L(const char* key) { return w_->context.language.Localize(key); }
    // Returns the paths and empties the list in one step under the lock, so no request is lost or
    // listed twice.
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(asked_, {});
    }
    void PlayToTheEnd() {
        w_->StartPlaying();
        // The bound of 106 steps makes a game that gets stuck fail at the check below instead of
        // looping without end.
        for (int i = 0; i < 106 && w_->Game().Session()._GameStage == _PlayingGame; ++i)
            w_->PlayOneStep();
        ASSERT_EQ(w_->Game().Session()._GameStage, _FinishedGame);
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    bool badSignIn_ = false;
    // The player's standing, which the game loads by itself after signing
    // in, is answered well: a failed load would be asked again later.
    std::atomic<bool> standingKnown_{false};
    std::vector<std::string> asked_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<GameWorld> w_;
    online::MyScoreCenter* centre_ = nullptr;
};

struct BadAnswer {
    const char* what;
    int status;
    std::string body;
};

// Holds a zero byte in the middle, so its length must come from sizeof, less one for the
// terminator. Built from the bare pointer, the string would end at that byte.
constexpr char kGarbage[] = "\x01\xff\xfe\x00 \t\t\n\x7f nonsense";

// The last one is a well-formed reply, but to a sign-in. With status 200 it can be turned down
// only by its content, which shows that each reader checks the form it expects.
const BadAnswer kBadAnswers[] = {
    {"a 500", 500, "Try again later"},
    {"garbage", 200, std::string(kGarbage, sizeof kGarbage - 1)},
    {"an error page", 200, "<html><body>502 Bad Gateway</body></html>"},
    {"a reply of another request", 200, "1\t7\tguest1234567\t" + std::string(64, 'c')},
};

TEST_F(BadGamesService, ASignInAnsweredBadlyLeavesThePlayerSignedOutWithTheNoticeOnce) {
    for (const auto& bad : kBadAnswers) {
        if (bad.body.rfind("1\t7", 0) == 0) continue;  // a sign-in's own reply is a good one
        StartGame();
        Answer(bad.status, bad.body, true);
        // Two failed attempts in the same world must bring one notice between them, which the
        // single expected message below checks.
        for (int attempt = 0; attempt < 2; ++attempt) {
            centre_->StartupGooglePlayServiceDo();
            UntilAnswered();
        }
        EXPECT_FALSE(centre_->IsLoggedInToGooglePlay()) << bad.what;
        EXPECT_FALSE(centre_->IsScoreSentToGooglePlay()) << bad.what;
        EXPECT_EQ(w_->preferences.GetString(online::kGamesTokenKey, ""), "") << bad.what;
        EXPECT_EQ(Messages(), std::vector<std::string>{services::ChangeGameCenterToGameCircle(
                                  L("Log in Game Center"))})
            << bad.what;
    }
}

TEST_F(BadGamesService, BadAnswersToAWonGameKeepItUnreportedAndTheGameGoesOn) {
    for (const auto& bad : kBadAnswers) {
        StartGame();
        Answer(200, "", false);
        // The sign-in is followed by a load of the player's standing; the reply "0" lets that load
        // end well, so the only failures later are those of the won game.
        standingKnown_ = true;
        centre_->StartupGooglePlayServiceDo();
        UntilAnswered();
        ASSERT_TRUE(centre_->IsScoreSentToGooglePlay()) << bad.what;
        Messages();
        Asked();

        // Switched off before the game is played, so that the query for the won games is answered
        // badly as well.
        standingKnown_ = false;
        Answer(bad.status, bad.body, false);
        PlayToTheEnd();
        UntilAnswered();
        const int32_t score = w_->Game().Session().iPuzzleScore;
        // Both results are kept for a later report: the time of this game as the waiting best, and
        // one won game.
        EXPECT_EQ(centre_->Known().unreportedBest, score) << bad.what;
        EXPECT_EQ(centre_->Known().unreportedCount, 1) << bad.what;
        // The best time's report failed; the won-games query failed, which
        // sends nothing more and says nothing.
        const auto messages = Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), L("Submission has failed.")), 1)
            << bad.what;
        auto asked = Asked();  // two requests at once: in either order
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"/games/entry", "/games/score"})) << bad.what;

        // The game plays on: the next one deals, starts and takes taps.
        for (int t = 0; t < 40 && !w_->Game().Session().MayDealNew(); ++t) w_->Advance(0.5);
        // Open dialogs are closed with their first button before a new deal is asked for.
        for (const auto* d : w_->Dialogs()) w_->Shell().PressDialogButton(d->id, 0);
        w_->Frame();
        w_->Game().onClickNew();
        w_->StartPlaying();
        EXPECT_EQ(w_->Game().Session()._GameStage, _PlayingGame) << bad.what;
        // A step that lowers the live count by exactly one shows that taps still reach the board
        // after the failed reports.
        const int live = w_->LiveCount();
        w_->PlayOneStep();
        EXPECT_EQ(w_->LiveCount(), live - 1) << bad.what;
    }
}

TEST_F(BadGamesService, BadAnswersToTheScreensSayCommunicationErrorAndBackStillCloses) {
    for (const auto& bad : kBadAnswers) {
        StartGame();
        // The sign-in succeeds first, so the screens are opened by a signed-in player and only
        // their own request goes wrong.
        Answer(200, "", false);
        centre_->StartupGooglePlayServiceDo();
        UntilAnswered();
        Messages();
        Answer(bad.status, bad.body, false);
        // Looked up again in each round, since StartGame replaces the world and the overlay with
        // it.
        auto* overlay = w_->engine.Find<online::GamesOverlay>();
        ASSERT_TRUE(overlay);
        // Both boards are opened one after the other in the same world, so the second also shows
        // that a failed and closed screen can be opened again.
        for (int which : {0, 1}) {
            centre_->ShowGoogleLeaderboard(which);
            EXPECT_EQ(overlay->status(), online::GamesOverlay::Status::kLoading) << bad.what;
            UntilAnswered();
            EXPECT_EQ(overlay->status(), online::GamesOverlay::Status::kFailed) << bad.what;
            EXPECT_EQ(Messages(), std::vector<std::string>{L("Communication error")}) << bad.what;
            // One press of back closes the failed screen and is used up by that: no dialog of the
            // game opens from the same press.
            w_->engine.input.backPressed = true;
            w_->Frame();
            EXPECT_EQ(overlay->status(), online::GamesOverlay::Status::kClosed) << bad.what;
            EXPECT_EQ(w_->DialogsOpen(), 0) << bad.what;
        }
    }
}

}  // namespace
}  // namespace pellumo::testing
