// SPDX-License-Identifier: Apache-2.0
// The account service of the real server on an ephemeral loopback port, with
// a temporary data folder, spoken to with form posts as the game speaks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "common/atomic_file.h"
#include "server/accounts/account_service.h"
#include "server/server_app.h"
#include "servers/test_backend.h"
#include "support/smtp_receiver.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Sent as "secure" by the account requests, while login sends kLoginSecret as "secureid". The ban
// check is posted in both ways below: with a "mac" field and the login secret, and with an "ip"
// field and this one. The log test also searches for both strings, so they must stay distinctive
// enough not to turn up in a log by chance.
constexpr char kSecret[] = "test-account-secret-0123456789";
constexpr char kLoginSecret[] = "test-login-secret-0123456789";
// The fixed starting point of the test clock, in milliseconds like kMinute. Time stands still
// until a test adds to now_, so failures made in a loop all carry the same moment and limits can
// be checked to the millisecond.
constexpr int64_t kStart = 1'709'510'400'000;
constexpr int64_t kMinute = 60'000;

const char* kBanned = "/gas_php/account/check_banned.php";
const char* kLogin = "/gas_php/account/login.php";
const char* kRegister = "/gas_php/account/register.php";
const char* kActivate = "/gas_php/account/activate.php";
const char* kNewCode = "/gas_php/account/new_code.php";
const char* kDelete = "/gas_php/account/delete.php";
const char* kResetCode = "/gas_php/account/reset_code.php";
const char* kReset = "/gas_php/account/reset_password.php";
const char* kUpdate = "/gas_php/account/update.php";
const char* kRefresh = "/gas_php/account/refresh.php";
const char* kLogout = "/gas_php/account/logout.php";

struct Answer {
    // Stays 0 when no HTTP answer came back, which no real status equals, so a lost connection
    // fails a status check instead of passing as a refusal.
    int status = 0;
    std::string body;
};

// Splits at each comma and keeps empty fields: "1,,x" gives "1", "" and "x". Empty text gives one
// empty field, so [0] can be read from the result of any body, while higher indexes need a size
// check first.
std::vector<std::string> SplitRecord(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last field the length passed is npos, which substr takes as "to the end of the
        // text".
        fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Standard error into a file while it lives, so a test can read every log line.
class LogCapture {
  public:
    // Redirects the descriptor itself rather than a C++ stream, so output is caught whichever
    // library writes it. The old descriptor is kept in saved_ for Stop to put back, and the extra
    // one is closed since standard error now holds the file open.
    explicit LogCapture(const fs::path& file) : file_(file) {
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~LogCapture() { Stop(); }
    // Puts standard error back and returns what was written to the file. It may be called more
    // than once: saved_ becomes -1 the first time, so the destructor's later call leaves the
    // descriptors alone and merely reads the file again.
    std::string Stop() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        return common::ReadWholeFile(file_, nullptr).value_or("");
    }

  private:
    fs::path file_;
    // The duplicate of the original standard error, owned by this object; -1 means there is
    // nothing to restore.
    int saved_ = -1;
};

// The fixture runs one server per test inside the test's own process. Requests go over HTTP, while
// the clock, the outbox folder and the account store are reached directly, so a test can check
// both the answer and what was stored. A test calls Start itself, because some need to alter the
// options first.
class AccountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PELLUMO_SKIP_WITHOUT_TEST_BACKEND();
        // The process number and the test name together keep tests that run in parallel out of
        // each other's folders. Whatever an earlier run with the same number left behind is
        // removed before the folder is made.
        dir_ = fs::temp_directory_path() /
               ("pellumo-accounts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The server goes first, so that it no longer uses the database and outbox when their
        // folder is deleted. GoogleTest also runs TearDown after a skipped SetUp; app_ is then
        // null and the reset does nothing.
        app_.reset();
        fs::remove_all(dir_);
    }
    // Declared before app_, and members are destroyed in reverse order, so the backend outlives
    // the server that was started on it.
    testing::TestBackend backend_;

    ServerOptions Options() {
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = "test-score-key-0123456789";
        options.guest_secret = "test-guest-secret-0123456789";
        options.account_secret = kSecret;
        options.account_login_secret = kLoginSecret;
        // More than the fifty clients of the registration race, so that their requests can really
        // overlap in the server.
        options.threads = 64;
        // The log test looks for a request line with its status, which needs the access log on.
        options.access_log = true;
        return options;
    }
    // Works on its own copy of the options, which the backend gets to adjust before the server is
    // created. The steps depend on each other: backend, hooks, Create, then Start, and only after
    // that does port() give the port the helpers connect to.
    void Start(ServerOptions options, bool production_cost = false) {
        testing::ServerStartError backend_error;
        ASSERT_TRUE(backend_.Apply(options, &backend_error)) << backend_error.message;
        ServerHooks hooks;
        // Server threads read the clock while the test moves it, which is why now_ is atomic. The
        // lambda holds the fixture by pointer, so the server must be gone before the fixture is.
        hooks.clock = [this] { return now_.load(); };
        hooks.port_override = 0;
        // Tests log in dozens of times, and the real hashing cost would make each of those slow.
        // The test that checks the stored hash passes true to keep the cost of production.
        if (!production_cost) hooks.password_cost = PasswordCost::Minimum();
        std::string error;
        app_ = ServerApp::Create(options, hooks, &error);
        ASSERT_TRUE(app_) << error;
        ASSERT_TRUE(app_->Start(&error)) << error;
    }
    void Start() { Start(Options()); }

    // Escapes names and values, so commas, NUL bytes, line breaks and broken UTF-8 arrive at the
    // server as the test wrote them. The pairs keep their order, and {{"code", "AB"}, {"secure",
    // "x"}} becomes "code=AB&secure=x".
    static std::string Encode(const Fields& fields) {
        std::string body;
        for (const auto& [key, value] : fields) {
            if (!body.empty()) body += '&';
            body += httplib::detail::encode_query_param(key) + "=" +
                    httplib::detail::encode_query_param(value);
        }
        return body;
    }
    // Sends a body exactly as given, which lets a test post a malformed form. Each call makes its
    // own client and shares no connection, so several threads may call it at once as long as none
    // changes forwarded_for_ meanwhile.
    Answer PostBody(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", app_->port());
        client.set_read_timeout(60, 0);
        if (!forwarded_for_.empty())
            client.set_default_headers({{"X-Forwarded-For", forwarded_for_}});
        auto res = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        // The reason goes into the body, so a failed comparison prints why there was no answer.
        if (!res) return Answer{0, "(no answer: " + httplib::to_string(res.error()) + ")"};
        return Answer{res->status, res->body};
    }
    Answer Post(const std::string& path, const Fields& fields) {
        return PostBody(path, Encode(fields));
    }

    // The fixed personal fields come back in the login record, and the first test compares them
    // there, so changing one here means changing it there too. A "1" means the form was accepted,
    // not that an account was made: an address that already has one gets the same answer.
    Answer Register(const std::string& name, const std::string& email,
                    const std::string& password = "correct horse") {
        return Post(kRegister, {{"firstname", "firstName"},
                                {"lastname", "lastName"},
                                {"age", "100"},
                                {"sex", "1"},
                                {"country", "Country"},
                                {"username", name},
                                {"email", email},
                                {"password", password},
                                {"mac", "info"},
                                {"secure", kSecret},
                                {"platform", "Android"},
                                {"app", "Pellumo"}});
    }
    // The one helper that sends the login secret, and under the name "secureid" rather than
    // "secure".
    Answer Login(const std::string& email, const std::string& password = "correct horse") {
        return Post(kLogin, {{"email", email}, {"password", password}, {"secureid", kLoginSecret}});
    }
    Answer Activate(const std::string& code) {
        return Post(kActivate, {{"code", code}, {"secure", kSecret}});
    }
    Answer NewCode(const std::string& email) {
        return Post(kNewCode, {{"email", email}, {"secure", kSecret}});
    }
    Answer ResetCode(const std::string& email) {
        return Post(kResetCode, {{"email", email}, {"secure", kSecret}});
    }
    Answer Refresh(const std::string& id, const std::string& token) {
        return Post(kRefresh, {{"id", id}, {"secure", kSecret}, {"token", token}});
    }
    // Shares its path with ChangeDetails; the flag "changePassword" or "changeInformation" tells
    // the server which of the two is meant.
    Answer ChangePassword(const std::string& id, const std::string& token,
                          const std::string& password) {
        return Post(kUpdate, {{"id", id},
                              {"newpassword", password},
                              {"changePassword", "1"},
                              {"secure", kSecret},
                              {"token", token}});
    }
    // The caller's details go between the account number and the flag. They are sent as they are,
    // so a field left out of the list is missing from the form and not filled in here.
    Answer ChangeDetails(const std::string& id, const std::string& token, Fields details) {
        Fields fields = {{"id", id}};
        fields.insert(fields.end(), details.begin(), details.end());
        fields.push_back({"secure", kSecret});
        fields.push_back({"changeInformation", "1"});
        fields.push_back({"token", token});
        return Post(kUpdate, fields);
    }

    // The messages in the outbox so far, oldest first.
    std::vector<std::string> Outbox() {
        // Mail is not necessarily written when the request has been answered, so the queue is
        // flushed before the folder is read. Without this a test could see the previous message
        // and take its code.
        app_->FlushMail();
        std::vector<fs::path> files;
        // The folder is missing until there is mail to put in it, and iterating over a missing
        // folder would throw. No folder therefore counts as no messages.
        if (fs::exists(dir_ / "outbox")) {
            for (const auto& entry : fs::directory_iterator(dir_ / "outbox"))
                files.push_back(entry.path());
        }
        // A directory is listed in no particular order. Sorting the paths is what puts the newest
        // message last, which LastCode and the tests using back() rely on.
        std::sort(files.begin(), files.end());
        std::vector<std::string> mails;
        for (const auto& f : files) mails.push_back(common::ReadWholeFile(f, nullptr).value_or(""));
        return mails;
    }
    // Returns the first group of the form XXXX-XXXX-XXXX in the message, or an empty string if
    // there is none. The pattern is static, so it is compiled once for all calls.
    static std::string CodeIn(const std::string& mail) {
        std::smatch m;
        static const std::regex code("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}");
        return std::regex_search(mail, m, code) ? m.str() : std::string();
    }
    // Takes the newest message, whoever it was sent to. Call it straight after the request that
    // sends the code: if that request sent no mail, this quietly returns the code of an earlier
    // one.
    std::string LastCode() {
        const auto mails = Outbox();
        return mails.empty() ? std::string() : CodeIn(mails.back());
    }

    struct Player {
        std::string id, token, email, password;
    };
    // Registered, activated and logged in.
    Player NewPlayer(const std::string& name, const std::string& email) {
        EXPECT_EQ(Register(name, email).body, "1");
        EXPECT_EQ(Activate(LastCode()).body, "1");
        const auto record = SplitRecord(Login(email).body);
        EXPECT_EQ(record.size(), 9u);
        if (record.size() != 9) return {};
        return Player{record[1], record[8], email, "correct horse"};
    }
    // Counts by asking for the numbers 1 to 199 one after another, with each hit adding one. Gaps
    // in the numbering do no harm, but a test whose numbers reach 200 would be undercounted.
    int64_t Accounts() {
        int64_t n = 0;
        for (int64_t id = 1; id < 200; ++id) n += app_->accounts()->FindById(id).has_value();
        return n;
    }

    fs::path dir_;
    std::string forwarded_for_;  // sent with every request when set, as a proxy would
    std::atomic<int64_t> now_{kStart};
    std::unique_ptr<ServerApp> app_;
};

