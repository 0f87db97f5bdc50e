// SPDX-License-Identifier: Apache-2.0
// Every kind of reply the game reads, from a server that sends what no real
// one would: garbage, bytes that are no UTF-8, 50 MB, a body that never ends
// or never finishes, and absurd numbers. For each the game says what went
// wrong in its own words, holds no more of the reply than its limit, and
// keeps what it had. A server that goes on misbehaving is asked a few times a
// minute at most.
#include "support/hostile_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_rules.h"
#include "accounts/ui_account_manager.h"
#include "common/account_settings.h"
#include "engine/http.h"
#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "online/my_score_center.h"
#include "online/score_protocol.h"
#include "online/score_scene.h"
#include "platform/desktop/curl_http.h"
#include "services/app_links.h"
#include "services/guest_names.h"
#include "session/scenes.h"
#include "support/game_world.h"
#include "support/test_seed.h"

namespace pellumo::testing {
namespace {

using Shape = HostileReply::Shape;
namespace fs = std::filesystem;

constexpr size_t kFiftyMegabytes = 50u * 1000 * 1000;

std::string Garbage() {
    static const char bytes[] = "\x01\xff\xfe\x00 nonsense \x7f\x1b[2J";
    return std::string(bytes, sizeof bytes - 1);
}

struct Hostile {
    const char* what;
    HostileReply reply;
};

// What every kind of reply gets; each kind adds its own absurd numbers.
std::vector<Hostile> EveryKindGets() {
    return {
        {"garbage", {200, Garbage()}},
        {"no UTF-8", {200, "guest\xff\xfe\xc0\x80 Failed? no: \xed\xa0\x80"}},
        {"50 MB with its length", {200, std::string(kFiftyMegabytes, 'a')}},
        {"50 MB without a length", {200, std::string(kFiftyMegabytes, 'b'), Shape::kChunked}},
        {"a reply that never ends", {200, std::string(1 << 16, 'c'), Shape::kEndless}},
        {"a reply that never finishes", {200, "guest-", Shape::kTrickle}},
        {"a connection cut short", {200, "guest1234567 and then", Shape::kCutShort}},
        {"binary as text", {200, std::string(4096, '\x80')}},
        {"a 31-digit number", {200, "1234567890123456789012345678901"}},
    };
}

// The preferences the game keeps of the player: none of them may change.
const char* const kKept[] = {"username",
                             "guestusername",
                             "email",
                             "userID",
                             "token",
                             "age",
                             "firstname",
                             "iUnreportedBestScore",
                             "iUnreportedCompletion",
                             "key1067",
                             "key1068",
                             online::kGamesTokenKey,
                             online::kGamesNameKey};

class HostileServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pellumo-hostile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        w_.reset();
        http_.reset();
        server_.reset();
        fs::remove_all(dir_);
    }
    // A fresh game, client and server for each case: the client's record of
    // the largest reply it held is then this case's.
    void StartGame(const std::string& signedInAs = "") {
        w_.reset();
        http_.reset();
        server_ = std::make_unique<HostileServer>();
        // A short time-out: a reply that never finishes costs 2 s.
        http_ = platform::MakeCurlHttpClient(2);
        services::ServicesConfig config;
        config.serverUrl = server_->url();
        config.scoreKey = "key-of-the-hostile-server-tests";
        config.guestSecret = "guest-secret-of-the-hostile-server-tests";
        config.accountSecret = "account-secret";
        config.accountLoginSecret = "login-secret";
        fs::remove_all(dir_ / "data");
        w_ = std::make_unique<GameWorld>(dir_ / "data", config);
        w_->engine.http = http_.get();
        centre_ = w_->context.scoreCenter;
        auto& p = w_->preferences;
        p.SetString("username", signedInAs);
        p.SetString("guestusername", "guest0000000042");
        p.SetString("email", "lin@example.org");
        p.SetInt("userID", 42);
        p.SetString("token", std::string(64, 't'));
        p.SetInt("age", 30);
        p.SetString("firstname", "Lin");
        p.SetInt("iUnreportedBestScore", 65000);
        p.SetInt("iUnreportedCompletion", 2);
        p.SetInt("key1067", 70000);
        p.SetInt("key1068", 12);
        w_->Frame();
        w_->Shell().TakeRequestedMessages();
    }
    std::vector<std::string> Snapshot() const {
        std::vector<std::string> out;
        for (const char* key : kKept)
            out.push_back(std::string(key) + "=" +
                          (w_->preferences.HasKey(key)
                               ? w_->preferences.GetString(key, "") + "/" +
                                     std::to_string(w_->preferences.GetInt(key, 0))
                               : std::string("(none)")));
        return out;
    }
    void UntilAnswered() { ASSERT_TRUE(w_->FramesUntilAnswered(*http_)); }
    std::string L(const char* key) const { return w_->context.language.Localize(key); }
    std::vector<std::string> Messages() { return w_->Shell().TakeRequestedMessages(); }

