// SPDX-License-Identifier: Apache-2.0
// The real game, headless, against the real account service on loopback,
// which mails its codes to a relay of the tests' own: register, activate
// with the mailed code, log out and in, reset a forgotten password, change
// the password and details, delete the account.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/account_settings.h"
#include "online/score_server.h"
#include "server/base/crypto.h"
#include "server/server_app.h"
#include "support/script_run.h"
#include "support/smtp_receiver.h"

namespace pellumo::testing {
namespace {

namespace fs = std::filesystem;
using common::AccountRequest;

constexpr char kSecret[] = "account-secret-of-the-game-tests";
constexpr char kLoginSecret[] = "login-secret-of-the-game-tests";
constexpr char kEmail[] = "ann@example.org";

// What each kind of mail says its code is for.
constexpr char kToActivate[] = "activate your account";
constexpr char kToDelete[] = "delete your account";
constexpr char kToReset[] = "choose a new password";

std::string PathOf(AccountRequest request) {
    return common::AccountSettings().Path(request);
}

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

// Every "account" answer of a run, in order.
std::vector<nlohmann::json> Screens(const std::vector<nlohmann::json>& answers) {
    std::vector<nlohmann::json> screens;
    for (const auto& a : answers)
        if (a.is_object() && a.contains("account") && a["account"].is_object())
            screens.push_back(a["account"]);
    return screens;
}

// A loopback front of the test's own before the real server: it passes each
// request on and keeps what the game sent, except where the test scripts the
// reply to an address itself, as no real server would answer.
class ScriptedFront {
  public:
    struct Request {
        std::string method, path;
        httplib::Params form;  // a POST's fields
    };

    explicit ScriptedFront(int backend) : backend_(backend) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Pass(req, res);
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound is listening: requests wait in the queue until the thread runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ScriptedFront() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    void Script(const std::string& path, const std::string& reply) {
        std::lock_guard lock(mutex_);
        scripted_[path] = reply;
    }
    std::vector<Request> Seen(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Request> out;
        for (const auto& r : seen_)
            if (r.path == path) out.push_back(r);
        return out;
    }

  private:
    void Pass(const httplib::Request& req, httplib::Response& res) {
        Request seen{req.method, req.path, {}};
        if (req.method == "POST") httplib::detail::parse_query_text(req.body, seen.form);
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(seen);
            const auto it = scripted_.find(req.path);
            if (it != scripted_.end()) {
                res.set_content(it->second, "text/plain; charset=utf-8");
                return;
            }
        }
        httplib::Client backend("127.0.0.1", backend_);
        backend.set_read_timeout(30, 0);
        const std::string target = httplib::append_query_params(req.path, req.params);
        const auto answer = req.method == "POST"
                                ? backend.Post(target.c_str(), req.body,
                                               req.get_header_value("Content-Type").c_str())
                                : backend.Get(target.c_str());
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        res.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    }