TEST_F(AccountTest, RegisterActivateLoginRefreshAndTheRecord) {
    Start();
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "1");
    EXPECT_EQ(Post(kBanned, {{"ip", "1"}, {"secureid", kSecret}}).body, "1");
    ASSERT_EQ(Register("Mei Lin", "Mei@Example.com").body, "1");
    const auto mails = Outbox();
    ASSERT_EQ(mails.size(), 1u);
    // The address is kept and mailed to in the spelling it was registered with, while the login
    // below finds the account by the lower-case form.
    EXPECT_NE(mails[0].find("To: <Mei@Example.com>"), std::string::npos);
    const std::string code = CodeIn(mails[0]);
    ASSERT_FALSE(code.empty());
    // The account database, the outbox and its messages are the server user's alone.
    if (!testing::TestBackendIsPostgres()) {
        // With PostgreSQL there is no database file in the folder to check.
        EXPECT_EQ(fs::status(dir_ / "pellumo-accounts.db").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(fs::status(dir_ / "outbox").permissions(), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(dir_ / "outbox")) {
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }

    // Not activated yet: "2" and the record without a token.
    const auto before = SplitRecord(Login("mei@example.com").body);
    // The record is status, number, first name, last name, country, user name, age, e-mail address
    // and, once activated, the session token. Eight fields therefore mean that no session was
    // opened.
    ASSERT_EQ(before.size(), 8u);
    EXPECT_EQ(before[0], "2");
    EXPECT_EQ(Activate(code).body, "1");
    const Answer login = Login("mei@example.com");
    const auto record = SplitRecord(login.body);
    ASSERT_EQ(record.size(), 9u) << login.body;
    EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 8),
              (std::vector<std::string>{"1", before[1], "firstName", "lastName", "Country",
                                        "Mei Lin", "100", "Mei@Example.com"}));
    EXPECT_EQ(record[8].size(), 64u);
    const auto refreshed = SplitRecord(Refresh(record[1], record[8]).body);
    // A refresh returns the same token and not a new one, so the whole record can be compared.
    // Later tests use this too, when they compare a refresh before and after an attempt to change
    // something.
    EXPECT_EQ(refreshed, record);
    // The code worked once.
    EXPECT_EQ(Activate(code).status, 401);
    // A user name with "guest" in any case, and one taken in another case.
    EXPECT_EQ(Register("xGuEsTx", "x@example.com").body, "Please don't contain GUEST");
    EXPECT_EQ(Register("MEI LIN", "other@example.com").body, "This user name is already taken");
}