    accounts::UiAccountManager* OpenAccounts() {
        w_->Game().menus().onClickGroup();
        w_->Frame();
        w_->Frame();
        return w_->engine.Find<accounts::UiAccountManager>();
    }

    // One kind of reply: how to make the game ask, what it then says, and the
    // most of a reply it may hold.
    struct Kind {
        const char* name;
        std::string path;  // the request the hostile replies go to
        std::vector<Hostile> absurd;
        size_t limit;
        std::string signedInAs;
        std::function<void()> before;                    // answers of the other requests
        std::function<void()> ask;                       // makes the game send it
        std::function<std::vector<std::string>()> told;  // what the player was told
        std::function<std::string()> expected;           // ... which must be this, once
        std::function<void()> unchanged;                 // what the game showed stays
        // Cases that read as a refusal, which this kind drops without a word.
        std::vector<std::string> silent = {};
    };

    void RunKind(const Kind& k) {
        std::vector<Hostile> cases = EveryKindGets();
        cases.insert(cases.end(), k.absurd.begin(), k.absurd.end());
        for (const Hostile& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.what);
            StartGame(k.signedInAs);
            server_->AnswerAll({200, "1"});
            if (k.before) k.before();
            server_->Answer(k.path, c.reply);
            const auto before = Snapshot();
            k.ask();
            UntilAnswered();
            const bool silent =
                std::find(k.silent.begin(), k.silent.end(), c.what) != k.silent.end();
            EXPECT_EQ(k.told(),
                      silent ? std::vector<std::string>{} : std::vector<std::string>{k.expected()});
            EXPECT_LE(http_->LargestReplyHeld(), k.limit);
            EXPECT_EQ(Snapshot(), before);
            if (k.unchanged) k.unchanged();
            for (int i = 0; i < 3; ++i) w_->Frame();  // and drawn without trouble
        }
    }

    fs::path dir_;
    std::unique_ptr<HostileServer> server_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<GameWorld> w_;
    online::MyScoreCenter* centre_ = nullptr;
};

std::string AccountPath(common::AccountRequest request) {
    return common::AccountSettings{}.Path(request);
}

TEST_F(HostileServerTest, TheBanCheckAndTheLogIn) {
    accounts::UiAccountManager* m = nullptr;
    auto ask = [&] {
        m = OpenAccounts();
        ASSERT_TRUE(m);
        m->LoginCanvas.Text("userNameToEmail") = "lin@example.org";
        m->LoginCanvas.Text("passwordName") = "lin-secret-1";
        ASSERT_TRUE(m->Press("login"));
    };
    auto told = [&] { return std::vector<std::string>{m->LoginCanvas.WarningMsg.text}; };
    auto stays = [&] {
        EXPECT_EQ(m->enabled(), accounts::UiAccountManager::Canvas::kLogin);
        EXPECT_EQ(w_->engine.ActiveScene(), "LoginScene");
    };
    const std::string banCheck = AccountPath(common::AccountRequest::kCheckBanned);
    RunKind({"ban check",
             banCheck,
             {{"a number with signs", {200, "-99999999999999999999"}}},
             accounts::kAccountReplyLimit,
             "",
             {},
             ask,
             told,
             [] { return std::string("Communication error"); },
             stays});
    RunKind({"log-in",
             AccountPath(common::AccountRequest::kLogin),
             {{"a record of absurd numbers",
               {200, "1,99999999999999999999,Lin,Feng,CN,lin_feng,-7,lin@example.org," +
                         std::string(64, 'n')}},
              {"a record without a number", {200, "1,,Lin,Feng,CN,lin_feng,30,x@example.org,t"}},
              {"a record whose name is no UTF-8",
               {200, "1,7,Lin,Feng,CN,lin\xff\xfe,30,x@example.org,t"}}},
             accounts::kAccountReplyLimit,
             "",
             [&] {
                 server_->Answer(banCheck, {200, "1"});
             },
             ask,
             told,
             [] { return std::string("Communication error"); },
             stays});
}

