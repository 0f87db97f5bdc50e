// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "server/server_options.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;
using Action = OptionsOutcome::Action;

// Runs ParseOptions from argument list to outcome: each test writes small configuration files into
// a scratch directory, passes their paths with other arguments, and checks the action, the
// message, the warnings and the parsed options that come back. The fixture makes that directory
// before a test and removes it afterwards, so tests share no files. Accepted cases assert the
// action first, because the options are only worth reading after kRun. Refused cases look for a
// fragment of the message, which leaves the wording around it free to change.
class OptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run in parallel processes out
        // of each other's directories.
        dir_ = fs::temp_directory_path() /
               ("pellumo-options-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory of the same name. Removing a
        // path that does not exist is no error, so the first run passes here too.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Writing a name a second time replaces
        // the old text, which the loop over bad.conf in the Redis test relies on.
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

// The least a file needs to be accepted. The text ends in a newline so that a test can append its
// own "key = value" lines directly.
const char* kGoodSecrets =
    "score_key = 0123456789abcdef0123\nguest_secret = fedcba9876543210fedc\n";

TEST_F(OptionsTest, CommandLineOverridesTheFile) {
    const std::string conf =
        Write("pellumo.conf", std::string(kGoodSecrets) +
                                  "port = 9000\nlisten_address = 0.0.0.0\ndatabase = data/s.db\n"
                                  "server_url = http://127.0.0.1:9000\nproduct = Alpha Free\n"
                                  "log_file = logs/server.log\n"
                                  "max_connections_per_address = 0\nrequest_timeout = 30\n"
                                  "trusted_proxies = 127.0.0.1, ::1\n");
    // The port is in both places, 9000 in the file and 9100 here, and the argument must win. The
    // thread count comes from the command line alone, the other values from the file alone.
    const auto out =
        ParseOptions({"--config", conf, "--port", "9100", "--threads", "8", "--no-access-log"});
    ASSERT_EQ(out.action, Action::kRun) << out.message;
    EXPECT_EQ(out.options.port, 9100);
    EXPECT_EQ(out.options.threads, 8);
    EXPECT_EQ(out.options.listen_address, "0.0.0.0");
    EXPECT_EQ(out.options.database, dir_ / "data/s.db");  // beside the file
    EXPECT_EQ(out.options.product, "Alpha Free");
    EXPECT_EQ(out.options.score_key, "0123456789abcdef0123");
    // A relative log path is resolved against the directory of the configuration file, the same as
    // the database path, not against the working directory.
    EXPECT_EQ(out.options.log_file, dir_ / "logs/server.log");
    EXPECT_FALSE(out.options.access_log);
    // Zero is a legal value here, while a request_timeout of 0 is refused in
    // RefusesBadInputWithAClearMessage.
    EXPECT_EQ(out.options.max_connections_per_address, 0);
    EXPECT_EQ(out.options.request_timeout, 30);
    // The list is split at the comma, the blank after it is dropped, and the order of the file is
    // kept.
    EXPECT_EQ(out.options.trusted_proxies.addresses(),
              (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_TRUE(out.warnings.empty());
    // One line per request unless told otherwise.
    EXPECT_TRUE(ParseOptions({"--config", conf}).options.access_log);
}

TEST_F(OptionsTest, PostgresSettingsComeFromTheFileAndItsCommandsNeedThem) {
    const std::string pg = Write(
        "pg.conf", std::string(kGoodSecrets) +
                       "backend = postgres\npostgres_host = db.example.com\npostgres_port = 6432\n"
                       "postgres_database = scores\npostgres_user = game\n"
                       "postgres_password_file = secrets/db\npostgres_sslmode = verify-full\n");
    // The migrate command is accepted here because the file selects postgres; the table of
    // refusals below tries it with a file that does not.
    const auto out = ParseOptions({"--config", pg, "--migrate"});
    ASSERT_EQ(out.action, Action::kRun) << out.message;
    EXPECT_EQ(out.options.backend, Backend::kPostgres);
    EXPECT_EQ(out.options.postgres.host, "db.example.com");
    EXPECT_EQ(out.options.postgres.port, 6432);
    EXPECT_EQ(out.options.postgres.database, "scores");
    EXPECT_EQ(out.options.postgres.user, "game");
    EXPECT_EQ(out.options.postgres.password_file, dir_ / "secrets/db");  // beside the file
    EXPECT_EQ(out.options.postgres.sslmode, "verify-full");
    EXPECT_TRUE(out.options.migrate);
    // A path from the command line stays as it was typed, unlike password_file above, which is
    // joined to the directory of the file.
    EXPECT_EQ(ParseOptions({"--config", pg, "--copy-sqlite-to-postgres", "old.db"})
                  .options.copy_from_sqlite,
              "old.db");

    // No backend line at all: the refusals below show that postgres has to be chosen explicitly.
    const std::string sqlite = Write("sqlite.conf", kGoodSecrets);
    struct Case {
        std::string conf;
        std::vector<std::string> args;
        const char* says;
    };
    // The whole list is built before the first pass, so all the Write calls in it run up front.
    // Each file therefore needs a name of its own, or a later row would overwrite an earlier one.
    for (const Case& c : {
             // The rows cover commands without their backend, commands that exclude each other, a
             // missing value, a password given as an option, and bad values in the file. The
             // postgres_port row sets no backend, so that range is checked even when postgres is
             // not selected.
             Case{sqlite, {"--migrate"}, "--migrate needs backend = postgres"},
             Case{sqlite, {"--copy-sqlite-to-postgres", "a.db"}, "needs backend = postgres"},
             Case{pg, {"--migrate", "--copy-sqlite-to-postgres", "a.db"}, "separate commands"},
             Case{pg,
                  {"--copy-sqlite-to-postgres", "a.db", "--rebuild-ranks"},
                  "--copy-sqlite-to-postgres and --rebuild-ranks are separate commands"},
             Case{pg, {"--copy-sqlite-to-postgres"}, "needs a SQLite file"},
             Case{pg, {"--postgres-password", "x"}, "unknown option"},
             Case{Write("b.conf", std::string(kGoodSecrets) + "backend = mongo\n"),
                  {},
                  "backend must be sqlite or postgres"},
             Case{Write("p.conf", std::string(kGoodSecrets) + "postgres_port = 0\n"),
                  {},
                  "postgres_port must be 1 to 65535"},
             Case{Write("s.conf", std::string(kGoodSecrets) +
                                      "backend = postgres\npostgres_sslmode = maybe\n"),
                  {},
                  "postgres_sslmode must be"},
             Case{Write("d.conf",
                        std::string(kGoodSecrets) + "backend = postgres\npostgres_database =\n"),
                  {},
                  "needs postgres_host, postgres_database and postgres_user"},
         }) {
        std::vector<std::string> args{"--config", c.conf};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto refused = ParseOptions(args);
        EXPECT_EQ(refused.action, Action::kExitError) << c.says;
        // Only a fragment is compared; on failure the whole message is printed.
        EXPECT_NE(refused.message.find(c.says), std::string::npos) << refused.message;
    }
}

TEST_F(OptionsTest, RedisSettingsComeFromTheFileWithThePasswordFromItsOwnFile) {
    // The blanks before the password and the newline after it must be gone from the parsed value,
    // as an editor or echo would leave them there.
    Write("redis-password", "  redis-password-0123\n");
    const std::string conf =
        Write("redis.conf", std::string(kGoodSecrets) +
                                "backend = postgres\nredis = unix:/run/redis/redis.sock\n"
                                "redis_password_file = redis-password\nredis_user = scores\n"
                                "redis_prefix = game2\nredis_lease_ms = 3000\n");
    // The rebuild command needs both the postgres backend and a redis address, and this file has
    // both.
    const auto out = ParseOptions({"--config", conf, "--rebuild-ranks"});
    ASSERT_EQ(out.action, Action::kRun) << out.message;
    EXPECT_EQ(out.options.redis.address, "unix:/run/redis/redis.sock");
    EXPECT_EQ(out.options.redis.password, "redis-password-0123");
    EXPECT_EQ(out.options.redis.user, "scores");
    EXPECT_EQ(out.options.redis.prefix, "game2");
    EXPECT_EQ(out.options.redis.lease_ms, 3000);
    EXPECT_TRUE(out.options.rebuild_ranks);

    // None of these files selects postgres, which is reason enough to refuse --rebuild-ranks. A
    // row with a bad value therefore passes only if the message names that value and not just the
    // missing backend.
    for (const auto& [extra, says] : std::vector<std::pair<std::string, std::string>>{
             {"redis = localhost\n", "redis: the Redis address must be HOST:PORT"},
             {"redis = unix:redis.sock\n", "unix:/absolute/path"},
             {"redis_password_file = missing\n", "redis_password_file: "},
             {"redis_prefix = a{b}\n", "redis_prefix must be"},
             {"redis_lease_ms = 10\n", "redis_lease_ms must be 100 to 600000"},
             {"", "--rebuild-ranks needs backend = postgres and redis"},
         }) {
        const auto refused = ParseOptions(
            {"--config", Write("bad.conf", std::string(kGoodSecrets) + extra), "--rebuild-ranks"});
        EXPECT_EQ(refused.action, Action::kExitError) << says;
        EXPECT_NE(refused.message.find(says), std::string::npos) << refused.message;
    }
}

TEST_F(OptionsTest, RefusesBadInputWithAClearMessage) {
    const std::string good = Write("good.conf", kGoodSecrets);
    // Only the score key is too short; the other secret is good, so the message has to name
    // score_key.
    const std::string weak =
        Write("weak.conf", "score_key = short\nguest_secret = fedcba9876543210fedc\n");
    // The guest secret contains & and =. The expected "may only" is about the characters allowed,
    // not about the length.
    const std::string unsafe = Write(
        "unsafe.conf", "score_key = 0123456789abcdef0123\nguest_secret = has&amp=0123456789\n");
    // A line without an equals sign. The file has no secrets either, so the syntax error, with the
    // file name and a line number counted from 1, has to be reported ahead of them.
    const std::string broken = Write("broken.conf", "port 8746\n");
    const std::string badport = Write("badport.conf", std::string(kGoodSecrets) + "port = 70000\n");
    // Builds a file that is valid except for the appended lines, so a refusal can only come from
    // those.
    auto with = [&](const char* name, const std::string& extra) {
        return Write(name, std::string(kGoodSecrets) + extra);
    };
    // The two account secrets go together: giving one must produce a message that names the other.
    const std::string one_account_secret =
        with("a1.conf", "account_secret = 0123456789abcdef0123\n");
    // Both account secrets, so that the files below get past that check and fail on the setting
    // under test.
    const std::string accounts =
        "account_secret = 0123456789abcdef0123\n"
        "account_login_secret = 0123456789abcdef4567\n";
    // The URL has the right scheme but carries a user and a password, and is refused for that; the
    // next one has the wrong scheme.
    const std::string smtp_login = with("a2.conf", accounts + "smtp_url = smtp://u:p@relay:25\n");
    const std::string smtp_scheme = with("a3.conf", accounts + "smtp_url = http://relay\n");
    const std::string cheap = with("a4.conf", accounts + "password_hash_memory_mib = 8\n");
    const std::string one_pass = with("a5.conf", accounts + "password_hash_passes = 1\n");
    const std::string half_tls = with("a6.conf", accounts + "tls_certificate = cert.pem\n");
    // The two ages are refused for their order: 50 as the minimum is above 10 as the maximum.
    const std::string ages =
        with("a7.conf", accounts + "account_min_age = 50\naccount_max_age = 10\n");
    const std::string no_deadline = with("a8.conf", "request_timeout = 0\n");
    const std::string proxy_name = with("a9.conf", "trusted_proxies = 10.0.0.1 haproxy\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "score_key"},
        {{"--config", good, "--bogus"}, "unknown option --bogus"},
        {{"--config", good, "--port", "x"}, "--port"},
        {{"--config", good, "--port"}, "--port"},
        {{"--config", good, "--score-key", "abc"}, "not taken on the command line"},
        {{"--config", weak}, "score_key"},
        {{"--config", unsafe}, "guest_secret may only"},
        {{"--config", broken}, "broken.conf:1:"},
        {{"--config", badport}, "port must be"},
        {{"--config", (dir_ / "absent.conf").string()}, "no such file"},
        {{"--init-config"}, "needs --config"},
        {{"--config", good, "--log-file"}, "--log-file needs a file"},
        {{"--config", one_account_secret}, "account_login_secret"},
        {{"--config", good, "--account-secret", "abc"}, "not taken on the command line"},
        {{"--config", good, "--smtp-password", "abc"}, "not taken on the command line"},
        {{"--config", smtp_login}, "smtp_url must be"},
        {{"--config", smtp_scheme}, "smtp_url must be"},
        {{"--config", cheap}, "password_hash_memory_mib must be 19"},
        {{"--config", one_pass}, "password_hash_passes must be 2"},
        {{"--config", half_tls}, "tls_certificate and tls_key"},
        {{"--config", ages}, "account_min_age is above"},
        {{"--config", no_deadline}, "request_timeout must be 1 to 300"},
        {{"--config", proxy_name}, "trusted_proxies: haproxy is not an IP address"},
    };
    // The digits searched for at the end of the loop begin the score key of kGoodSecrets and both
    // account secrets, so a message that echoed one of those would be caught.
    for (const Case& c : cases) {
        const auto out = ParseOptions(c.args);
        EXPECT_EQ(out.action, Action::kExitError);
        EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
        // A refusal never quotes a secret back.
        EXPECT_EQ(out.message.find("0123456789abcdef"), std::string::npos) << out.message;
    }
}

TEST_F(OptionsTest, InitConfigCreatesAPrivateFileWithFreshSecretsOnce) {
    const std::string path = (dir_ / "pellumo.conf").string();
    const auto first = ParseOptions({"--config", path, "--init-config"});
    ASSERT_EQ(first.action, Action::kRun) << first.message;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first.options.score_key.size(), 48u);
    // Equal values would mean that one random string had been used for both secrets.
    EXPECT_NE(first.options.score_key, first.options.guest_secret);
    // A second start keeps the file, and with it the secrets.
    const auto second = ParseOptions({"--config", path, "--init-config"});
    EXPECT_EQ(second.options.score_key, first.options.score_key);
}

// The options given beside --init-config go into the file it makes, so the
// next start without them is the same server.
TEST_F(OptionsTest, InitConfigWritesTheOptionsGivenWithIt) {
    const std::string path = (dir_ / "given.conf").string();
    const auto first = ParseOptions({"--config", path, "--init-config", "--port", "9123",
                                     "--listen", "127.0.0.2", "--product", "Tiles"});
    ASSERT_EQ(first.action, Action::kRun) << first.message;
    const auto again = ParseOptions({"--config", path});
    ASSERT_EQ(again.action, Action::kRun) << again.message;
    EXPECT_EQ(again.options.port, 9123);
    EXPECT_EQ(again.options.listen_address, "127.0.0.2");
    EXPECT_EQ(again.options.product, "Tiles");
    // Reads the whole file. The extra parentheses around the first iterator keep the line from
    // being parsed as the declaration of a function.
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("server_url = http://127.0.0.2:9123"), std::string::npos) << text;

    // A bad port makes no file at all.
    const std::string bad = (dir_ / "bad.conf").string();
    // The path does not exist beforehand, so the options have to be checked before the file is
    // created.
    const auto refused = ParseOptions({"--config", bad, "--init-config", "--port", "99999"});
    EXPECT_EQ(refused.action, Action::kExitError);
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(OptionsTest, SecretFilesAndUnknownKeys) {
    const std::string conf = Write("p.conf", std::string(kGoodSecrets) + "colour = blue\n");
    // The file given on the command line replaces the score_key already in p.conf, and its
    // surrounding white space is trimmed.
    const std::string key = Write("key.txt", "  abcdefghijklmnopqrstuvwxyz\n");
    const auto out = ParseOptions({"--config", conf, "--score-key-file", key});
    ASSERT_EQ(out.action, Action::kRun) << out.message;
    EXPECT_EQ(out.options.score_key, "abcdefghijklmnopqrstuvwxyz");
    // An unknown key in the file is only a warning, while an unknown option on the command line is
    // refused. The size is asserted because the next line reads element 0.
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].find("colour"), std::string::npos);
}

