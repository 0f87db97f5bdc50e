// SPDX-License-Identifier: Apache-2.0
// The game's games client and the score centre's Play Games half against
// the real pellumo-server on loopback, over libcurl, with the preferences in
// a temporary data folder that outlives one run of the game.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "online/my_score_center.h"
#include "online/score_scene.h"
#include "online/score_server.h"
#include "platform/desktop/curl_http.h"
#include "support/game_world.h"
#include "ui/localization.h"

namespace pellumo::testing {
namespace {

using namespace std::chrono_literals;

class GamesService : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-games-client-");
        server_ = std::make_unique<ScoreServer>(dir_ / "server");
        std::filesystem::create_directories(dir_ / "server");
        std::filesystem::create_directories(dir_ / "data");
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        http_ = platform::MakeCurlHttpClient(5);
    }
    void TearDown() override {
        if (w_) w_->context.playGames.reset();
        w_.reset();
        http_.reset();
        server_.reset();
        std::filesystem::remove_all(dir_);
    }
    // One run of the game on the data folder; `watched`: with the
    // connectivity watcher asking the server's health address.
    void StartGame(bool watched = false) {
        if (w_) w_->context.playGames.reset();
        w_.reset();
        services::ServicesConfig config;
        config.serverUrl = server_->url();
        if (watched) config.checkUrl = server_->url() + "/health";
        w_ = std::make_unique<GameWorld>(dir_ / "data", config);
        w_->engine.http = http_.get();
        // The world's scene was made before its HTTP client was set: the games
        // client is made now, as the game scene makes it.
        ConnectPlayGames(w_->context);
        centre_ = w_->context.scoreCenter;
        w_->Shell().TakeRequestedMessages();
    }
    void UntilAnswered() { ASSERT_TRUE(w_->FramesUntilAnswered(*http_)); }
    void SignIn() {
        centre_->StartupGooglePlayServiceDo();
        UntilAnswered();
        ASSERT_TRUE(centre_->IsLoggedInToGooglePlay());
        w_->Shell().TakeRequestedMessages();
    }
    void WinGame(int32_t score) {
        w_->Game().SetTimeScore(score);
        w_->Game().ReportToLeaderBoard();
        UntilAnswered();
    }
    std::string Achievements() {
        auto& prefs = w_->preferences;
        httplib::Client client("127.0.0.1", server_->port());
        httplib::Headers h{
            {"Authorization", "Bearer " + prefs.GetString(online::kGamesTokenKey, "")}};
        auto r = client.Post("/games/achievements", h,
                             "player=" + std::to_string(prefs.GetInt(online::kGamesPlayerKey, 0)),
                             "application/x-www-form-urlencoded");
        return r ? r->body : "";
    }

    std::filesystem::path dir_;
    std::unique_ptr<ScoreServer> server_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<GameWorld> w_;
    online::MyScoreCenter* centre_ = nullptr;
};

TEST_F(GamesService, AWonGameGoesToTheGamesServiceAndIsReadBackAtTheNextStart) {
    StartGame();
    SignIn();
    EXPECT_TRUE(centre_->IsScoreSentToGooglePlay());  // 1070 never stored: results go there
    auto scoreCentre = [this] {
        std::string lists;
        for (const char* table : {"1&order=ASC", "2&order=DESC"})
            lists += server_->Get(std::string("/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_") +
                                  table + "&fromindex=0&timeflag=alltime&name=-");
        return lists;
    };
    const std::string before = scoreCentre();
    WinGame(150000);
    EXPECT_FALSE(centre_->HaveUnreportedScore());
    EXPECT_EQ(scoreCentre(), before);  // the score centre saw nothing of the game
    EXPECT_EQ(w_->Shell().TakeRequestedMessages().size(), 1u);  // "scores submitted"

    StartGame();
    centre_->KnowStanding(0, 0);
    SignIn();
    EXPECT_TRUE(centre_->IsScoreSentToGooglePlay());
    EXPECT_EQ(centre_->Known().bestTime, 150000);
    EXPECT_EQ(centre_->Known().winCount, 1);
}

TEST_F(GamesService, AfterARestartTheFirstGoodChecksSignInAndReadTheStandingBack) {
    StartGame();
    SignIn();
    WinGame(150000);
    ASSERT_FALSE(centre_->HaveUnreportedScore());

    StartGame(true);
    centre_->KnowStanding(0, 0);
    EXPECT_FALSE(centre_->IsLoggedInToGooglePlay());
    // The second good check in a row starts the one-time log-ins.
    for (int check = 0; check < 2; ++check) {
        w_->Advance(check == 0 ? 1.1 : 10.1);
        UntilAnswered();
        UntilAnswered();
    }
    EXPECT_TRUE(centre_->IsLoggedInToGooglePlay());
    EXPECT_TRUE(centre_->IsScoreSentToGooglePlay());
    EXPECT_EQ(centre_->Known().bestTime, 150000);
    EXPECT_EQ(centre_->Known().winCount, 1);
    const auto messages = w_->Shell().TakeRequestedMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        w_->context.language.Localize("Google Play") + " " +
                            w_->context.language.Localize("is ready")),
              messages.end());
}

