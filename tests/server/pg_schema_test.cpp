// The PostgreSQL schema moves only by explicit migrations: a database that
// was never migrated, or is older or newer than this build, is refused with
// a line that says what to do.

#include "server/pg_schema.h"

#include <gtest/gtest.h>

#include "server/pg_commands.h"
#include "server/server_app.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

ServerOptions PostgresOptions(const PostgresSettings& settings) {
    ServerOptions options;
    options.backend = Backend::kPostgres;
    options.postgres = settings;
    options.score_key = "score-key-of-the-schema-tests";
    options.guest_secret = "guest-secret-of-the-schema-tests";
    options.threads = 2;
    return options;
}

TEST(PostgresSchema, MigratesOnceRefusesNewerAndTheServerWaitsForIt) {
    testing::ServerStartError error;
    PostgresSettings settings;
    ASSERT_TRUE(testing::FreshPostgresSettings(&settings, &error, false) || error.missing)
        << error.message;
    if (error.missing) GTEST_SKIP() << error.message;
    const ServerOptions options = PostgresOptions(settings);

    std::string why;
    auto connect = PostgresConnectOptions(options, &why);
    ASSERT_TRUE(connect) << why;
    auto conn = pg::Connection::Open(*connect, &why);
    ASSERT_TRUE(conn) << why;
    EXPECT_NE(CheckPostgresSchema(*conn).find("run pellumo-server --migrate"), std::string::npos);
    ServerHooks hooks;
    hooks.port_override = 0;
    auto refused = ServerApp::Create(options, hooks, &why);
    EXPECT_FALSE(refused);
    EXPECT_NE(why.find("--migrate"), std::string::npos) << why;

    std::vector<std::string> lines;
    ASSERT_EQ(MigrateCommand(options, &lines), "");
    EXPECT_EQ(lines.size(), size_t(PostgresSchemaVersion()) + 1);
    EXPECT_EQ(CheckPostgresSchema(*conn), "");
    ASSERT_EQ(MigrateCommand(options, &lines), "");
    EXPECT_EQ(lines.size(), 1u) << "a second run has nothing to do";

    ASSERT_TRUE(conn->Exec("UPDATE pellumo_schema SET version = version + 1").ok());
    EXPECT_NE(MigrateCommand(options, &lines).find("newer than this pellumo-server knows"),
              std::string::npos);
    EXPECT_NE(CheckPostgresSchema(*conn).find("newer"), std::string::npos);
    pg::Result version = conn->Exec("SELECT version FROM pellumo_schema");
    EXPECT_EQ(version.Int(0, 0), PostgresSchemaVersion() + 1) << "a refusal changes nothing";
}

TEST(PostgresSchema, AWrongPasswordOrMissingFileIsAClearErrorWithoutThePassword) {
    testing::ServerStartError error;
    PostgresSettings settings;
    if (!testing::FreshPostgresSettings(&settings, &error, false)) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
    ServerOptions options = PostgresOptions(settings);
    const auto folder = std::filesystem::path(settings.password_file).parent_path();
    options.postgres.password_file = folder / "no-such-file";
    std::vector<std::string> lines;
    EXPECT_NE(MigrateCommand(options, &lines).find("cannot be read"), std::string::npos);

    const auto wrong = std::filesystem::temp_directory_path() /
                       ("pellumo-wrong-password-" + std::to_string(::getpid()));
    std::ofstream(wrong) << "not-the-password-4711\n";
    options.postgres.password_file = wrong;
    const std::string refused = MigrateCommand(options, &lines);
    std::filesystem::remove(wrong);
    EXPECT_NE(refused.find("cannot connect to PostgreSQL"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("not-the-password-4711"), std::string::npos) << refused;
}

}  // namespace
}  // namespace pellumo::server
