// The game's games client and the score centre's Play Games half against
// the real pellumo-server on loopback, over libcurl, with the preferences in
// a temporary data folder that outlives one run of the game.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "online/games_service_client.h"
#include "online/my_score_center.h"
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
    // One run of the game on the data folder.
    void StartGame() {
        if (w_) w_->context.playGames.reset();
        w_.reset();
        services::ServicesConfig config;
        config.serverUrl = server_->url();
        w_ = std::make_unique<GameWorld>(dir_ / "data", config);
        w_->engine.http = http_.get();
        // The world's scene was made before its HTTP client was set: the games
        // client is made here as the game scene makes it.
        centre_ = w_->context.scoreCenter;
        w_->context.playGames = std::make_unique<online::GamesServiceClient>(
            config.serverUrl, http_.get(), &w_->preferences,
            [c = centre_] { return c->GetUserName(); });
        centre_->SetPlayGamesClient(w_->context.playGames.get(), {});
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
        w_->Game().iPuzzleScore = score;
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
    centre_->iBestTimePast = 0;
    centre_->iWinCountPast = 0;
    SignIn();
    EXPECT_TRUE(centre_->IsScoreSentToGooglePlay());
    EXPECT_EQ(centre_->iBestTimePast, 150000);
    EXPECT_EQ(centre_->iWinCountPast, 1);
}

TEST_F(GamesService, TwoHundredFiftyWonGamesEarnTheFirstTwoAchievementsAndHalfTheThird) {
    StartGame();
    SignIn();
    centre_->RecordAndReportScoreLevelForOnlineForGooolePlay(0, 249);
    UntilAnswered();
    WinGame(200000);
    EXPECT_EQ(centre_->iWinCountPast, 250);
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
    EXPECT_EQ(centre_->iUnreportedBestScore, 150000);
    EXPECT_EQ(centre_->iUnreportedCompletion, 1);
    const auto messages = w_->Shell().TakeRequestedMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        w_->context.language.Localize("Submission has failed.")),
              messages.end());
}

TEST_F(GamesService, NoServerAnsweringMeansNoSignInAndTheNoticeOnce) {
    StartGame();
    server_->Stop();
    centre_->StartupGooglePlayServiceDo();
    UntilAnswered();
    centre_->StartupGooglePlayServiceDo();
    UntilAnswered();
    EXPECT_FALSE(centre_->IsLoggedInToGooglePlay());
    EXPECT_FALSE(centre_->IsScoreSentToGooglePlay());
    EXPECT_EQ(w_->Shell().TakeRequestedMessages().size(), 1u);
}

}  // namespace
}  // namespace pellumo::testing