TEST_F(AccountTest, WrongPasswordsAndUnknownAddressesGetOneAnswer) {
    Start();
    NewPlayer("Anna", "anna@example.com");
    const Answer wrong = Login("anna@example.com", "wrong password");
    const Answer unknown = Login("nobody@example.com", "wrong password");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body, "Wrong e-mail address or password");
    // Both the status and the text must agree, or the answer would tell a stranger which addresses
    // have an account.
    EXPECT_EQ(unknown.status, wrong.status);
    EXPECT_EQ(unknown.body, wrong.body);
    // The password is the right one, so the 403 can come from nothing but the wrong secret.
    EXPECT_EQ(Post(kLogin, {{"email", "anna@example.com"},
                            {"password", "correct horse"},
                            {"secureid", "not the secret"}})
                  .status,
              403);
}

TEST_F(AccountTest, CodesWorkOnceForTheirAccountAndPurposeWithinFifteenMinutes) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    const Player ben = NewPlayer("Ben", "ben@example.com");

    // A wrong code, and a code of another purpose.
    EXPECT_EQ(Activate("ABCD-EFGH-JKMN").body, "Wrong or expired code");
    ASSERT_EQ(ResetCode("anna@example.com").body, "1");
    // Anna's account is active and the code is fresh, so the two refusals that follow are about
    // its purpose alone. The deletion even carries her valid token.
    const std::string reset = LastCode();
    EXPECT_EQ(Activate(reset).status, 401);
    EXPECT_EQ(Post(kDelete, {{"code", reset}, {"secure", kSecret}, {"token", anna.token}}).status,
              401);
    // Expired: 15 minutes later the reset code is refused and changes nothing.
    now_ += 15 * kMinute;
    // The clock stands at exactly 15 minutes after the code was made, which is already too late: a
    // code is good for strictly less than that. The login after it uses the old password to show
    // that the refused reset did not store the new one.
    EXPECT_EQ(
        Post(kReset, {{"code", reset}, {"password", "new password"}, {"secure", kSecret}}).body,
        "Wrong or expired code");
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");

    // A fresh one works once, typed in lower case without dashes.
    ASSERT_EQ(ResetCode("anna@example.com").body, "1");
    std::string typed = LastCode();
    typed.erase(std::remove(typed.begin(), typed.end(), '-'), typed.end());
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold.
    for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(
        Post(kReset, {{"code", typed}, {"password", "new password"}, {"secure", kSecret}}).body,
        "1");
    EXPECT_EQ(
        Post(kReset, {{"code", typed}, {"password", "third password"}, {"secure", kSecret}}).status,
        401);
    EXPECT_EQ(Login("anna@example.com").status, 401);
    EXPECT_EQ(SplitRecord(Login("anna@example.com", "new password").body)[0], "1");
    // The reset logged the old session out.
    EXPECT_EQ(Refresh(anna.id, anna.token).body, "Please log in again");

    // Ben's deletion code does not delete Anna, nor Ben without his token.
    ASSERT_EQ(NewCode("ben@example.com").body, "1");
    const std::string bens = LastCode();
    // The reset ended Anna's first session, so she needs a new token here. With the old one the
    // next refusal would prove nothing about whose code it is.
    const auto anna2 = SplitRecord(Login("anna@example.com", "new password").body);
    EXPECT_EQ(Post(kDelete, {{"code", bens}, {"secure", kSecret}, {"token", anna2[8]}}).status,
              401);
    EXPECT_EQ(Post(kDelete, {{"code", bens}, {"secure", kSecret}}).status, 401);
    EXPECT_EQ(Accounts(), 2);
    // The same code succeeds now, so the two refusals before it did not use it up.
    EXPECT_EQ(Post(kDelete, {{"code", bens}, {"secure", kSecret}, {"token", ben.token}}).body, "1");
    EXPECT_EQ(Accounts(), 1);
    EXPECT_EQ(Refresh(ben.id, ben.token).status, 401);
    EXPECT_EQ(Login("ben@example.com").status, 401);
}

TEST_F(AccountTest, ChangesNeedTheAccountsOwnTokenAndChangeNothingWithout) {
    Start();
    Player anna = NewPlayer("Anna", "anna@example.com");
    const Player ben = NewPlayer("Ben", "ben@example.com");
    // The record as it stands before the attempts. Comparing it again after the loop covers the
    // name, country, age, address and token in one go.
    const std::string before = Refresh(anna.id, anna.token).body;
    struct Case {
        const char* what;
        std::string id, token;
    };
    const std::vector<Case> cases = {
        {"no token", anna.id, ""},
        {"a made-up token", anna.id, std::string(64, 'a')},
        {"Ben's token with Anna's number", anna.id, ben.token},
        {"no number", "", anna.token},
    };
    // Three requests are tried per case: a password change, a change of details and a refresh. The
    // details form is complete and well formed, so that a 401 is due to the token or the number
    // and not to a field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChangePassword(c.id, c.token, "stolen password").body, "Please log in again");
        EXPECT_EQ(ChangeDetails(c.id, c.token,
                                {{"firstname", "X"},
                                 {"lastname", "Y"},
                                 {"country", "Z"},
                                 {"age", "30"},
                                 {"sex", "1"},
                                 {"email", "thief@example.com"}})
                      .status,
                  401);
        EXPECT_EQ(Refresh(c.id, c.token).status, 401);
    }
    EXPECT_EQ(Refresh(anna.id, anna.token).body, before);
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");

    // With it: a password change keeps this session and ends the others.
    const auto second = SplitRecord(Login("anna@example.com").body);
    EXPECT_EQ(ChangePassword(anna.id, anna.token, "short").body, "Password is too short");
    EXPECT_EQ(ChangePassword(anna.id, anna.token, "a longer password").body, "1");
    EXPECT_EQ(Refresh(anna.id, second[8]).status, 401);
    // The empty age is accepted and stored as 0. The comparison further down shows it: the next
    // change, which sends "0" itself, is refused as a whole, so the 0 in the record comes from
    // here.
    EXPECT_EQ(ChangeDetails(anna.id, anna.token,
                            {{"firstname", "Anna"},
                             {"lastname", "Berg"},
                             {"country", "Sweden"},
                             {"age", ""},
                             {"sex", "1"},
                             {"email", "anna.berg@example.com"}})
                  .body,
              "1");
    EXPECT_EQ(ChangeDetails(anna.id, anna.token,
                            {{"firstname", "Anna"},
                             {"lastname", "Berg"},
                             {"country", "Sweden"},
                             {"age", "0"},
                             {"sex", "1"},
                             {"email", "ben@example.com"}})
                  .body,
              "This e-mail address is already registered");
    const auto record = SplitRecord(Refresh(anna.id, anna.token).body);
    ASSERT_EQ(record.size(), 9u);
    EXPECT_EQ(record[2] + "|" + record[3] + "|" + record[4] + "|" + record[6] + "|" + record[7],
              "Anna|Berg|Sweden|0|anna.berg@example.com");
    // A session lasts 90 days from its last refresh.
    now_ += 89LL * 24 * 60 * kMinute;
    // Two steps of 89 days make 178 since the login, well past 90, so the second refresh works
    // only because the first renewed the session. The last step is exactly 90 days, and that is
    // already expired.
    EXPECT_EQ(SplitRecord(Refresh(anna.id, anna.token).body).size(), 9u);
    now_ += 89LL * 24 * 60 * kMinute;
    EXPECT_EQ(SplitRecord(Refresh(anna.id, anna.token).body).size(), 9u);
    now_ += 90LL * 24 * 60 * kMinute;
    EXPECT_EQ(Refresh(anna.id, anna.token).status, 401);
    // Uses at() because a failed login gives a record without a ninth field; at() then throws and
    // fails the test instead of reading past the end.
    anna.token.assign(SplitRecord(Login("anna.berg@example.com", "a longer password").body).at(8));
    // Logging out ends the session on the server.
    EXPECT_EQ(Post(kLogout, {{"id", anna.id}, {"secure", kSecret}, {"token", anna.token}}).body,
              "1");
    EXPECT_EQ(Refresh(anna.id, anna.token).status, 401);
}