    int backend_;
    int port_ = 0;
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> scripted_;
    std::vector<Request> seen_;
};

class AccountGame : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TestFolder("pellumo-account-e2e-");
        data_ = dir_ / "data";
        fs::create_directories(data_);
        StartServer(true);
    }
    void TearDown() override {
        app_.reset();
        fs::remove_all(dir_);
    }
    // With `relay`, codes go out by SMTP to the receiver; without, the
    // server writes them to the outbox, beside its database in the game's
    // data folder, as with `make run`.
    void StartServer(bool relay) {
        app_.reset();
        server::ServerOptions options;
        options.database = data_ / "pellumo-server.db";
        options.score_key = kScoreKey;
        options.guest_secret = kGuestSecret;
        options.account_secret = kSecret;
        options.account_login_secret = kLoginSecret;
        options.threads = 8;
        testing::ServerStartError backend_error;
        ASSERT_TRUE(backend_.Apply(options, &backend_error)) << backend_error.message;
        if (relay) {
            options.smtp_url = relay_.Url();
            options.mail_from = "noreply@pellumo.test";
        }
        server::ServerHooks hooks;
        hooks.port_override = 0;
        hooks.password_cost = server::PasswordCost::Minimum();
        std::string error;
        app_ = server::ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
        ServeTheGameFrom(app_->port());
    }
    // The game's pellumo.conf: its servers at `port`, and `more` lines.
    void ServeTheGameFrom(int port, const std::string& more = "") {
        std::ofstream(data_ / "pellumo.conf")
            << "server_url = http://127.0.0.1:" << port << "\nscore_key = " << kScoreKey
            << "\nguest_secret = " << kGuestSecret << "\naccount_secret = " << kSecret
            << "\naccount_login_secret = " << kLoginSecret << "\n"
            << more;
    }
    std::vector<nlohmann::json> Run(const std::string& script) {
        auto answers = RunGameScriptOn(PELLUMO_BINARY, PELLUMO_ASSETS,
                                       "wait 0.5\n" + script + "messages\nstate\nquit\n", data_);
        std::string what;
        EXPECT_FALSE(AnyError(answers, &what)) << what;
        return answers;
    }
    // The code of the newest mail the relay got for the player, for `what`.
    std::string MailedCode(const char* what) {
        app_->FlushMail();
        return relay_.CodeFor(kEmail, what);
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
    // The session token the game keeps, or empty.
    std::string StoredToken() {
        std::ifstream in(data_ / "preferences.json");
        const auto p = nlohmann::json::parse(in, nullptr, false);
        return p.is_object() && p.contains("token") && p["token"].is_string()
                   ? p["token"].get<std::string>()
                   : std::string();
    }
    bool ServerKnowsSession(const std::string& token) {
        return app_->accounts()->FindSession(server::Sha256Hex(token)).has_value();
    }
    std::string TopScores(const std::string& name) {
        httplib::Client client("127.0.0.1", app_->port());
        const auto top =
            client.Get(("/vanta_score_php/uGetTopScores.php?tb=Pellumo_TB_2&order=DESC&fromindex=0"
                        "&timeflag=alltime&name=" +
                        name)
                           .c_str());
        return top ? top->body : std::string();
    }
    // An activated account made over HTTP, as another copy of the game would.
    void ActiveAccount(const std::string& name, const std::string& password) {
        httplib::Client client("127.0.0.1", app_->port());
        const auto r = client.Post(PathOf(AccountRequest::kRegister).c_str(),
                                   httplib::Params{{"firstname", "firstName"},
                                                   {"lastname", "lastName"},
                                                   {"age", "100"},
                                                   {"sex", "1"},
                                                   {"country", "Country"},
                                                   {"username", name},
                                                   {"email", kEmail},
                                                   {"password", password},
                                                   {"mac", "info"},
                                                   {"secure", kSecret},
                                                   {"platform", "Desktop"},
                                                   {"app", "Pellumo"}});
        ASSERT_TRUE(r && r->body == "1") << (r ? r->body : "no answer");
        const auto a =
            client.Post(PathOf(AccountRequest::kActivate).c_str(),
                        httplib::Params{{"code", MailedCode(kToActivate)}, {"secure", kSecret}});
        ASSERT_TRUE(a && a->body == "1") << (a ? a->body : "no answer");
    }

    fs::path dir_, data_;
    SmtpReceiver relay_;
    std::unique_ptr<server::ServerApp> app_;
    testing::TestBackend backend_;
};

// Wins the dealt game, tapping each time the tile a player clearing the
// current kind would tap.
std::string WinAGame() {
    std::string win = "settle\nwait 10.5\nsettle\nsettle\nsettle\nwait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) win += "next\n";
    return win + "settle\nsettle\nsettle\n";
}

constexpr char kRegister[] =
    "login\npress register\nfield userName ann_player\nfield Email ann@example.org\n"
    "field Password first-secret\npress register\nsettle\nsettle\naccount\n";