TEST_F(GamesService, TheScreensShowTheResultOverTheScoreSceneAndBackClosesOnlyThem) {
    StartGame();
    SignIn();
    WinGame(150000);
    auto* overlay = w_->engine.Find<online::GamesOverlay>();
    ASSERT_TRUE(overlay);
    w_->Game().menus().onClickScore(1);
    w_->Frame();
    w_->Frame();
    auto* scene = w_->engine.Find<online::ScoreSceneController>();
    ASSERT_TRUE(scene && scene->bGooglePlayMode);
    const std::string name = w_->context.playGames->PlayerName();
    using Row = online::GamesBoardRow;
    using Status = online::GamesOverlay::Status;

    scene->onClickGooglePlayGames();
    EXPECT_EQ(overlay->status(), Status::kLoading);
    EXPECT_EQ(w_->DialogsOpen(), 1);  // the board and the toolbar wait
    UntilAnswered();
    EXPECT_EQ(overlay->status(), Status::kShown);
    EXPECT_EQ(overlay->Rows(0), (std::vector<Row>{{"1", name, "2:30", true, false}}));
    EXPECT_EQ(overlay->Rows(1), (std::vector<Row>{{"1", name, "1", true, false}}));
    w_->engine.input.backPressed = true;
    w_->Frame();
    w_->Frame();
    EXPECT_EQ(overlay->status(), Status::kClosed);
    EXPECT_EQ(w_->DialogsOpen(), 0);
    EXPECT_EQ(w_->engine.ActiveScene(), "ScoreScene");

    scene->onClickGooglePlayGamesAchivements();
    UntilAnswered();
    EXPECT_EQ(overlay->status(), Status::kShown);
    EXPECT_EQ(overlay->screen(), online::GamesScreen::kAchievements);
    EXPECT_EQ(overlay->Progress(), (std::array<int, 5>{1, 0, 0, 0, 0}));
    overlay->Close();  // its Back button
    EXPECT_EQ(w_->DialogsOpen(), 0);
    w_->engine.input.backPressed = true;
    w_->Frame();
    w_->Frame();
    EXPECT_EQ(w_->engine.ActiveScene(), "MahjongScene");
}

TEST_F(GamesService, TwoHundredFiftyWonGamesEarnTheFirstTwoAchievementsAndHalfTheThird) {
    StartGame();
    SignIn();
    centre_->RecordAndReportScoreLevelForOnlineForGooolePlay(0, 249);
    UntilAnswered();
    WinGame(200000);
    EXPECT_EQ(centre_->Known().winCount, 250);
    const online::PlayGamesIds ids;
    EXPECT_EQ(Achievements(), ids.achievements[0] + "\t100\n" + ids.achievements[1] + "\t100\n" +
                                  ids.achievements[2] + "\t50\n" + ids.achievements[3] + "\t0\n" +
                                  ids.achievements[4] + "\t0\n");
}

TEST_F(GamesService, ARefusedTokenLeavesTheResultUnreported) {
    StartGame();
    SignIn();
    w_->preferences.SetString(online::kGamesTokenKey, std::string(64, 'a'));
    WinGame(150000);
    EXPECT_EQ(centre_->Known().unreportedBest, 150000);
    EXPECT_EQ(centre_->Known().unreportedCount, 1);
    const auto messages = w_->Shell().TakeRequestedMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        w_->context.language.Localize("Submission has failed.")),
              messages.end());
}

TEST_F(GamesService, NoServerAnsweringMeansNoSignInAndTheNoticeOnce) {
    StartGame();
    // Stopped only after the game has started, because the game's configuration takes the address
    // from the running server.
    server_->Stop();
    centre_->StartupGooglePlayServiceDo();
    UntilAnswered();
    // The second attempt fails just like the first but adds no message, so the count below stays
    // at 1.
    centre_->StartupGooglePlayServiceDo();
    UntilAnswered();
    EXPECT_FALSE(centre_->IsLoggedInToGooglePlay());
    EXPECT_FALSE(centre_->IsScoreSentToGooglePlay());
    EXPECT_EQ(w_->Shell().TakeRequestedMessages().size(), 1u);
}

}  // namespace
}  // namespace pellumo::testing