TEST_F(AccountTest, FiveFailuresLockTheAccountEvenAgainstTheRightPasswordUntilTheyAge) {
    Start();
    NewPlayer("Anna", "anna@example.com");
    // All five are still answered as a wrong password; the limit shows on the sixth attempt, which
    // is refused although its password is right.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Login("anna@example.com", "guess").status, 401) << i;
    const Answer locked = Login("anna@example.com");
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.body, "Too many attempts. Please try again later.");
    // The failures all happened at the same moment, so they leave the ten-minute window together.
    // One millisecond before the end the account is still locked, and at ten minutes exactly it
    // opens.
    now_ += 10 * kMinute - 1;
    EXPECT_EQ(Login("anna@example.com").status, 429);
    now_ += 1;
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");
}

TEST_F(AccountTest, TwentyFailuresLockTheAddressForEveryRequest) {
    Start();
    NewPlayer("Anna", "anna@example.com");
    for (int i = 0; i < 20; ++i) {
        // Spread over accounts, so that no account locks on its own.
        EXPECT_EQ(Login("user" + std::to_string(i % 4) + "@example.com", "guess").status, 401);
    }
    // Anna has no failures of her own, so this 429 belongs to the address. The ban check and the
    // activation after it show that the lock covers requests that have nothing to do with a login.
    EXPECT_EQ(Login("anna@example.com").status, 429);
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).status, 429);
    EXPECT_EQ(Activate("ABCD-EFGH-JKMN").status, 429);
    now_ += 10 * kMinute;
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "1");
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");

    // Codes count as well: 20 wrong ones lock the address.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Activate("ABCD-EFGH-JKM" + std::to_string(i % 10)).status, 401);
    // The successful login just before did not count as a failure, and the earlier twenty have
    // left the window, so this lock comes from the wrong codes alone.
    EXPECT_EQ(Activate("ABCD-EFGH-JKMN").status, 429);
}

// Requests with a wrong secret count as failures of their address, but once
// it is locked they add nothing: the lock ends on time, and a flood of them
// leaves no more rows than the limit.
TEST_F(AccountTest, ALockEndsOnTimeHoweverOftenAWrongSecretKnocks) {
    Start();
    NewPlayer("Anna", "anna@example.com");
    // Everything but the secret is right, so the 403 and the counting that follows are due to the
    // secret.
    auto wrong_secret = [&] {
        return Post(kLogin, {{"email", "anna@example.com"},
                             {"password", "correct horse"},
                             {"secureid", "wrong"}})
            .status;
    };
    for (int i = 0; i < 20; ++i) EXPECT_EQ(wrong_secret(), 403);
    EXPECT_EQ(Login("anna@example.com").status, 429);
    now_ += 5 * kMinute;
    // A wrong secret still gets 403 and not 429 while the address is locked. These fifty come five
    // minutes after the first twenty; had they been counted, they would still lie in the window
    // when the clock reaches ten minutes, and the login at the end would get 429.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(wrong_secret(), 403);
    now_ += 5 * kMinute;  // the first twenty leave the window
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");
}

// Behind a proxy every request comes from the proxy's address: limits and
// bans by address then go by the client the proxy names, if it is trusted.
TEST_F(AccountTest, BehindATrustedProxyLimitsAndBansGoByTheClientItNames) {
    ServerOptions options = Options();
    // The test connects from loopback, so listing loopback as trusted makes the test itself play
    // the proxy. The null pointer declines the error text, and the result is dereferenced because
    // the list is known to parse.
    options.trusted_proxies = *TrustedProxies::Parse("::1, 127.0.0.1", nullptr);
    Start(options);
    // Registered while forwarded_for_ is still empty, so these requests count as the proxy's own.
    NewPlayer("Anna", "anna@example.com");
    forwarded_for_ = "198.51.100.7";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Login("user" + std::to_string(i % 4) + "@example.com", "guess").status, 401);
    EXPECT_EQ(Login("anna@example.com").status, 429);
    // What a client wrote itself comes before what the proxy appended.
    forwarded_for_ = "198.51.100.7, 198.51.100.8";
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");
    forwarded_for_.clear();  // the proxy's own request
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");

    // Bans the named client, not the loopback address the connection comes from, so the other
    // client is still answered "1" afterwards.
    ASSERT_TRUE(app_->accounts()->Ban("198.51.100.9", kStart));
    forwarded_for_ = "198.51.100.9";
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "2");
    forwarded_for_ = "198.51.100.8";
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "1");
}

TEST_F(AccountTest, AForwardedForFromAnAddressNotTrustedIsNotBelieved) {
    ServerOptions options = Options();
    // Another loopback address than the one the test connects from, so the connection counts as
    // coming from a stranger and its header is ignored.
    options.trusted_proxies = *TrustedProxies::Parse("127.0.0.2", nullptr);
    Start(options);
    NewPlayer("Anna", "anna@example.com");
    // A new address each time would dodge the lock if it were believed.
    for (int i = 0; i < 20; ++i) {
        forwarded_for_ = "198.51.100." + std::to_string(i + 1);
        EXPECT_EQ(Login("user" + std::to_string(i % 4) + "@example.com", "guess").status, 401);
    }
    forwarded_for_ = "198.51.100.99";
    EXPECT_EQ(Login("anna@example.com").status, 429);
}