TEST_F(AccountGame, ThePlayersWholeAccountFromRegistrationToDeletion) {
    // Registration: welcomed, and on to the activation screen.
    auto a = Run(kRegister);
    auto screen = Screen(a);
    ASSERT_TRUE(screen.is_object()) << a.back().dump();
    EXPECT_EQ(screen["screen"], "active") << screen.dump();
    EXPECT_EQ(screen["inputs"]["Email"], kEmail);
    EXPECT_TRUE(AnyMessage(a, "Welcome back, ann_player"));
    const std::string activation = MailedCode(kToActivate);
    ASSERT_FALSE(activation.empty()) << relay_.Transcript();
    EXPECT_EQ(relay_.Mails().front().from, "noreply@pellumo.test");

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
    const std::string session = StoredToken();
    ASSERT_EQ(session.size(), 64u);
    EXPECT_TRUE(ServerKnowsSession(session));

    // A game won now is listed under the registered name.
    a = Run(WinAGame());
    EXPECT_EQ(Last(a, "scoreCentre")["winCount"], 1) << Last(a, "scoreCentre").dump();
    const std::string top = TopScores("ann_player");
    EXPECT_NE(top.find("\tann_player\t1\t"), std::string::npos) << top;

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
    EXPECT_TRUE(ServerKnowsSession(session));

    // With a registered name stored, the login command logs out: the
    // session ends on the server too, and the guest name is back.
    a = Run("login\nsettle\naccount\n");
    EXPECT_TRUE(Last(a, "account").is_null());
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    const nlohmann::json guest = Last(a, "scoreCentre")["userName"];
    ASSERT_TRUE(guest.is_string());
    EXPECT_EQ(guest.get<std::string>().rfind("guest", 0), 0u) << guest;
    EXPECT_EQ(StoredToken(), "");
    EXPECT_FALSE(ServerKnowsSession(session));

    // A forgotten password: the mailed code and a new password, then a log-in with it.
    a = Run(
        "login\npress forget\nfield email ann@example.org\npress send\nsettle\nsettle\naccount\n");
    EXPECT_EQ(Screen(a)["screen"], "reset");
    const std::string reset = MailedCode(kToReset);
    ASSERT_FALSE(reset.empty());
    // Asked again (the address remembered), a new code replaces the first.
    a = Run("login\npress forget\npress send\nsettle\nsettle\naccount\n");
    const std::string latest = MailedCode(kToReset);
    ASSERT_NE(latest, reset);
    a = Run("login\npress forget\ntoggle-canvas reset\nfield Code " + reset +
            "\nfield Password third-secret\npress reset\nsettle\nsettle\naccount\n");
    EXPECT_EQ(Screen(a)["screen"], "reset");
    EXPECT_EQ(Screen(a)["warningTone"], "red") << Screen(a).dump();
    a = Run("login\npress forget\ntoggle-canvas reset\nfield Code " + latest +
            "\nfield Password third-secret\npress reset\nsettle\nsettle\naccount\n"
            "field passwordName third-secret\npress login\nsettle\nsettle\nstate\n");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_EQ(Last(a, "scoreCentre")["userName"], "ann_player");

    // Deletion with its own mailed code; the guest name comes back.
    a = Run("group\npress delete\npress resend\nsettle\nsettle\naccount\n");
    EXPECT_EQ(Screen(a)["warningTone"], "green") << Screen(a).dump();
    const std::string deletion = MailedCode(kToDelete);
    ASSERT_FALSE(deletion.empty());
    a = Run("group\npress delete\nfield Code " + deletion +
            "\npress delete\nsettle\nsettle\nsettle\nstate\n");
    EXPECT_TRUE(AnyMessage(a, "Your account has been successfully deleted"));
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_EQ(Last(a, "scoreCentre")["userName"], guest);
    EXPECT_FALSE(app_->accounts()->FindByEmail(kEmail).has_value());
    // Every code went to the relay; nothing was left in an outbox.
    EXPECT_FALSE(fs::exists(data_ / "outbox"));
}

