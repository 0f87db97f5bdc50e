// SPDX-License-Identifier: Apache-2.0
// The account screens in a whole game, in this process, against the real
// account service on loopback over libcurl: what the screens call in the
// score centre, and what they leave in the preferences.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "accounts/ui_account_manager.h"
#include "online/score_server.h"
#include "platform/desktop/curl_http.h"
#include "server/base/crypto.h"
#include "server/server_app.h"
#include "support/game_world.h"

namespace pellumo::testing {
namespace {

namespace fs = std::filesystem;
using accounts::UiAccountManager;

// Both ends get the same two secrets: SetUp hands them to the server's options and to the game's
// configuration. They have to stay equal on the two sides, so change them here and not at one of
// the uses.
constexpr char kSecret[] = "account-secret-of-the-world-tests";
constexpr char kLoginSecret[] = "login-secret-of-the-world-tests";

// A player signed in nowhere who counts the score centre's log-ins.
struct CountingOnline : services::OnlineSeams {
    // Only the pointer is kept, so the counter must outlive this object. The fixture declares
    // logins_ before world_ for that reason.
    explicit CountingOnline(int* logins) : logins_(logins) {}
    bool IsScoreSentToGooglePlay() const override { return false; }
    void StartupGooglePlayServiceDo() override {}
    void CheckUserLogin() override { ++*logins_; }
    int32_t GetTotalWinCountToReport() const override { return 0; }
    int32_t GetBestScorePast() const override { return 0; }
    std::string GetUserName() const override { return "-"; }
    int* logins_;
};

// No language is loaded here: the screens show the language keys.
class AccountWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-account-world-");
        server::ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = kScoreKey;
        options.guest_secret = kGuestSecret;
        options.account_secret = kSecret;
        options.account_login_secret = kLoginSecret;
        options.threads = 4;
        server::ServerHooks hooks;
        hooks.port_override = 0;
        hooks.password_cost = server::PasswordCost::Minimum();
        std::string error;
        app_ = server::ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
        services::ServicesConfig config;
        config.serverUrl = "http://127.0.0.1:" + std::to_string(app_->port());
        config.accountSecret = kSecret;
        config.accountLoginSecret = kLoginSecret;
        world_ = std::make_unique<GameWorld>(dir_ / "data", config,
                                             std::make_unique<CountingOnline>(&logins_));
        http_ = platform::MakeCurlHttpClient(10);
        world_->engine.http = http_.get();
    }
    void TearDown() override {
        world_.reset();
        http_.reset();
        app_.reset();
        fs::remove_all(dir_);
    }
    UiAccountManager* Open() {
        world_->Game().menus().onClickGroup();
        world_->Frame();
        world_->Frame();
        return world_->engine.Find<UiAccountManager>();
    }
    // Frames in real time until every answer is in.
    void Settle() {
        testing::WaitFor(
            [&] {
                world_->Frame();
                return !http_->Busy();
            },
            std::chrono::seconds(10), std::chrono::milliseconds(2));
        world_->Frame();
        world_->Frame();
    }
    std::string NewestCode() {
        app_->FlushMail();  // the mail goes out on a thread of its own
        std::string newest;
        fs::file_time_type when{};
        for (const auto& e : fs::directory_iterator(dir_ / "outbox"))
            if (newest.empty() || e.last_write_time() >= when) {
                newest = e.path().string();
                when = e.last_write_time();
            }
        std::ifstream in(newest);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        std::regex_search(body, m, std::regex("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}"));
        return m.str();
    }
    engine::Preferences& Prefs() { return world_->preferences; }
    bool Open(const char* scene) { return world_->engine.IsSceneLoaded(scene); }

    fs::path dir_;
    std::unique_ptr<server::ServerApp> app_;
    int logins_ = 0;
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<engine::HttpClient> http_;
};