// Another process on the proxy's machine reaches the server from the same
// loopback address: with a key, only requests that carry it speak for
// someone else.
TEST_F(AccountTest, WithAProxyKeyAForwardedForWithoutItIsNotBelieved) {
    ServerOptions options = Options();
    options.trusted_proxies = *TrustedProxies::Parse("127.0.0.1", nullptr);
    options.trusted_proxies.set_key("proxy-key-0123456789abcdef");
    Start(options);
    NewPlayer("Anna", "anna@example.com");
    // The banned address serves as a probe: the ban check says "2" if the server believed the
    // header and "1" if it went by the loopback address, which is not banned.
    ASSERT_TRUE(app_->accounts()->Ban("198.51.100.9", kStart));
    const Fields check = {{"mac", "testinfo"}, {"secureid", kLoginSecret}};
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::string answer;  // of the ban check
    };
    const std::vector<Case> cases = {
        {{{"X-Forwarded-For", "198.51.100.9"}, {"X-Proxy-Key", "proxy-key-0123456789abcdef"}}, "2"},
        {{{"X-Forwarded-For", "198.51.100.9"}}, "1"},
        {{{"X-Forwarded-For", "198.51.100.9"}, {"X-Proxy-Key", "proxy-key-0123456789abcdeX"}}, "1"},
        {{{"X-Forwarded-For", "198.51.100.9"}, {"X-Proxy-Key", ""}}, "1"},
    };
    for (const Case& c : cases) {
        // Uses a client of its own because PostBody can send X-Forwarded-For but not the key
        // header. The cases are the right key, no key, a key wrong in its last character and an
        // empty one.
        httplib::Client client("127.0.0.1", app_->port());
        httplib::Headers headers(c.headers.begin(), c.headers.end());
        auto res =
            client.Post(kBanned, headers, Encode(check), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, c.answer) << c.headers.size();
    }
    // Forged addresses without the key all count against the real one.
    for (int i = 0; i < 20; ++i) {
        forwarded_for_ = "198.51.100." + std::to_string(i + 10);
        EXPECT_EQ(Login("user" + std::to_string(i % 4) + "@example.com", "guess").status, 401);
    }
    forwarded_for_ = "198.51.100.99";
    EXPECT_EQ(Login("anna@example.com").status, 429);
}

TEST_F(AccountTest, WithoutActivationByMailAnAccountIsActiveAtOnce) {
    ServerOptions options = Options();
    // With this off, registration sends no mail and the first login already returns nine fields,
    // the token among them.
    options.account.ActiveFromEmail = false;
    Start(options);
    ASSERT_EQ(Register("Anna", "anna@example.com").body, "1");
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body).size(), 9u);
}

TEST_F(AccountTest, BannedAddressesAreTold) {
    Start();
    ASSERT_TRUE(app_->accounts()->Ban("127.0.0.1", kStart));
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "2");
    // The secret is checked for a banned address too: without it the answer is 403 and does not
    // reveal the ban.
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", "wrong"}}).status, 403);
}

// The ban check only tells an honest game to stop; every other request
// from the address is refused here, with the words the game shows for it.
TEST_F(AccountTest, ABannedAddressIsRefusedEveryAccountRequest) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    // The code has to be fetched before the ban, since afterwards the request for one is refused
    // as well. It is also used in the activation and deletion forms below; the ban must answer
    // before the code's purpose is looked at.
    ASSERT_EQ(ResetCode("anna@example.com").body, "1");
    const std::string reset_code = LastCode();
    const auto before = app_->accounts()->FindByEmail(anna.email);
    ASSERT_TRUE(before);
    // Counted before the ban, to show at the end that the refused code requests and registration
    // sent nothing.
    const size_t mails = Outbox().size();
    ASSERT_TRUE(app_->accounts()->Ban("127.0.0.1", kStart));
    struct Request {
        const char* path;
        Fields form;  // as the game sends it, good but for the ban
    };
    const std::vector<Request> requests = {
        {kLogin, {{"email", anna.email}, {"password", anna.password}, {"secureid", kLoginSecret}}},
        {kRegister,
         {{"username", "Ben"},
          {"email", "ben@example.com"},
          {"password", "correct horse"},
          {"secure", kSecret},
          {"platform", "Android"},
          {"app", "Pellumo"}}},
        {kActivate, {{"code", reset_code}, {"secure", kSecret}}},
        {kNewCode, {{"email", anna.email}, {"secure", kSecret}}},
        {kResetCode, {{"email", anna.email}, {"secure", kSecret}}},
        {kReset, {{"code", reset_code}, {"password", "new password"}, {"secure", kSecret}}},
        {kDelete, {{"code", reset_code}, {"secure", kSecret}, {"token", anna.token}}},
        {kUpdate,
         {{"id", anna.id},
          {"newpassword", "new password"},
          {"changePassword", "1"},
          {"secure", kSecret},
          {"token", anna.token}}},
        {kRefresh, {{"id", anna.id}, {"secure", kSecret}, {"token", anna.token}}},
        {kLogout, {{"id", anna.id}, {"secure", kSecret}, {"token", anna.token}}},
    };
    for (const Request& request : requests) {
        const Answer answer = Post(request.path, request.form);
        EXPECT_EQ(answer.status, 403) << request.path;
        EXPECT_EQ(answer.body, "This account is banned") << request.path;
    }
    EXPECT_EQ(Post(kBanned, {{"mac", "testinfo"}, {"secureid", kLoginSecret}}).body, "2");
    // Nothing was done: no mail, no account, the session and password as they were.
    EXPECT_EQ(Outbox().size(), mails);
    EXPECT_EQ(Accounts(), 1);
    // Sessions are looked up by the SHA-256 of the token, so the test has to hash it. Finding the
    // session shows that neither the logout nor the password change in the list took effect.
    EXPECT_TRUE(app_->accounts()->FindSession(Sha256Hex(anna.token)));
    const auto after = app_->accounts()->FindByEmail(anna.email);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->password_hash, before->password_hash);
    EXPECT_TRUE(after->activated);
}

// The mail cap counts the code requests for an address alone, so one just
// registered reaches it on the same request as one nobody has.
TEST_F(AccountTest, TheMailCapAnswersTheSameForKnownAndUnknownAddresses) {
    Start();
    for (const char* path : {kNewCode, kResetCode}) {
        SCOPED_TRACE(path);
        now_ += 10 * kMinute;  // the address cap starts afresh
        // A new account for each path, so that the requests of the first round do not count
        // towards the second. Comparing the pointers is enough, because path is copied from the
        // very constants in the loop.
        const std::string known = std::string(path == kNewCode ? "ben" : "carl") + "@example.com";
        ASSERT_EQ(Register(path == kNewCode ? "Ben" : "Carl", known).body, "1");
        const std::string unknown = "nobody-" + known;
        // Two rounds beyond the cap, so the refusal is seen for both addresses and seen to last.
        for (int i = 0; i < AccountService::kMailsPerAccount + 2; ++i) {
            const Answer a = Post(path, {{"email", known}, {"secure", kSecret}});
            const Answer b = Post(path, {{"email", unknown}, {"secure", kSecret}});
            EXPECT_EQ(a.status, b.status) << i;
            EXPECT_EQ(a.body, b.body) << i;
            // If the registration mail counted as well, the known address would reach 429 one
            // round before the unknown one, and the comparison of the two answers would fail at i
            // = kMailsPerAccount - 1.
            EXPECT_EQ(a.status, i < AccountService::kMailsPerAccount ? 200 : 429) << i;
        }
    }
}