TEST_F(HostileServerTest, TheGuestName) {
    RunKind({"guest name",
             std::string(services::kGuestNamePath.substr(0, services::kGuestNamePath.size() - 1)),
             {{"a name of 70 digits", {200, "guest" + std::string(70, '9')}}},
             services::kGuestNameReplyLimit,
             "",
             [&] {
                 w_->preferences.DeleteKey("guestusername");
                 w_->Shell().isInternetConnected = [] { return true; };
             },
             [&] { w_->Shell().GetGuestUserName(); },
             [&] { return Messages(); },
             [&] { return L("Communication error"); },
             [&] { EXPECT_FALSE(w_->preferences.HasKey("guestusername")); },
             {"a 31-digit number"}});
}

TEST_F(HostileServerTest, TheScorePages) {
    online::ScoreSceneController* scene = nullptr;
    RunKind(
        {"score page",
         std::string(online::kTopScoresPath.substr(0, online::kTopScoresPath.size() - 1)),
         {{"a negative rank and total",
           {200, "rows\t1\n1\tp\t60000\t2026-12-01 10:00:00\t1\nrank\t-3\nscore\t1\ntotal\t-9\n"}},
          {"a total past 32 bits",
           {200, "rows\t0\n\nrank\t1\nscore\t1\ntotal\t99999999999999999999\n"}}},
         online::kTopScoresReplyLimit,
         "Lin Feng",
         {},
         [&] {
             w_->engine.LoadScene("ScoreScene");
             w_->Frame();
             w_->Frame();
             scene = w_->engine.Find<online::ScoreSceneController>();
             ASSERT_TRUE(scene);
             UntilAnswered();  // what the scene asked for at its start
             Messages();
             scene->PickKind(2);
         },
         [&] { return Messages(); },
         [&] { return L("Communication error"); },
         [&] {
             EXPECT_EQ(centre_->GetTotalLoadedScoreCount(2), 0);
             EXPECT_FALSE(scene->BusyShown());
         }});
}

TEST_F(HostileServerTest, TheDeals) {
    int stage = 0;
    RunKind(
        {"deal",
         std::string(online::kGetGamePath.substr(0, online::kGetGamePath.size() - 1)),
         {{"a score below zero", {200, "_\n1\n2\n3\n4\n5\n6\n7\n8\nscore\t-5\ngame\tMAkxCTI=\n"}},
          {"a score past 32 bits",
           {200, "_\n1\n2\n3\n4\n5\n6\n7\n8\nscore\t99999999999\ngame\tMAkxCTI=\n"}}},
         engine::kDefaultReplyLimit,
         "Lin Feng",
         {},
         [&] {
             w_->StartPlaying();
             stage = w_->Game().Session()._GameStage;
             Messages();
             ASSERT_TRUE(w_->context.commands.Run(iVanta_NewChallenge));
         },
         [&] { return Messages(); },
         [&] { return L("Communication error"); },
         [&] {
             EXPECT_EQ(w_->Game().Session()._GameStage, stage);
             EXPECT_FALSE(w_->Game().Session().strGameChallenge.has_value());
             EXPECT_EQ(w_->DialogsOpen(), 0);
         }});
}

TEST_F(HostileServerTest, TheGamesService) {
    RunKind({"games sign-in",
             "/games/signin",
             {{"a player number past 32 bits",
               {200, "1\t99999999999\tguest1234567\t" + std::string(64, 'c')}},
              {"a name that is no UTF-8", {200, "1\t7\tguest\xff\xfe\t" + std::string(64, 'c')}}},
             engine::kDefaultReplyLimit,
             "",
             [&] { ConnectPlayGames(w_->context); },
             [&] { centre_->StartupGooglePlayServiceDo(); },
             [&] { return Messages(); },
             [&] { return services::ChangeGameCenterToGameCircle(L("Log in Game Center")); },
             [&] { EXPECT_FALSE(centre_->IsLoggedInToGooglePlay()); }});
    online::GamesOverlay* overlay = nullptr;
    RunKind(
        {"games leaderboard",
         "/games/top",
         {{"a rank below one", {200, "-4\t7\tguest1234567\t60000\n"}},
          {"a value past 64 bits", {200, "1\t7\tguest1234567\t99999999999999999999999\n"}}},
         online::kGamesTopReplyLimit,
         "Lin Feng",
         [&] {
             ConnectPlayGames(w_->context);
             server_->Answer("/games/signin", {200, "1\t7\tguest1234567\t" + std::string(64, 'c')});
             server_->Answer("/games/entry", {200, "1\t70000\t3"});  // the player's standing
             centre_->StartupGooglePlayServiceDo();
             UntilAnswered();
             ASSERT_TRUE(centre_->IsLoggedInToGooglePlay());
             Messages();
         },
         [&] {
             overlay = w_->engine.Find<online::GamesOverlay>();
             ASSERT_TRUE(overlay);
             centre_->ShowGoogleLeaderboard(0);
         },
         [&] { return Messages(); },
         [&] { return L("Communication error"); },
         [&] { EXPECT_EQ(overlay->status(), online::GamesOverlay::Status::kFailed); }});
}

