// The real game, headless, against the real account service on loopback:
// register, activate with the mailed code, log out and in, reset a forgotten
// password, change the password and details, delete the account.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "online/score_server.h"
#include "server/account_crypto.h"
#include "server/server_app.h"
#include "support/script_run.h"

namespace pellumo::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kSecret[] = "account-secret-of-the-game-tests";
constexpr char kLoginSecret[] = "login-secret-of-the-game-tests";

nlohmann::json Last(const std::vector<nlohmann::json>& answers, const char* key) {
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
        if (it->is_object() && it->contains(key)) return (*it)[key];
    return nullptr;
}

bool AnyMessage(const std::vector<nlohmann::json>& answers, const std::string& text) {
    for (const auto& a : answers)
        if (a.is_object() && a.contains("messages"))
            for (const auto& m : a["messages"])
                if (m == text) return true;
    return false;
}

bool AnyError(const std::vector<nlohmann::json>& answers, std::string* what) {
    for (const auto& a : answers)
        if (!a.is_object() || a.contains("error")) {
            *what = a.dump();
            return true;
        }
    return false;
}

class AccountGame : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-account-e2e-");
        data_ = dir_ / "data";
        fs::create_directories(data_);
        server::ServerOptions options;
        // The server's outbox is beside its database: in the game's data
        // folder, as with `make run`.
        options.database = data_ / "pellumo-server.db";
        options.score_key = kScoreKey;
        options.guest_secret = kGuestSecret;
        options.account_secret = kSecret;
        options.account_login_secret = kLoginSecret;
        options.threads = 8;
        server::ServerHooks hooks;
        hooks.port_override = 0;
        hooks.password_cost = server::PasswordCost::Minimum();
        std::string error;
        app_ = server::ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
        std::ofstream(data_ / "pellumo.conf")
            << "server_url = http://127.0.0.1:" << app_->port() << "\nscore_key = " << kScoreKey
            << "\nguest_secret = " << kGuestSecret << "\naccount_secret = " << kSecret
            << "\naccount_login_secret = " << kLoginSecret << "\n";
    }
    void TearDown() override {
        app_.reset();
        fs::remove_all(dir_);
    }
    std::vector<nlohmann::json> Run(const std::string& script) {
        auto answers = RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS,
                                       "wait 0.5\n" + script + "messages\nstate\nquit\n", data_);
        std::string what;
        EXPECT_FALSE(AnyError(answers, &what)) << what;
        return answers;
    }
    std::string OutboxCode() {
        auto answers = Run("outbox\n");
        const auto code = Last(answers, "code");
        return code.is_string() ? code.get<std::string>() : "";
    }
    // The player's screen after the script.
    static nlohmann::json Screen(const std::vector<nlohmann::json>& a) {
        return Last(a, "account");
    }

    fs::path dir_, data_;
    std::unique_ptr<server::ServerApp> app_;
};

constexpr char kRegister[] =
    "login\npress register\nfield userName ann_player\nfield Email ann@example.org\n"
    "field Password first-secret\npress register\nsettle\nsettle\naccount\n";

