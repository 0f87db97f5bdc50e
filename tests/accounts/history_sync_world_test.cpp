// SPDX-License-Identifier: Apache-2.0
// The same history on two devices of one player: two games, each with a data
// folder of its own, against the real history service on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <regex>
#include <set>

#include "accounts/account_client.h"
#include "accounts/history_sync.h"
#include "common/history_lines.h"
#include "online/score_server.h"
#include "platform/desktop/curl_http.h"
#include "server/server_app.h"
#include "servers/test_backend.h"
#include "support/game_world.h"
#include "support/wait_for.h"

namespace pellumo::testing {
namespace {

namespace fs = std::filesystem;

// The server gets this value at start, and the forms send the same one back as "secure"; log-in
// forms send kLoginSecret as "secureid" instead.
constexpr char kSecret[] = "account-secret-of-the-history-tests";
constexpr char kLoginSecret[] = "login-secret-of-the-history-tests";

// One account and history service and any number of games, all under one temporary folder. The
// helpers speak to the service in two ways: Post and what builds on it send plain forms, as a
// check independent of the game, while Device, SignIn and Settle drive real games whose
// HistorySync does the exchange. The database and each device's data folder stay on disk until
// TearDown, so a server or a device can be dropped and made again with its records intact.
class HistorySyncWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        PELLUMO_SKIP_WITHOUT_TEST_BACKEND();
        dir_ = TestFolder("pellumo-history-sync-");
        StartServer();
    }
    void TearDown() override {
        // The games go before the HTTP clients, because each engine holds a plain pointer to a
        // client that http_ owns. Left to the destructor, members would go in reverse order of
        // declaration, clients first.
        devices_.clear();
        http_.clear();
        app_.reset();
        fs::remove_all(dir_);
    }
    // Runs in SetUp and again in mid-test to bring the service back. The database path is the same
    // each time, so accounts, sessions and games outlive a restart, but the port may differ and is
    // read anew into port_.
    void StartServer() {
        server::ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = kScoreKey;
        options.guest_secret = kGuestSecret;
        options.account_secret = kSecret;
        options.account_login_secret = kLoginSecret;
        options.threads = 4;
        ServerStartError backend_error;
        ASSERT_TRUE(backend_.Apply(options, &backend_error)) << backend_error.message;
        server::ServerHooks hooks;
        hooks.port_override = 0;  // every device is made again after a restart of the server
        hooks.password_cost = server::PasswordCost::Minimum();
        std::string error;
        app_ = server::ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
        port_ = app_->port();
    }
    std::string Post(const std::string& path, const httplib::Params& form, int* status = nullptr) {
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Post(path.c_str(), form);
        // Status 0 means that no answer came at all, so an unreachable server cannot be mistaken
        // for one that refused with 400 or 401.
        if (status) *status = res ? res->status : 0;
        return res ? res->body : std::string();
    }
    // Finds the code in the mail written last, so it must be called before another mail goes out.
    // Files with equal times count as newer in turn, and a mail without a code gives an empty
    // string.
    std::string NewestCode() {
        app_->FlushMail();
        std::string newest;
        fs::file_time_type when{};
        for (const auto& e : fs::directory_iterator(dir_ / "outbox"))
            if (newest.empty() || e.last_write_time() >= when) {
                newest = e.path().string();
                when = e.last_write_time();
            }
        std::ifstream in(newest);
        const std::string body{std::istreambuf_iterator<char>(in), {}};
        std::smatch m;
        std::regex_search(body, m, std::regex("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}"));
        return m.str();
    }
    // A registered, activated player's session token.
    std::string SignUp(const std::string& email) {
        EXPECT_EQ(
            Post("/gas_php/account/register.php", {{"firstname", "F"},
                                                   {"lastname", "L"},
                                                   {"age", "30"},
                                                   {"sex", "1"},
                                                   {"country", "C"},
                                                   {"username", email.substr(0, email.find('@'))},
                                                   {"email", email},
                                                   {"password", "correct horse"},
                                                   {"mac", "m"},
                                                   {"secure", kSecret},
                                                   {"platform", "Android"},
                                                   {"app", "Pellumo"}}),
            "1");
        EXPECT_EQ(
            Post("/gas_php/account/activate.php", {{"code", NewestCode()}, {"secure", kSecret}}),
            "1");
        return LogIn(email);
    }
    std::string LogIn(const std::string& email) {
        const std::string record =
            Post("/gas_php/account/login.php",
                 {{"email", email}, {"password", "correct horse"}, {"secureid", kLoginSecret}});
        // The token is the last field of the comma-separated record. An answer without a comma
        // comes back whole, as npos + 1 wraps to 0, which is why the first test checks for 64
        // characters before going on.
        return record.substr(record.rfind(',') + 1);
    }