// The whole game against a server that answers everything but its health
// check with nonsense, for three minutes of the game's clock, its player's
// name wanted every quarter of a second: each kind of request goes out a few
// times a minute at most. The health check is the connectivity watcher's,
// which keeps its own fixed pace.
TEST_F(HostileServerTest, AMisbehavingServerIsAskedAFewTimesAMinuteAtMost) {
    const unsigned seed = TestSeed("AMisbehavingServerIsAskedAFewTimesAMinuteAtMost");
    for (const Hostile& c : EveryKindGets()) {
        if (c.reply.shape == Shape::kTrickle) continue;  // three minutes of time-outs
        SCOPED_TRACE(c.what);
        StartGame();
        w_->engine.random.Seed(seed);
        w_->preferences.DeleteKey("guestusername");
        server_->AnswerAll(c.reply);
        server_->Answer("/health", {200, "ok"});
        w_->Shell().isInternetConnected = [] { return true; };
        std::map<std::string, std::array<int, 3>> perMinute;
        const double start = w_->engine.Time();
        while (w_->engine.Time() - start < 180) {
            centre_->GetUserName();
            w_->Advance(0.25);
            UntilAnswered();
            const int minute = std::min(2, int((w_->engine.Time() - start) / 60));
            for (const auto& path : server_->TakeAsked())
                if (path != "/health") ++perMinute[path][size_t(minute)];
        }
        ASSERT_FALSE(perMinute.empty());
        for (const auto& [path, counts] : perMinute) {
            SCOPED_TRACE(path);
            // Waits of 1 s doubling to 5 min, each at least half its length.
            EXPECT_LE(counts[0], 8);
            EXPECT_LE(counts[1], 2);
            EXPECT_LE(counts[2], 1);
        }
        EXPECT_EQ(Snapshot()[0], "username=/0");
    }
}

// The best time and win count the game asks for by itself are asked again
// when the answer was nonsense, less and less often, a pair at a time, until
// the server answers; then no more.
TEST_F(HostileServerTest, TheBestScoresAreAskedAgainLaterUntilTheServerAnswers) {
    const unsigned seed = TestSeed("TheBestScoresAreAskedAgainLaterUntilTheServerAnswers");
    const std::string path =
        std::string(online::kGetScorePath.substr(0, online::kGetScorePath.size() - 1));
    for (const Hostile& c : EveryKindGets()) {
        if (c.reply.shape == Shape::kTrickle) continue;  // minutes of time-outs
        // Text without '_' is the server's "nothing known yet": an answer.
        if (c.reply.body.find_first_not_of("0123456789") == std::string::npos) continue;
        SCOPED_TRACE(c.what);
        StartGame("Lin Feng");
        w_->engine.random.Seed(seed);
        server_->AnswerAll(c.reply);
        auto runFor = [this, &path](double seconds) {
            std::array<int, 3> perMinute{};
            const double start = w_->engine.Time();
            while (w_->engine.Time() - start < seconds) {
                w_->Advance(0.25);
                UntilAnswered();
                const int minute = std::min(2, int((w_->engine.Time() - start) / 60));
                for (const auto& asked : server_->TakeAsked())
                    if (asked == path) ++perMinute[size_t(minute)];
            }
            return perMinute;
        };
        const int64_t known = centre_->Known().bestTime;
        centre_->LoadOnlineBestScores();
        const auto bad = runFor(180);
        // Pairs after waits of 1 s doubling to 5 min, each at least half its length.
        EXPECT_LE(bad[0], 2 * 8);
        EXPECT_LE(bad[1], 2 * 2);
        EXPECT_LE(bad[2], 2 * 1);
        EXPECT_GE(bad[0], 2 * 4);                           // it does keep trying
        EXPECT_EQ(centre_->Known().bestTime, known);        // what was known stays
        EXPECT_EQ(Messages(), std::vector<std::string>{});  // asked by itself: silently

        server_->AnswerAll({200, "_kolt_succeeded_61000"});
        runFor(300);  // the longest wait
        EXPECT_EQ(centre_->Known().bestTime, 61000);
        EXPECT_EQ(runFor(600), (std::array<int, 3>{}));  // answered: no more asking

        // With results held back, their submission asks what it needs: a
        // failed pair is not asked again by itself.
        centre_->HoldBackResults(centre_->Known().unreportedBest, 1);
        server_->AnswerAll(c.reply);
        centre_->LoadOnlineBestScores();
        EXPECT_EQ(runFor(600), (std::array<int, 3>{2, 0, 0}));
        centre_->HoldBackResults(centre_->Known().unreportedBest, 0);
    }
}