TEST_F(AccountWorld, OnlyAnActivatedLogInSignsInToTheScoreCentre) {
    UiAccountManager* m = Open();
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->ToggleCanvas("register"));
    m->RegisterCanvas.Text("userName") = "bo_player";
    m->RegisterCanvas.Text("Email") = " bo@example.org ";
    m->RegisterCanvas.Text("Password") = "bo-secret-1";
    ASSERT_TRUE(m->Press("register"));
    Settle();
    EXPECT_EQ(m->enabled(), UiAccountManager::Canvas::kActive);
    EXPECT_EQ(Prefs().GetString(kPrefUserName, ""), "bo_player");
    EXPECT_EQ(Prefs().GetString(accounts::kPrefTempEmail, ""), "bo@example.org");
    EXPECT_FALSE(Prefs().HasKey(accounts::kPrefToken));
    const std::string code = NewestCode();
    ASSERT_FALSE(code.empty());

    // Status 2: welcomed, the activation screen, no score-centre log-in.
    ASSERT_TRUE(m->ToggleCanvas("login"));
    EXPECT_EQ(m->LoginCanvas.Text("userNameToEmail"), "bo@example.org");
    m->LoginCanvas.Text("passwordName") = "bo-secret-1";
    world_->Shell().TakeRequestedMessages();
    ASSERT_TRUE(m->Press("login"));
    Settle();
    EXPECT_EQ(m->enabled(), UiAccountManager::Canvas::kActive);
    EXPECT_EQ(logins_, 0);
    EXPECT_EQ(pellumo::engine::Settings(&Prefs()).GetSwitchValue(_iSwitch_Acount_Activated, -1), 0);
    EXPECT_EQ(world_->Shell().TakeRequestedMessages(),
              std::vector<std::string>{"Welcome back bo_player"});
    // The password never reaches the preferences' file.
    m->ActiveCanvas.Text("Code") = code;
    ASSERT_TRUE(m->Press("activate"));
    Settle();
    EXPECT_FALSE(Open("LoginScene"));
    EXPECT_EQ(pellumo::engine::Settings(&Prefs()).GetSwitchValue(_iSwitch_Acount_Activated, -1), 1);

    // Status 1: the record and the session are kept, the score centre told once.
    m = Open();
    ASSERT_TRUE(m);
    m->LoginCanvas.Text("passwordName") = "bo-secret-1";
    ASSERT_TRUE(m->Press("login"));
    Settle();
    EXPECT_FALSE(Open("LoginScene"));
    EXPECT_EQ(logins_, 1);
    EXPECT_EQ(Prefs().GetString(accounts::kPrefEmail, ""), "bo@example.org");
    EXPECT_EQ(Prefs().GetString(accounts::kPrefToken, "").size(), 64u);
    EXPECT_GT(Prefs().GetInt(accounts::kPrefUserId, 0), 0);
    std::ifstream file(dir_ / "data" / "preferences.json");
    const std::string stored((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("bo-secret-1"), std::string::npos);

    // The details screen's wrong age is refused before sending; a session
    // the server no longer knows sends the player to log in again.
    m = Open();
    ASSERT_TRUE(m->Press("details"));
    m->DetailsCanvas.Text("Age") = "200";
    ASSERT_TRUE(m->Press("information"));
    EXPECT_EQ(m->DetailsCanvas.WarningMsg.tone, accounts::WarningLine::Tone::kRed);
    EXPECT_EQ(m->DetailsCanvas.WarningMsg.text, "Age is wrong");
    // Saved details are what the login screen shows from then on.
    m->DetailsCanvas.Text("firstName") = "Zo\xc3\xab";
    m->DetailsCanvas.Text("Country") = "Wales";
    m->DetailsCanvas.Text("Age") = "41";
    ASSERT_TRUE(m->Press("information"));
    Settle();
    EXPECT_EQ(m->DetailsCanvas.WarningMsg.tone, accounts::WarningLine::Tone::kGreen);
    EXPECT_EQ(m->sampleGetInformatio().firstName, "Zo\xc3\xab");
    EXPECT_EQ(m->sampleGetInformatio().country, "Wales");
    EXPECT_EQ(m->sampleGetInformatio().age, "41");
    Prefs().SetString(accounts::kPrefToken, std::string(64, 'f'));
    m->DetailsCanvas.Text("Age").clear();
    ASSERT_TRUE(m->Press("information"));
    Settle();
    EXPECT_EQ(m->enabled(), UiAccountManager::Canvas::kLogin);
    EXPECT_EQ(m->LoginCanvas.WarningMsg.text, "Please log in again");
    EXPECT_FALSE(Prefs().HasKey(accounts::kPrefToken));

    // The login command with a name stored logs out and opens nothing.
    m->Press("back");
    world_->Frame();
    world_->Frame();
    world_->Game().menus().onClickLogin();
    world_->Frame();
    world_->Frame();
    EXPECT_FALSE(Open("LoginScene"));
    EXPECT_EQ(Prefs().GetString(kPrefUserName, ""), "");
    world_->Game().menus().onClickLogin();
    world_->Frame();
    world_->Frame();
    EXPECT_TRUE(Open("LoginScene"));
}

TEST_F(AccountWorld, AnUnreachableServerNeverLeavesAScreenWaiting) {
    app_.reset();  // nothing listens any more
    UiAccountManager* m = Open();
    ASSERT_TRUE(m);
    m->LoginCanvas.Text("userNameToEmail") = "x@example.org";
    m->LoginCanvas.Text("passwordName") = "whatever-1";
    ASSERT_TRUE(m->Press("login"));
    EXPECT_EQ(m->LoginCanvas.WarningMsg.text, "Please wait");
    Settle();
    // The game's own words: what the transfer library said goes to the log.
    EXPECT_EQ(m->LoginCanvas.WarningMsg.text, "Communication error");
    EXPECT_EQ(m->LoginCanvas.WarningMsg.tone, accounts::WarningLine::Tone::kRed);
}

}  // namespace
}  // namespace pellumo::testing
