// SPDX-License-Identifier: Apache-2.0
// The PostgreSQL schema moves only by explicit migrations: a database that
// was never migrated, or is older or newer than this build, is refused with
// a line that says what to do.

#include "server/stores/postgres/pg_schema.h"

#include <gtest/gtest.h>

#include "server/pg_commands.h"
#include "server/server_app.h"
#include "server/stores/postgres/pg_score_rows.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

// Runs the schema check, the migrate command and server creation against a fresh PostgreSQL
// database and reads the text they give back, where an empty string means success. The fixture
// keeps its own connection, so a test can inspect or change the database while MigrateCommand and
// ServerApp reach it through the options alone. The cases are a first migration, a repeated one, a
// schema newer than the build, one stopped at version 3 with rows in it, and a password file that
// is absent or wrong.
ServerOptions PostgresOptions(const PostgresSettings& settings) {
    ServerOptions options;
    options.backend = Backend::kPostgres;
    options.postgres = settings;
    options.score_key = "score-key-of-the-schema-tests";
    options.guest_secret = "guest-secret-of-the-schema-tests";
    options.threads = 2;
    return options;
}

// A fresh database of the test PostgreSQL, not migrated, and a connection to it.
class PostgresSchema : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ServerStartError error;
        PostgresSettings settings;
        if (!testing::FreshPostgresSettings(&settings, &error, false)) {
            // Both macros return from SetUp, and gtest then leaves out the test body, so no test
            // runs with conn_ unset.
            if (error.missing) GTEST_SKIP() << error.message;
            FAIL() << error.message;
        }
        options_ = PostgresOptions(settings);
        std::string why;
        auto connect = PostgresConnectOptions(options_, &why);
        ASSERT_TRUE(connect) << why;
        connect_ = *connect;
        conn_ = pg::Connection::Open(connect_, &why);
        ASSERT_TRUE(conn_) << why;
    }

    // Why a server on this database refuses to start.
    std::string StartRefusal() {
        ServerHooks hooks;
        hooks.port_override = 0;
        std::string why;
        // Create alone has to refuse, as Start is not called here. This is EXPECT because a fatal
        // assertion needs a function that returns void.
        EXPECT_FALSE(ServerApp::Create(options_, hooks, &why));
        return why;
    }

    ServerOptions options_;
    pg::ConnectOptions connect_;
    std::unique_ptr<pg::Connection> conn_;
};

TEST_F(PostgresSchema, MigratesOnceRefusesNewerAndTheServerWaitsForIt) {
    EXPECT_NE(CheckPostgresSchema(*conn_).find("run pellumo-server --migrate"), std::string::npos);
    const std::string refused = StartRefusal();
    EXPECT_NE(refused.find("--migrate"), std::string::npos) << refused;

    std::vector<std::string> lines;
    ASSERT_EQ(MigrateCommand(options_, &lines), "");
    // One line for each migration run and one more: a build at schema version 5 would give 6.
    EXPECT_EQ(lines.size(), size_t(PostgresSchemaVersion()) + 1);
    EXPECT_EQ(CheckPostgresSchema(*conn_), "");
    ASSERT_EQ(MigrateCommand(options_, &lines), "");
    // The same vector is passed again, so a count of 1 also needs the command to replace the old
    // lines, not append to them.
    EXPECT_EQ(lines.size(), 1u) << "a second run has nothing to do";

    ASSERT_TRUE(conn_->Exec("UPDATE pellumo_schema SET version = version + 1").ok());
    EXPECT_NE(MigrateCommand(options_, &lines).find("newer than this pellumo-server knows"),
              std::string::npos);
    EXPECT_NE(CheckPostgresSchema(*conn_).find("newer"), std::string::npos);
    pg::Result version = conn_->Exec("SELECT version FROM pellumo_schema");
    EXPECT_EQ(version.Int(0, 0), PostgresSchemaVersion() + 1) << "a refusal changes nothing";
}