    // Device `n`, on its own data folder; made again, it is a restart.
    GameWorld& Device(int n) {
        // The old game is destroyed before its client is replaced on the next line, as its engine
        // still points to that client. References returned earlier for the same `n` are dead from
        // here on.
        devices_[n].reset();
        http_[n] = platform::MakeCurlHttpClient(10);
        services::ServicesConfig config;
        // The address is fixed when the device is made, so a device from before a server restart
        // must be made again to reach the new port.
        config.serverUrl = "http://127.0.0.1:" + std::to_string(port_);
        const fs::path data = dir_ / ("device" + std::to_string(n));
        fs::create_directories(data);
        devices_[n] = std::make_unique<GameWorld>(data, config);
        devices_[n]->engine.http = http_[n].get();
        return *devices_[n];
    }
    // Stores only the session token, with no log-in screen involved; the exchange itself happens
    // in the frames that follow, so Settle must come next.
    void SignIn(GameWorld& w, const std::string& token) {
        w.preferences.SetString(accounts::kPrefToken, token);
    }
    // Frames in real time until the device's exchanges are done.
    void Settle(GameWorld& w) {
        auto* sync = w.engine.Find<accounts::HistorySync>();
        ASSERT_NE(sync, nullptr);
        WaitFor(
            [&] {
                w.Frame();
                // Both must be quiet: the sync may have work left between two requests, and the
                // client may still carry a request of another part of the game.
                return sync->Idle() && !w.engine.http->Busy();
            },
            std::chrono::seconds(20), std::chrono::milliseconds(2));
    }
    // Plays a game and ends it early after `steps` removals.
    void PlayOne(GameWorld& w, int steps) {
        // The last game's notices closed, and a new deal.
        for (const auto* d : w.Dialogs()) w.Shell().PressDialogButton(d->id, 0);
        w.Advance(1);
        // A device's first game has no finished one before it, so a new deal is asked for only
        // when the stage says so.
        if (w.Game().Session()._GameStage == _FinishedGame) w.Game().onClickNew();
        w.StartPlaying();
        for (int i = 0; i < steps; ++i) w.PlayOneStep();
        w.Game().onClickEndDo();
        w.Advance(12);
    }
    // Reads the history afresh from the device and returns its ids. A set would silently swallow a
    // repeated id, so its size is compared with the number of entries.
    std::set<std::string> Ids(GameWorld& w) {
        w.Game().history().Load();
        std::set<std::string> ids;
        for (const auto& e : w.Game().history().entries()) ids.insert(e.id);
        EXPECT_EQ(ids.size(), w.Game().history().entries().size()) << "an id twice";
        return ids;
    }
    // The answer is a line "1", a line with the number of games, then one line a game; a player
    // without games gets "1\n0\n".
    std::string ServerGames(const std::string& token, int* status = nullptr) {
        return Post(common::kHistoryGetPath, {{"token", token}, {"from", "0"}}, status);
    }

    fs::path dir_;
    TestBackend backend_;
    int port_ = 0;
    std::unique_ptr<server::ServerApp> app_;
    std::map<int, std::unique_ptr<GameWorld>> devices_;
    std::map<int, std::unique_ptr<engine::HttpClient>> http_;
};