// A password is text as typed, like every other field: no NUL, no control
// character, nothing that is not UTF-8; at registration, reset and change.
TEST_F(AccountTest, APasswordThatIsNoTypedTextIsRefusedEverywhere) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    // The first needs its length given, 7 + 1 + 5 = 13 bytes, or it would end at the NUL. The next
    // two hold control characters. The others are not valid UTF-8: a stray byte, an overlong form,
    // a surrogate and a character cut off before its last byte.
    const std::vector<std::string> passwords = {std::string("correct\0horse", 13),
                                                "correct\x01horse",
                                                "correct\x7fhorse",
                                                "correct \xff horse",
                                                "correct \xc0\xaf horse",
                                                "correct \xed\xa0\x80 horse",
                                                "correct horse \xe5\x90"};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(::testing::PrintToString(password));
        EXPECT_EQ(Register("Ben", "ben@example.com", password).body,
                  "Please do not use commas or control characters");
        EXPECT_EQ(ChangePassword(anna.id, anna.token, password).status, 400);
        // A fresh and valid code every round, so that the refusal of the reset can be about the
        // password alone.
        ASSERT_EQ(ResetCode(anna.email).body, "1");
        const Answer reset =
            Post(kReset, {{"code", LastCode()}, {"password", password}, {"secure", kSecret}});
        EXPECT_EQ(reset.body, "Please do not use commas or control characters");
        now_ += 10 * kMinute;  // no cap in the way of the next
    }
    EXPECT_EQ(Accounts(), 1);
    EXPECT_EQ(SplitRecord(Login(anna.email, anna.password).body)[0], "1");
    // A password of other scripts is text, and good.
    EXPECT_EQ(Register("Ben", "ben@example.com", "正确的马电池订书钉").body, "1");
}

TEST_F(AccountTest, CodeRequestsAnswerTheSameForKnownAndUnknownAddresses) {
    Start();
    NewPlayer("Anna", "anna@example.com");
    // Left unactivated on purpose: the end of the test asks for a new code for Ben and expects one
    // that activates.
    ASSERT_EQ(Register("Ben", "ben@example.com").body, "1");
    const size_t mails = Outbox().size();
    for (const char* path : {kNewCode, kResetCode}) {
        const Answer known = Post(path, {{"email", "anna@example.com"}, {"secure", kSecret}});
        const Answer unknown = Post(path, {{"email", "nobody@example.com"}, {"secure", kSecret}});
        EXPECT_EQ(known.status, unknown.status) << path;
        EXPECT_EQ(known.body, unknown.body) << path;
        EXPECT_EQ(known.body, "1");
    }
    // Registering an address that has an account says "1" as well; its
    // owner is told by mail.
    EXPECT_EQ(Register("Someone", "ANNA@example.com").body, "1");
    const auto after = Outbox();
    EXPECT_EQ(after.size(), mails + 3);
    EXPECT_NE(after.back().find("already has"), std::string::npos);
    EXPECT_EQ(Accounts(), 2);
    // The new-code address mails an account not yet activated its
    // activation code, an active one a deletion code.
    ASSERT_EQ(NewCode("ben@example.com").body, "1");
    EXPECT_EQ(Activate(LastCode()).body, "1");
    // Too many mails to one address: refused, whoever owns it.
    for (int i = 0; i < 5; ++i) ResetCode("flood@example.com");
    // The sixth request within the same moment. The address has no account, so the cap cannot be
    // taken as a sign that one exists.
    EXPECT_EQ(ResetCode("flood@example.com").status, 429);
}

// SQL, control characters, broken UTF-8 and the record's own separator.
std::vector<std::string> HostileTexts() {
    // The string with the NUL needs its length, 8 bytes, to be kept whole. "%00%27" is escaped
    // once more by Encode and must come out as those six characters; a server that decoded twice
    // would turn it into a NUL and a quote. The last text is ordinary and shows that other scripts
    // are not refused.
    return {"'; DROP TABLE accounts; --",
            "Robert'); DELETE FROM account_sessions;--",
            "a\r\nb",
            "tab\there",
            std::string("nul\0byte", 8),
            "\x1b[31m",
            "comma,field",
            "\xff\xfe",
            "%00%27",
            "名字"};
}

// Hostile text in every field: refused, or stored and sent back byte for
// byte, never anything else changed.
TEST_F(AccountTest, HostileTextInEveryFieldIsRefusedOrKeptAsItIs) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    const std::vector<std::string> hostile = HostileTexts();
    const std::vector<std::string> registration = {"firstname", "lastname", "age",   "sex",
                                                   "country",   "username", "email", "password",
                                                   "platform",  "app"};
    // Numbers the user names and addresses, so that none of the hundred registrations, ten texts
    // in ten fields, clashes with another. A refusal is then due to the hostile text.
    int n = 0;
    for (const std::string& value : hostile) {
        for (const std::string& field : registration) {
            SCOPED_TRACE(field + " = " + value);
            Fields fields = {{"firstname", "F"},
                             {"lastname", "L"},
                             {"age", "100"},
                             {"sex", "1"},
                             {"country", "C"},
                             {"username", "player" + std::to_string(n)},
                             {"email", "p" + std::to_string(n) + "@example.com"},
                             {"password", "correct horse"},
                             {"mac", "info"},
                             {"secure", kSecret},
                             {"platform", "Android"},
                             {"app", "Pellumo"}};
            ++n;
            for (auto& [key, v] : fields) {
                if (key == field) v = value;
            }
            const Answer answer = Post(kRegister, fields);
            EXPECT_TRUE(answer.status == 200 || answer.status == 400) << answer.body;
            // The record does not carry these three, so there is nothing to compare. With a
            // hostile password accepted, the login below, which uses the usual one, would fail as
            // well.
            if (answer.status != 200 || field == "password" || field == "platform" ||
                field == "app") {
                continue;
            }
            // Read back from the form rather than built again, because the address may itself be
            // the field that was replaced.
            std::string email;
            for (auto& [key, v] : fields) {
                if (key == "email") email = v;
            }
            ASSERT_EQ(Activate(LastCode()).body, "1");
            const auto record = SplitRecord(Login(email).body);
            ASSERT_EQ(record.size(), 9u);
            // Positions in the login record. Age, sex and address are not compared: for them it is
            // enough that the account can be activated and logged into.
            const std::map<std::string, int> place = {
                {"firstname", 2}, {"lastname", 3}, {"country", 4}, {"username", 5}};
            if (place.count(field)) {
                EXPECT_EQ(record[size_t(place.at(field))], value);
            }
        }
        SCOPED_TRACE("details " + value);
        for (const char* field : {"firstname", "lastname", "country", "age", "sex", "email"}) {
            Fields details = {{"firstname", "Anna"}, {"lastname", "Berg"},
                              {"country", "SE"},     {"age", "30"},
                              {"sex", "1"},          {"email", "anna@example.com"}};
            for (auto& [key, v] : details) {
                if (key == field) v = value;
            }
            const Answer answer = ChangeDetails(anna.id, anna.token, details);
            EXPECT_TRUE(answer.status == 200 || answer.status == 400) << field << answer.body;
        }
        // Ten texts make ten failed logins, below the twenty that lock the address, so the
        // expected answer stays 401 throughout.
        const Answer login = Login(value, value);
        EXPECT_EQ(login.status, 401);
    }
    // Nothing else changed: Anna still logs in and her session still works.
    EXPECT_EQ(SplitRecord(Login("anna@example.com").body)[0], "1");
    EXPECT_EQ(SplitRecord(Refresh(anna.id, anna.token).body).size(), 9u);
}