// The sample shipped with the server names every key there is, and the server
// starts from it as it stands (with the secrets from files, as under systemd).
TEST_F(OptionsTest, TheSampleConfigurationDocumentsEveryKey) {
    const fs::path sample = fs::path(PELLUMO_SOURCE_DIR) / "dist" / "pellumo-server.conf";
    std::ifstream in(sample);
    ASSERT_TRUE(in) << sample;
    std::set<std::string> documented;
    for (std::string line; std::getline(in, line);) {
        // A key counts as documented when its line starts with # and the first blank is the one
        // before the equals sign. "#port = 1" has both at position 5 and yields "port"; "# set
        // port = 1" has its first blank at 1 and is taken as prose.
        const size_t eq = line.find(" =");
        if (line.rfind("#", 0) == 0 && eq != std::string::npos && line.find(' ') == eq) {
            documented.insert(line.substr(1, eq - 1));
        }
    }
    const auto known = KnownConfigKeys();
    // Equality of the sets works both ways: a key missing from the sample fails, and so does one
    // the parser does not know.
    EXPECT_EQ(documented, std::set<std::string>(known.begin(), known.end()));

    const std::string key = Write("score_key", "0123456789abcdef0123\n");
    const std::string secret = Write("guest_secret", "fedcba9876543210fedc\n");
    const auto out = ParseOptions(
        {"--config", sample.string(), "--score-key-file", key, "--guest-secret-file", secret});
    ASSERT_EQ(out.action, Action::kRun) << out.message;
    // A warning here would mean that the sample sets a key the parser does not know.
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_EQ(out.options.port, kDefaultPort);
    EXPECT_EQ(out.options.listen_address, "127.0.0.1");
}

}  // namespace
}  // namespace pellumo::server