// A database an older build left at version 3, with its rows: this build
// refuses to serve it until --migrate brings it up, and then writes on them.
TEST_F(PostgresSchema, BringsAVersionThreeDatabaseUpWithItsRows) {
    // The last argument stops the migration at version 3.
    ASSERT_EQ(MigratePostgres(*conn_, nullptr, 3), "");

    std::string why;
    auto pool = pg::Pool::Open(connect_, 2, &why);
    ASSERT_TRUE(pool) << why;
    // The rows are used directly on the pool, without the check at server start that would refuse
    // version 3.
    PgScoreRows rows(*pool);
    int64_t board = 0, ann = 0;
    ASSERT_EQ(rows.EnsureBoard("b", false, &board), StoreStatus::kOk);
    ASSERT_EQ(rows.EnsurePlayer("ann", 1, &ann), StoreStatus::kOk);
    pg::Result stored = conn_->Run(
        "INSERT INTO standings (board, period, bucket, player, score, seq, achieved_ms) "
        "VALUES ($1, $3, 0, $2, 40, nextval('standing_seq'), 1) RETURNING seq",
        {board, ann, int(Period::kAllTime)});
    ASSERT_TRUE(stored.ok()) << stored.Error();
    // The write below names this sequence as the one it read, so it can succeed only if the
    // migration kept the row and its number.
    const int64_t seq = stored.Int(0, 0);

    EXPECT_NE(CheckPostgresSchema(*conn_).find("version 3, this pellumo-server needs"),
              std::string::npos);
    const std::string refused = StartRefusal();
    EXPECT_NE(refused.find("run pellumo-server --migrate"), std::string::npos) << refused;

    std::vector<std::string> lines;
    ASSERT_EQ(MigrateCommand(options_, &lines), "");
    ASSERT_EQ(lines.size(), size_t(PostgresSchemaVersion() - 3) + 1);
    // rfind from position 0 can match only at the start, so this is a prefix test: the first
    // migration run must be number 4.
    EXPECT_EQ(lines[0].rfind("migration 4: ", 0), 0u) << lines[0];
    EXPECT_EQ(CheckPostgresSchema(*conn_), "");

    const StandingKey all{board, Period::kAllTime, 0};
    ScoreCommit done;
    // With player id 0 the name decides, and done.player below must be the ann stored before the
    // migration.
    ScoreWrite better{{0, "ann", 2}, ScoreWrite::Result{board, 90, 2}, {{all, seq, 90, 2}}};
    ASSERT_EQ(rows.CommitScore(better, &done), StoreStatus::kOk);
    EXPECT_EQ(done.player, ann);
    ASSERT_EQ(done.seqs.size(), 1u);
    EXPECT_GT(done.seqs[0], seq);
    // The entry got a new sequence in the first commit, so the same write, still naming the old
    // one, is refused.
    EXPECT_EQ(rows.CommitScore(better, &done), StoreStatus::kConflict) << "read before the write";
    std::vector<std::optional<StandingEntry>> read;
    ASSERT_EQ(rows.ReadEntries(ann, {all}, &read), StoreStatus::kOk);
    ASSERT_TRUE(read[0]);
    EXPECT_EQ(read[0]->score, 90);
}

TEST_F(PostgresSchema, AWrongPasswordOrMissingFileIsAClearErrorWithoutThePassword) {
    ServerOptions options = options_;
    const auto folder = std::filesystem::path(options.postgres.password_file).parent_path();
    // The folder is the real one, so only the file itself is missing.
    options.postgres.password_file = folder / "no-such-file";
    std::vector<std::string> lines;
    EXPECT_NE(MigrateCommand(options, &lines).find("cannot be read"), std::string::npos);

    const auto wrong = std::filesystem::temp_directory_path() /
                       ("pellumo-wrong-password-" + std::to_string(::getpid()));
    // The temporary stream ends with this statement, which flushes and closes the file before
    // MigrateCommand reads it.
    std::ofstream(wrong) << "not-the-password-4711\n";
    options.postgres.password_file = wrong;
    const std::string refused = MigrateCommand(options, &lines);
    std::filesystem::remove(wrong);
    EXPECT_NE(refused.find("cannot connect to PostgreSQL"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("not-the-password-4711"), std::string::npos) << refused;
}

}  // namespace
}  // namespace pellumo::server