TEST_F(HistorySyncWorld, TwoDevicesOfOnePlayerMergeToOneHistoryAcrossOfflinePlayAndARestart) {
    const std::string token = SignUp("mo@example.org");
    ASSERT_EQ(token.size(), 64u);

    // Device 1 plays two games as a guest: they stay on it.
    GameWorld& one = Device(1);
    PlayOne(one, 3);
    PlayOne(one, 4);
    Settle(one);
    EXPECT_EQ(one.Game().history().NotUploaded().size(), 2u);
    EXPECT_EQ(ServerGames(token), "1\n0\n");

    // Signing in sends them.
    SignIn(one, token);
    Settle(one);
    EXPECT_TRUE(one.Game().history().NotUploaded().empty());

    // Device 2 signs in with games of its own, and gets device 1's.
    GameWorld& two = Device(2);
    PlayOne(two, 2);
    SignIn(two, token);
    Settle(two);
    // Two games from device 1 and one of its own.
    EXPECT_EQ(Ids(two).size(), 3u);

    // Offline: the server is gone while device 2 plays; the game waits.
    app_.reset();
    PlayOne(two, 5);
    Settle(two);
    // Only the game played offline waits; the one uploaded before the server went is not counted
    // again.
    EXPECT_EQ(two.Game().history().NotUploaded().size(), 1u);
    EXPECT_FALSE(two.engine.Find<accounts::HistorySync>()->LastError().empty());

    // Back, and after a restart of device 2, the waiting game goes up.
    StartServer();
    // Replaces the game behind `two`, which must not be used after this line. The token is not set
    // again: it comes from the device's stored preferences.
    GameWorld& again = Device(2);
    Settle(again);
    EXPECT_TRUE(again.Game().history().NotUploaded().empty());

    // Device 1, restarted, fetches at the start and has the same four games.
    GameWorld& oneAgain = Device(1);
    Settle(oneAgain);
    EXPECT_EQ(Ids(oneAgain), Ids(again));
    // Two guest games, one from device 2 before signing in and one played offline: 2 + 1 + 1.
    EXPECT_EQ(Ids(oneAgain).size(), 4u);
    const std::string onServer = ServerGames(token);
    EXPECT_EQ(onServer.substr(0, 4), "1\n4\n") << onServer;

    // Deleting the account deletes its games on the server.
    ASSERT_EQ(
        Post("/gas_php/account/new_code.php", {{"email", "mo@example.org"}, {"secure", kSecret}}),
        "1");
    EXPECT_EQ(Post("/gas_php/account/delete.php",
                   {{"code", NewestCode()}, {"secure", kSecret}, {"token", token}}),
              "1");
    int status = 0;
    ServerGames(token, &status);
    EXPECT_EQ(status, 401);
    // The same address can register again, and the new account starts empty, so the old games went
    // with the account rather than staying tied to the address.
    const std::string otherToken = SignUp("mo@example.org");
    EXPECT_EQ(ServerGames(otherToken), "1\n0\n");
}

TEST_F(HistorySyncWorld, TheServiceRefusesWhatItShouldAndKeepsEachGameOnce) {
    const std::string token = SignUp("lu@example.org");
    // Nine comma-separated fields with the id first, in the form the service also gives back, so
    // the text sent can be compared with the text fetched.
    const std::string game = "g1,1800000000,90000,10000,1,0,1,0,0\n";
    int status = 0;
    struct Case {
        const char* what;
        httplib::Params form;
        int status;
    } cases[] = {
        {"no token", {{"games", game}}, 401},
        {"a wrong token", {{"token", std::string(64, 'a')}, {"games", game}}, 401},
        {"a bad line", {{"token", token}, {"games", "g1,1,2\n"}}, 400},
        {"a space in an id", {{"token", token}, {"games", "g 1,1,1,1,1,1,1,1,1\n"}}, 400},
        {"a good game", {{"token", token}, {"games", game}}, 200},
        {"the same again", {{"token", token}, {"games", game}}, 200},
    };
    // The order matters: the good game is stored first and then sent again, which must succeed
    // without adding a second copy.
    for (const Case& c : cases) {
        Post(common::kHistoryPutPath, c.form, &status);
        EXPECT_EQ(status, c.status) << c.what;
    }
    std::string many;
    // The <= makes one line more than a request may carry: a limit of 100 would give 101.
    for (size_t i = 0; i <= common::kHistoryLinesPerRequest; ++i)
        many += "m" + std::to_string(i) + ",1,1,1,1,1,1,1,1\n";
    Post(common::kHistoryPutPath, {{"token", token}, {"games", many}}, &status);
    EXPECT_EQ(status, 400) << "more than one request's games";
    // Shows two things at once: the game sent twice is there once, and the refused requests, the
    // oversized one included, left nothing behind.
    EXPECT_EQ(ServerGames(token), "1\n1\n" + game);
    Post(common::kHistoryGetPath, {{"token", token}, {"from", "-1"}}, &status);
    EXPECT_EQ(status, 400);
}

}  // namespace
}  // namespace pellumo::testing