TEST_F(AccountGame, ThePlayersWholeAccountFromRegistrationToDeletion) {
    // Registration: welcomed, and on to the activation screen.
    auto a = Run(kRegister);
    auto screen = Screen(a);
    ASSERT_TRUE(screen.is_object()) << a.back().dump();
    EXPECT_EQ(screen["screen"], "active") << screen.dump();
    EXPECT_EQ(screen["inputs"]["Email"], "ann@example.org");
    EXPECT_TRUE(AnyMessage(a, "Welcome back, ann_player"));
    const std::string activation = OutboxCode();
    ASSERT_FALSE(activation.empty());

    // Not yet activated, a log-in is status 2: welcomed, then the
    // activation screen, not the game; then activated with the code.
    a =
        Run("login\nlogin\naccount\nfield passwordName first-secret\npress login\nsettle\nsettle\n"
            "account\nfield Code " +
            activation + "\npress activate\nsettle\nsettle\nstate\n");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_TRUE(AnyMessage(a, "Thank you for registration"));
    EXPECT_EQ(Last(a, "scoreCentre")["userName"], "ann_player");

    // The login command logs out when a name is stored, and opens the
    // screens the next time; logging in again brings the game back.
    a =
        Run("login\nstate\nlogin\naccount\nfield passwordName first-secret\npress login\n"
            "settle\nsettle\nsettle\nstate\n");
    EXPECT_TRUE(AnyMessage(a, "Welcome back, ann_player"));
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_EQ(Last(a, "scoreCentre")["userName"], "ann_player");

    // A game won now is listed under the registered name.
    std::string win = "settle\nwait 10.5\nsettle\nsettle\nsettle\nwait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) win += "next\n";
    a = Run(win + "settle\nsettle\nsettle\n");
    EXPECT_EQ(Last(a, "scoreCentre")["winCount"], 1) << Last(a, "scoreCentre").dump();
    httplib::Client client("127.0.0.1", app_->port());
    const auto top = client.Get(
        "/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_2&order=DESC&fromindex=0"
        "&timeflag=alltime&name=ann_player");
    ASSERT_TRUE(top);
    EXPECT_NE(top->body.find("\tann_player\t1\t"), std::string::npos) << top->body;

    // Password and details, over the session of that log-in.
    a =
        Run("group\npress details\naccount\nfield Password second-secret\npress password\n"
            "settle\naccount\nfield Age\nfield Country Wales\nfield Sex 1\npress information\n"
            "settle\naccount\npress refresh\nsettle\nsettle\ngroup\npress details\naccount\n");
    screen = Screen(a);
    EXPECT_EQ(screen["screen"], "details");
    EXPECT_EQ(screen["inputs"]["Country"], "Wales") << screen.dump();
    EXPECT_EQ(screen["inputs"]["Age"], "0");
    EXPECT_TRUE(AnyMessage(a, "Your account details have been reloaded."));

    // A forgotten password: the mailed code and a new password, then a log-in with it.
    a =
        Run("login\nlogin\npress forget\nfield email ann@example.org\npress send\nsettle\nsettle\n"
            "account\n");
    EXPECT_EQ(Screen(a)["screen"], "reset");
    const std::string reset = OutboxCode();
    ASSERT_FALSE(reset.empty());
    EXPECT_NE(reset, activation);
    a = Run("login\npress forget\npress send\nsettle\nsettle\naccount\n");
    const std::string latest = OutboxCode();
    a = Run("login\npress forget\ntoggle-canvas reset\nfield Code " + latest +
            "\nfield Password third-secret\npress reset\nsettle\nsettle\naccount\n"
            "field passwordName third-secret\npress login\nsettle\nsettle\nstate\n");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_EQ(Last(a, "scoreCentre")["userName"], "ann_player");

    // Deletion with its own mailed code; the guest name comes back.
    a = Run("group\npress delete\npress resend\nsettle\nsettle\naccount\n");
    EXPECT_EQ(Screen(a)["warningTone"], "green") << Screen(a).dump();
    const std::string deletion = OutboxCode();
    a = Run("group\npress delete\nfield Code " + deletion +
            "\npress delete\nsettle\nsettle\n"
            "settle\nstate\n");
    EXPECT_TRUE(AnyMessage(a, "Your account has been successfully deleted"));
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    const std::string name = Last(a, "scoreCentre")["userName"];
    EXPECT_NE(name, "ann_player");
}

TEST_F(AccountGame, ScreenChecksAndSwitching) {
    // A user name with guest in it is refused before anything is sent; an
    // unknown screen name changes nothing; Back leads to the login screen.
    auto a =
        Run("login\npress register\nfield userName MyGuEsT\nfield Email g@example.org\n"
            "field Password long-enough-1\npress register\nsettle\naccount\n"
            "toggle-canvas nowhere\naccount\npress back\naccount\nkey back\nwait 0.1\nstate\n");
    auto screens = nlohmann::json::array();
    for (const auto& x : a)
        if (x.is_object() && x.contains("account") && x["account"].is_object())
            screens.push_back(x["account"]);
    ASSERT_GE(screens.size(), 3u);
    EXPECT_EQ(screens[0]["screen"], "register");
    EXPECT_EQ(screens[0]["warning"], "User names may not contain “guest”.");
    EXPECT_EQ(screens[0]["warningTone"], "red");
    EXPECT_EQ(screens[0]["inputs"]["Password"], "*************");
    EXPECT_EQ(screens[1]["screen"], "register");
    EXPECT_EQ(screens[2]["screen"], "login");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_TRUE(!fs::exists(data_ / "outbox") || fs::is_empty(data_ / "outbox"));
}

}  // namespace
}  // namespace pellumo::testing