// The same for the standing on the games service, where results go once the
// player signed in there.
TEST_F(HostileServerTest, ThePlayGamesStandingIsAskedAgainLaterUntilTheServiceAnswers) {
    const unsigned seed = TestSeed("ThePlayGamesStandingIsAskedAgainLaterUntilTheServiceAnswers");
    StartGame();
    w_->engine.random.Seed(seed);
    ConnectPlayGames(w_->context);
    server_->AnswerAll({200, Garbage()});
    server_->Answer("/games/signin", {200, "1\t7\tguest1234567\t" + std::string(64, 'c')});
    centre_->StartupGooglePlayServiceDo();
    UntilAnswered();
    ASSERT_TRUE(centre_->IsScoreSentToGooglePlay());
    int asked = 0;
    const double start = w_->engine.Time();
    while (w_->engine.Time() - start < 60) {
        w_->Advance(0.25);
        UntilAnswered();
        for (const auto& path : server_->TakeAsked()) asked += path == "/games/entry";
    }
    EXPECT_GE(asked, 2 * 4);
    EXPECT_LE(asked, 2 * 8);
    server_->Answer("/games/entry", {200, "1\t61000\t3"});
    while (w_->engine.Time() - start < 60 + 300) {
        w_->Advance(0.25);
        UntilAnswered();
    }
    EXPECT_EQ(centre_->Known().bestTime, 61000);
    EXPECT_EQ(centre_->Known().winCount, 61000);
    server_->TakeAsked();
}

// The sign-in to Play Games the game makes by itself at the start: one that
// failed is told once and tried again, silently and less and less often,
// until the service lets the player in; then what is held back goes there.
TEST_F(HostileServerTest, TheSignInAtTheStartIsTriedAgainLaterUntilItWorks) {
    const unsigned seed = TestSeed("TheSignInAtTheStartIsTriedAgainLaterUntilItWorks");
    StartGame();
    w_->engine.random.Seed(seed);
    w_->preferences.SetInt("key1070", 1);  // results go to Play Games
    ConnectPlayGames(w_->context);
    server_->AnswerAll({200, Garbage()});
    centre_->StartOnlineLogins();
    std::array<int, 3> perMinute{};
    const double start = w_->engine.Time();
    while (w_->engine.Time() - start < 180) {
        w_->Advance(0.25);
        UntilAnswered();
        const int minute = std::min(2, int((w_->engine.Time() - start) / 60));
        for (const auto& path : server_->TakeAsked())
            perMinute[size_t(minute)] += path == "/games/signin";
    }
    EXPECT_GE(perMinute[0], 4);
    EXPECT_LE(perMinute[0], 8);
    EXPECT_LE(perMinute[1], 2);
    EXPECT_LE(perMinute[2], 1);
    const auto told = Messages();  // and the welcome of the score centre's check
    EXPECT_EQ(std::count(told.begin(), told.end(),
                         services::ChangeGameCenterToGameCircle(L("Log in Game Center"))),
              1);
    EXPECT_FALSE(centre_->IsLoggedInToGooglePlay());

    centre_->HoldBackResults(65000, 1);
    server_->Answer("/games/signin", {200, "1\t7\tguest1234567\t" + std::string(64, 'c')});
    server_->Answer("/games/entry", {200, "0"});
    server_->Answer("/games/score", {200, "1"});
    server_->Answer("/games/progress", {200, "1"});
    while (w_->engine.Time() - start < 180 + 300) {
        w_->Advance(0.25);
        UntilAnswered();
    }
    EXPECT_TRUE(centre_->IsLoggedInToGooglePlay());
    EXPECT_EQ(centre_->Known().unreportedCount, 0);  // sent where results go
    EXPECT_EQ(centre_->Known().unreportedBest, 0);
    server_->TakeAsked();
    while (w_->engine.Time() - start < 180 + 300 + 600) {
        w_->Advance(0.25);
        UntilAnswered();
    }
    const auto later = server_->TakeAsked();
    EXPECT_EQ(std::count(later.begin(), later.end(), "/games/signin"), 0);  // signed in: no more
}

}  // namespace
}  // namespace pellumo::testing