// The same for the fields that name a code, a token or an account number.
TEST_F(AccountTest, HostileCodesTokensAndNumbersAreRefused) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    const std::vector<std::string> hostile = {
        "' OR '1'='1", "1; DELETE FROM accounts", std::string("\0", 1), "\r\n", "%",
        "-1",          std::string(64, '\'')};
    for (const std::string& value : hostile) {
        SCOPED_TRACE(value);
        // All seven requests are sent while the list is built, before the first answer is checked.
        // Seven texts make 49 requests, enough failures to lock the address on the way, which is
        // why 429 is accepted too.
        for (const Answer& answer :
             {Activate(value),
              Post(kReset, {{"code", value}, {"password", "new password"}, {"secure", kSecret}}),
              Post(kDelete, {{"code", value}, {"secure", kSecret}, {"token", anna.token}}),
              Post(kDelete, {{"code", value}, {"secure", kSecret}, {"token", value}}),
              Refresh(value, anna.token), Refresh(anna.id, value),
              Post(kRefresh, {{"id", anna.id}, {"secure", value}, {"token", anna.token}})}) {
            EXPECT_TRUE(answer.status == 401 || answer.status == 403 || answer.status == 429)
                << answer.status << " " << answer.body;
        }
    }
    EXPECT_EQ(Accounts(), 1);
    // Lets a lock from the loop run out. Otherwise the refresh could get 429, and the test could
    // not tell whether the session was still there.
    now_ += 10 * kMinute;
    EXPECT_EQ(SplitRecord(Refresh(anna.id, anna.token).body).size(), 9u);
}

// Every field of the other requests, one at a time, with the rest of the
// form as the game sends it: each answer a refusal or what the form alone
// would get, and the account, its details and its session as they were.
TEST_F(AccountTest, HostileTextInTheOtherRequestsChangesNothing) {
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    const std::string record = Refresh(anna.id, anna.token).body;
    const std::string wrongCode = "ABCD-EFGH-JKMN";
    const std::string madeUp(64, 'a');
    struct Request {
        const char* path;
        Fields form;  // on its own refused, or harmless
    };
    const std::vector<Request> requests = {
        {kBanned, {{"mac", "info"}, {"ip", "1"}, {"secureid", kLoginSecret}}},
        {kLogin,
         {{"email", anna.email}, {"password", "wrong password"}, {"secureid", kLoginSecret}}},
        {kActivate, {{"code", wrongCode}, {"secure", kSecret}}},
        {kNewCode, {{"email", "nobody@example.com"}, {"secure", kSecret}}},
        {kResetCode, {{"email", "nobody@example.com"}, {"secure", kSecret}}},
        {kReset, {{"code", wrongCode}, {"password", "new password"}, {"secure", kSecret}}},
        {kDelete, {{"code", wrongCode}, {"secure", kSecret}, {"token", anna.token}}},
        {kUpdate,
         {{"id", anna.id},
          {"newpassword", "stolen password"},
          {"changePassword", "1"},
          {"secure", kSecret},
          {"token", madeUp}}},
        // With Anna's own token: any hostile number or secret must not end
        // her session.
        {kLogout, {{"id", anna.id}, {"secure", kSecret}, {"token", anna.token}}},
    };
    for (const Request& request : requests) {
        for (size_t field = 0; field < request.form.size(); ++field) {
            // One field is replaced at a time in a fresh copy of the form. The nine forms have 26
            // fields, so ten texts make 260 requests; at ten minutes each the clock moves less
            // than two days, far from the 90 that would end Anna's session by themselves.
            for (const std::string& value : HostileTexts()) {
                SCOPED_TRACE(std::string(request.path) + " " + request.form[field].first + " = " +
                             value);
                Fields form = request.form;
                form[field].second = value;
                // Apart, so that no lockout answers in place of the request.
                now_ += 10 * kMinute;
                const Answer answer = Post(request.path, form);
                EXPECT_TRUE(answer.status == 200 || answer.status == 400 || answer.status == 401 ||
                            answer.status == 403)
                    << answer.status << " " << answer.body;
                if (answer.status == 200) {
                    // Outside of login, success is the bare "1", so an answer that carried
                    // anything more would be noticed.
                    EXPECT_TRUE(answer.body == "1" || request.path == std::string(kLogin))
                        << answer.body;
                }
            }
        }
    }
    EXPECT_EQ(Accounts(), 1);
    EXPECT_EQ(Refresh(anna.id, anna.token).body, record);
    EXPECT_EQ(SplitRecord(Login(anna.email).body)[0], "1");

    // A hostile new password is only ever a hash: it is taken as it is, or
    // refused, and the one taken logs in.
    std::string password = anna.password;
    for (const std::string& value : HostileTexts()) {
        SCOPED_TRACE(value);
        // The change keeps the session it is made with, so the same token serves for the whole
        // loop, while the password moves on with each text that is taken.
        const Answer answer = ChangePassword(anna.id, anna.token, value);
        if (answer.body != "1") {
            EXPECT_EQ(answer.status, 400) << answer.body;
            continue;
        }
        password = value;
        EXPECT_EQ(SplitRecord(Login(anna.email, password).body)[0], "1");
    }
    // At least one text must have been taken, or the loop would have seen refusals alone and the
    // login with a hostile password would never have been tried.
    EXPECT_NE(password, anna.password);
    EXPECT_EQ(Accounts(), 1);
}

TEST_F(AccountTest, AnOversizedOrBrokenFormIsRefusedAndStoresNothing) {
    Start();
    const std::string big =
        "username=huge&email=h%40example.com&password=" + std::string(100 * 1024, 'x') +
        "&secure=" + kSecret;
    const Answer too_big = PostBody(kRegister, big);
    EXPECT_EQ(too_big.status, 413);
    EXPECT_EQ(too_big.body, "Request refused");  // shown as it stands: a language file's key
    // A field given twice is refused outright, so the server need not choose between the two
    // values. The line after it has a percent sign without two hex digits.
    EXPECT_EQ(PostBody(kRegister, "username=a&username=b&secure=x").status, 400);
    EXPECT_EQ(PostBody(kRegister, "username=%zz").status, 400);
    httplib::Client client("127.0.0.1", app_->port());
    // Well-formed multipart, so it is refused for its type and not for its content.
    const auto multipart = client.Post(
        kRegister, "--b\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nx\r\n--b--\r\n",
        "multipart/form-data; boundary=b");
    ASSERT_TRUE(multipart);
    EXPECT_EQ(multipart->status, 400);
    EXPECT_EQ(multipart->body, "Request refused");
    // A password beyond 1024 bytes within the form limit, in forms of 2 and
    // of 20 KB: the limit is the body limit, not the HTTP library's 8 KiB.
    for (const size_t length : {2000, 20000}) {
        // The text about the password shows that the whole form was read and reached the password
        // rule. A limit on the form would have answered 413 with other words.
        EXPECT_EQ(Register("Huge", "h@example.com", std::string(length, 'x')).body,
                  "Password is too long")
            << length;
    }
    EXPECT_EQ(Accounts(), 0);
}