// Only an activated log-in signs in to the score centre: a game won while
// the server was away stays unreported through a status-2 log-in, and goes
// out with the status-1 log-in after activation.
TEST_F(AccountGame, StatusTwoOpensTheActivationScreenWithoutTheScoreCentresLogIn) {
    // The connectivity watcher, which also signs in, never sees the server.
    const std::string noWatcher =
        "check_url = http://127.0.0.1:" + std::to_string(app_->port()) + "/not-here\n";
    ServeTheGameFrom(app_->port(), noWatcher);
    auto a = Run(kRegister);
    ASSERT_EQ(Screen(a)["screen"], "active") << Screen(a).dump();
    const std::string activation = MailedCode(kToActivate);
    ASSERT_FALSE(activation.empty());

    // Nothing listens at the port of a socket that is bound and not listening.
    const int away = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(away, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(away, reinterpret_cast<sockaddr*>(&addr), &len);
    ServeTheGameFrom(ntohs(addr.sin_port));
    a = Run(WinAGame());
    ::close(away);
    ASSERT_EQ(Last(a, "scoreCentre")["unreportedCount"], 1) << Last(a, "scoreCentre").dump();

    ServeTheGameFrom(app_->port(), noWatcher);
    a =
        Run("group\nfield passwordName first-secret\npress login\nsettle\nsettle\nsettle\n"
            "account\n");
    EXPECT_EQ(Screen(a)["screen"], "active") << Screen(a).dump();
    EXPECT_TRUE(AnyMessage(a, "Welcome back, ann_player"));
    EXPECT_EQ(Last(a, "scoreCentre")["unreportedCount"], 1) << Last(a, "scoreCentre").dump();
    EXPECT_EQ(TopScores("ann_player").find("\tann_player\t"), std::string::npos);

    a = Run("group\ntoggle-canvas active\nfield Code " + activation +
            "\npress activate\nsettle\ngroup\nfield passwordName first-secret\n"
            "press login\nsettle\nsettle\nsettle\nsettle\n");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    EXPECT_EQ(Last(a, "scoreCentre")["unreportedCount"], 0) << Last(a, "scoreCentre").dump();
    const std::string top = TopScores("ann_player");
    EXPECT_NE(top.find("\tann_player\t1\t"), std::string::npos) << top;
}

TEST_F(AccountGame, ScreenChecksAndSwitching) {
    // A user name with guest in it is refused before anything is sent; an
    // unknown screen name changes nothing; Back leads to the login screen.
    auto a =
        Run("login\npress register\nfield userName MyGuEsT\nfield Email g@example.org\n"
            "field Password long-enough-1\npress register\nsettle\naccount\n"
            "toggle-canvas nowhere\naccount\npress back\naccount\nkey back\nwait 0.1\nstate\n");
    const auto screens = Screens(a);
    ASSERT_GE(screens.size(), 3u);
    EXPECT_EQ(screens[0]["screen"], "register");
    EXPECT_EQ(screens[0]["warning"], "User names may not contain “guest”.");
    EXPECT_EQ(screens[0]["warningTone"], "red");
    EXPECT_EQ(screens[0]["inputs"]["Password"], "*************");
    EXPECT_EQ(screens[1], screens[0]);
    EXPECT_EQ(screens[2]["screen"], "login");
    EXPECT_EQ(Last(a, "scene"), "MahjongScene");
    app_->FlushMail();
    EXPECT_TRUE(relay_.Mails().empty());
    EXPECT_FALSE(app_->accounts()->FindByEmail("g@example.org").has_value());
}

// Without a relay, as with `make run`, the code is read from the outbox.
TEST_F(AccountGame, WithoutARelayTheCodeIsReadFromTheOutbox) {
    StartServer(false);
    auto a = Run(kRegister);
    ASSERT_EQ(Screen(a)["screen"], "active") << Screen(a).dump();
    app_->FlushMail();
    const std::string code = OutboxCode();
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(relay_.Mails().empty());
    a = Run("login\nlogin\ntoggle-canvas active\nfield Code " + code +
            "\npress activate\nsettle\nsettle\n");
    EXPECT_TRUE(AnyMessage(a, "Thank you for registration"));
}

// The game through a front that answers some requests itself.
class AccountGameBehindAFront : public AccountGame {
  protected:
    void SetUp() override {
        AccountGame::SetUp();
        ActiveAccount("ann_player", "first-secret");
        front_ = std::make_unique<ScriptedFront>(app_->port());
        ServeTheGameFrom(front_->port());
    }
    void TearDown() override {
        front_.reset();
        AccountGame::TearDown();
    }
    std::unique_ptr<ScriptedFront> front_;
};

constexpr char kLogIn[] =
    "login\nfield userNameToEmail ann@example.org\nfield passwordName first-secret\n"
    "press login\nsettle\nsettle\nsettle\naccount\n";

TEST_F(AccountGameBehindAFront, TheBanCheckIsReadWithoutBlanksLineBreaksAndByteOrderMarks) {
    const std::string ban = PathOf(AccountRequest::kCheckBanned);
    const std::string login = PathOf(AccountRequest::kLogin);
    struct Case {
        const char* what;
        std::string reply;
        bool goesOn;
    };
    const std::vector<Case> cases = {
        {"1, a line break and a byte-order mark", "1\n\xEF\xBB\xBF", true},
        {"a byte-order mark, 1 and CRLF",
         "\xEF\xBB\xBF"
         "1\r\n",
         true},
        {"3", "3", true},
        {"2 and a line break", "2\n", false},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_->Script(ban, c.reply);
        const size_t logins = front_->Seen(login).size();
        // Each case from a fresh start of the game, signed out.
        fs::remove(data_ / "preferences.json");
        auto a = Run(kLogIn);
        ++runs;
        EXPECT_EQ(front_->Seen(ban).size(), size_t(runs));
        if (c.goesOn) {
            EXPECT_EQ(front_->Seen(login).size(), logins + 1);
            EXPECT_EQ(Last(a, "scene"), "MahjongScene");
            EXPECT_EQ(Last(a, "scoreCentre")["userName"], "ann_player");
        } else {
            EXPECT_EQ(front_->Seen(login).size(), logins);
            EXPECT_EQ(Screen(a)["screen"], "login");
            EXPECT_EQ(Screen(a)["warning"], "This account has been banned.");
            EXPECT_EQ(Screen(a)["warningTone"], "red");
        }
    }
}

TEST_F(AccountGameBehindAFront, AnEmptyAgePassesAndIsSentAsZero) {
    auto a = Run(std::string(kLogIn) +
                 "group\npress details\nfield Age\npress information\nsettle\naccount\n");
    EXPECT_EQ(Screen(a)["screen"], "details");
    EXPECT_EQ(Screen(a)["warningTone"], "green") << Screen(a).dump();
    const auto updates = front_->Seen(PathOf(AccountRequest::kUpdate));
    ASSERT_EQ(updates.size(), 1u);
    const auto& form = updates[0].form;
    ASSERT_EQ(form.count("age"), 1u);
    EXPECT_EQ(form.find("age")->second, "0");
    EXPECT_EQ(form.find("changeInformation")->second, "1");
    EXPECT_EQ(app_->accounts()->FindByEmail(kEmail)->age, 0);
}

}  // namespace
}  // namespace pellumo::testing