TEST_F(AccountTest, FiftyRegistrationsAtOnceKeepNamesAndAddressesUnique) {
    Start();
    std::vector<std::thread> threads;
    // Sized beforehand and not grown, so each thread writes its own element and no lock is needed.
    // The results are read after all threads have been joined.
    std::vector<Answer> answers(50);
    for (int i = 0; i < 50; ++i) {
        // The number is captured by value, because the loop goes on counting while the thread
        // runs.
        threads.emplace_back([&, i] {
            // Ten names, each tried five times in other cases and addresses.
            std::string name = "Racer" + std::to_string(i % 10);
            if (i % 2) name = "RACER" + std::to_string(i % 10);
            // Threads 3, 13, 23, 33 and 43, for example, ask for the same name with five different
            // addresses, so the name alone can decide which of them is turned down.
            answers[size_t(i)] = Register(name, "racer" + std::to_string(i) + "@example.com");
        });
    }
    for (auto& t : threads) t.join();
    int stored = 0;
    for (const Answer& a : answers) {
        EXPECT_TRUE(a.body == "1" || a.body == "This user name is already taken") << a.body;
        stored += a.body == "1";
    }
    // Exactly one winner for each of the ten names. More would mean two requests both found a name
    // free, and fewer would mean a name was refused to everyone.
    EXPECT_EQ(stored, 10);
    std::set<std::string> names;
    // Looks past fifty, so that an account is still found if refused attempts used up numbers. Ten
    // distinct keys together with ten accounts rule out a name stored twice.
    for (int64_t id = 1; id <= 60; ++id) {
        if (auto row = app_->accounts()->FindById(id)) names.insert(row->username_key);
    }
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(Accounts(), 10);
}

TEST_F(AccountTest, NoPasswordCodeOrTokenReachesTheLog) {
    // Set up before the server starts, so its first log lines are caught too. The file lies in the
    // test's folder, which exists by now and is removed only after this object is gone.
    LogCapture capture(dir_ / "captured.log");
    Start();
    const Player anna = NewPlayer("Anna", "anna@example.com");
    Login("anna@example.com", "a wrong password");
    ResetCode("anna@example.com");
    const std::string code = LastCode();
    Post(kReset, {{"code", code}, {"password", "brand new password"}, {"secure", kSecret}});
    // Stops the server before the log is read, so that no line is still to be written when the
    // search begins.
    app_.reset();
    const std::string log = capture.Stop();
    // Shows that the capture works: against an empty log the searches below would pass without
    // proving anything. The 401 is from the login with the wrong password above.
    EXPECT_NE(log.find("POST /gas_php/account/login.php 401"), std::string::npos) << log;
    EXPECT_NE(log.find("outbox"), std::string::npos) << log;
    // The server also accepts a code without its dashes, so that form must not be logged either.
    std::string bare = code;
    bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
    for (const std::string& secret :
         {std::string("correct horse"), std::string("a wrong password"),
          std::string("brand new password"), code, bare, anna.token, std::string(kSecret),
          std::string(kLoginSecret), std::string("anna@example.com")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
}

TEST_F(AccountTest, PasswordsAreKeptAsArgon2idHashesAtTheProductionCost) {
    // Keeps the production cost, which the other tests replace by the minimum; the expected
    // parameters below hold for this one alone.
    Start(Options(), true);
    ASSERT_EQ(Register("Anna", "anna@example.com").body, "1");
    const auto row = app_->accounts()->FindByEmail("anna@example.com");
    ASSERT_TRUE(row);
    // rfind from position 0 can match only at the start, so this is a prefix check. The prefix
    // gives the variant, version 19, 19456 KiB of memory, two passes and one lane, so a change of
    // the production cost has to be made here as well.
    EXPECT_EQ(row->password_hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u)
        << row->password_hash;
    EXPECT_EQ(row->password_hash.find("correct horse"), std::string::npos);
}

TEST_F(AccountTest, CodesGoOutThroughTheConfiguredRelay) {
    testing::SmtpReceiver relay;
    ServerOptions options = Options();
    options.smtp_url = relay.Url();
    options.mail_from = "noreply@pellumo.test";
    Start(options);
    ASSERT_EQ(Register("Anna", "anna@example.com").body, "1");
    app_->FlushMail();
    const std::string t = relay.Transcript();
    EXPECT_NE(t.find("MAIL FROM:<noreply@pellumo.test>"), std::string::npos) << t;
    EXPECT_NE(t.find("RCPT TO:<anna@example.com>"), std::string::npos) << t;
    // Picks the code by recipient and by a phrase of the message, so the wording of the mail and
    // this text must change together.
    const std::string code = relay.CodeFor("anna@example.com", "activate your account");
    ASSERT_FALSE(code.empty()) << t;
    // With a relay configured, messages are not written to the folder as well, so no codes are
    // left on disk.
    EXPECT_FALSE(fs::exists(dir_ / "outbox"));
    EXPECT_EQ(Activate(code).body, "1");
    // Each message on a connection of its own: the next one arrives too.
    ASSERT_EQ(ResetCode("anna@example.com").body, "1");
    app_->FlushMail();
    ASSERT_EQ(relay.Mails().size(), 2u) << relay.Transcript();
    EXPECT_FALSE(relay.CodeFor("anna@example.com", "choose a new password").empty());
}

// Needs no server and so no fixture. The message itself is the key in the language files, so
// rewording one in the code means changing its line in all three.
TEST(AccountMessages, EveryMessageHasATextInEachLanguage) {
    for (const char* file : {"en.tsv", "zh-CHS.tsv", "zh-CHT.tsv"}) {
        std::ifstream in(fs::path(PELLUMO_SOURCE_DIR) / "assets" / "lang" / file);
        ASSERT_TRUE(in) << file;
        std::set<std::string> keys;
        // The key is what stands before the first tab. In a line without a tab find gives npos and
        // the whole line becomes the key.
        for (std::string line; std::getline(in, line);)
            keys.insert(line.substr(0, line.find('\t')));
        for (const std::string& message : AccountMessages())
            EXPECT_TRUE(keys.count(message)) << file << " lacks \"" << message << "\"";
    }
}

}  // namespace
}  // namespace pellumo::server
