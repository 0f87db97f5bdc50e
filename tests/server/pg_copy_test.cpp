// SPDX-License-Identifier: Apache-2.0
// Moving a real SQLite database into PostgreSQL: every table arrives row for
// row, the ids go on after the copied ones, and a target that is not empty
// (or not migrated) is refused without a change.

#include "server/pg_copy.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "server/base/periods.h"
#include "server/server_app.h"
#include "server/stores/history_store.h"
#include "servers/test_backend.h"

namespace pellumo::server {
namespace {

namespace fs = std::filesystem;

// Fills a SQLite database through the server's stores and with plain SQL, runs
// CopySqliteToPostgres into a fresh PostgreSQL database, and compares the two sides, first as rows
// of text and then through the stores of two ServerApp objects. SqliteOptions always names the
// same files under dir_, so the server that fills them, the copy and the server that reads them
// back meet on the same data. A server that wrote the files is destroyed before the test opens
// them with SQLite directly. Every test asks for a target database first and is skipped when there
// is no PostgreSQL to use.
constexpr int64_t kMonday = 1'700'438'400'000;  // a Monday, 00:00 UTC
// The total, including the 20 players that go in through the stores; the bulk insert adds the
// other 99,980.
constexpr int kPlayers = 100'000;

// The same rows of one table on both sides, as text, in one order. Each
// pair is (SQLite query, PostgreSQL query).
struct Compared {
    const char* sqlite;
    const char* postgres;
};

// The queries of a pair differ only where the databases print a value differently. A PostgreSQL
// boolean would come out as t or f, so it is cast to match the 1 or 0 of SQLite; hex() writes
// capitals, so it is lowered to match encode(). Every query has an ORDER BY, because the rows are
// compared by position.
constexpr Compared kTables[] = {
    {"SELECT id, name, created_ms FROM players ORDER BY id",
     "SELECT id, name, created_ms FROM players ORDER BY id"},
    {"SELECT id, name, lower_is_better FROM boards ORDER BY id",
     "SELECT id, name, lower_is_better::int FROM boards ORDER BY id"},
    {"SELECT board, period, bucket, player, score, seq, achieved_ms FROM standings "
     "ORDER BY board, period, bucket, player",
     "SELECT board, period, bucket, player, score, seq, achieved_ms FROM standings "
     "ORDER BY board, period, bucket, player"},
    {"SELECT id, board, player, score, at_ms FROM results ORDER BY id",
     "SELECT id, board, player, score, at_ms FROM results ORDER BY id"},
    {"SELECT id, board, lower(hex(layout)), plays, total_ms, best_ms, best_player, first_player, "
     "first_ms, last_ms FROM deals ORDER BY id",
     "SELECT id, board, encode(layout, 'hex'), plays, total_ms, best_ms, best_player, "
     "first_player, first_ms, last_ms FROM deals ORDER BY id"},
    {"SELECT deal, player, score, at_ms FROM deal_plays ORDER BY deal, player, score",
     "SELECT deal, player, score, at_ms FROM deal_plays ORDER BY deal, player, score"},
    {"SELECT id, name, platform, app, created_ms FROM guest_names ORDER BY id",
     "SELECT id, name, platform, app, created_ms FROM guest_names ORDER BY id"},
};

// Returns each row as its columns joined with a bar, so 7, x and 0 become "7|x|0". A NULL reads
// the same as an empty text.
std::vector<std::string> SqliteRows(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    // Read-only, so a wrong path is not created as an empty database and the source cannot change
    // while it is compared.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // If the statement could not be prepared, stmt is null and the first step returns an error
    // code instead of a row, so the result is simply empty.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // The pointer is good only until the next step, so the text is copied into the row at
            // once.
            const auto* text = sqlite3_column_text(stmt, c);
            row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Joins the columns just as SqliteRows does, so the two results can be compared directly.
std::vector<std::string> PostgresRows(pg::Connection& conn, const char* sql) {
    pg::Result r = conn.Run(sql);
    EXPECT_TRUE(r.ok()) << r.Error();
    std::vector<std::string> rows;
    for (int i = 0; i < r.rows(); ++i) {
        std::string row;
        for (int c = 0; c < r.columns(); ++c) row += (c ? "|" : "") + r.Text(i, c);
        rows.push_back(std::move(row));
    }
    return rows;
}

class PostgresCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pellumo-pg-copy-" + std::to_string(::getpid()));
        // The name holds only the process id, so tests run one after another in one process use
        // the same directory and each must start with it empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Gives the same paths and secrets at each call, so a server created later can open what an
    // earlier one wrote. The backend is left at its default, and the tests that copy change it on
    // their own copy of the options.
    ServerOptions SqliteOptions() const {
        ServerOptions options;
        options.database = dir_ / "pellumo-server.db";
        options.score_key = "score-key-of-the-copy-test";
        options.guest_secret = "guest-secret-of-the-copy-test";
        options.account_secret = "account-secret-of-the-copy-test";
        options.account_login_secret = "login-secret-of-the-copy-test";
        options.threads = 4;
        options.access_log = false;
        return options;
    }

    // A few players through the server's own stores (boards, deals with
    // bytes COPY must escape, guests, accounts), then the bulk of the
    // players straight into the same file in one transaction: many share a
    // time, so the order of arrival decides between them.
    void MakeSqliteDatabase() {
        std::string error;
        ServerHooks hooks;
        hooks.port_override = 0;
        auto app = ServerApp::Create(SqliteOptions(), hooks, &error);
        ASSERT_TRUE(app) << error;
        for (int p = 0; p < 20; ++p) {
            const std::string name = "player" + std::to_string(p);
            ASSERT_EQ(app->storage().Scores().Submit({{"Pellumo_TB_1", true},
                                                      name,
                                                      90'000 + p,
                                                      MergeRule::kBestResult,
                                                      kMonday + p}),
                      StoreStatus::kOk);
            // Scores run from 1 to 4 only, so five players share each one and the ranking has ties
            // to settle.
            ASSERT_EQ(app->storage().Scores().Submit({{"Pellumo_TW_1", false},
                                                      name,
                                                      1 + p % 4,
                                                      MergeRule::kRunningTotal,
                                                      kMonday + p}),
                      StoreStatus::kOk);
            DealSubmission deal{{"Pellumo_TB_1", true}, name, 90'000 + p, {}, kMonday + p};
            // The first byte runs from 0 to 4, so 20 submissions carry five different layouts: p =
            // 2, 7, 12 and 17 share one. Tab and backslash are the separator and the escape of
            // COPY's text format, and would shift or corrupt columns if they were not escaped.
            deal.deal[0] = uint8_t(p % 5);
            deal.deal[1] = '\t';
            deal.deal[2] = '\\';
            ASSERT_EQ(app->storage().Deals().Submit(deal), StoreStatus::kOk);
            ASSERT_EQ(app->storage().Guests().Reserve("Guest\t" + std::to_string(p), "android",
                                                      "pellumo", kMonday),
                      StoreStatus::kOk);
        }
        AccountRow anna;
        anna.email = anna.email_key = "anna@example.com";
        anna.username = "Anna\\Back";
        anna.username_key = "anna\\back";
        anna.password_hash = "$argon2id$v=19$m=19456,t=2,p=1$salt$hash";
        // A newline ends a row in COPY's text format, so this name would split the account in two
        // if it went through unescaped.
        anna.first_name = "Anna\nNew line";
        anna.activated = true;
        // The account goes in first because the session, the code and the games below all refer to
        // anna.id.
        ASSERT_EQ(app->accounts()->Insert(anna), StoreStatus::kOk);
        ASSERT_TRUE(app->accounts()->PutSession({"session-hash", anna.id, kMonday}));
        ASSERT_TRUE(app->accounts()->PutCode({"code-hash", anna.id, CodePurpose::kReset, 5}));
        ASSERT_TRUE(app->accounts()->Ban("192.0.2.7", kMonday));
        // The history is a second interface of the account store. The cast gives null if the store
        // does not have it, hence the check before use.
        auto* history = dynamic_cast<HistoryStore*>(app->accounts());
        ASSERT_TRUE(history);
        std::vector<common::HistoryLine> games(3);
        for (size_t g = 0; g < games.size(); ++g) {
            games[g].id = "device-" + std::to_string(g) + "{}";
            games[g].finishedAt = 1'700'000'000 + int64_t(g);
            games[g].timeMs = 90'000 + int32_t(g);
            // Only game 1 is incomplete and lost, so both values of won reach the boolean column.
            games[g].completion = g == 1 ? 4321 : 10000;
            games[g].won = g != 1;
            games[g].hints = int32_t(g);
            // Twice the hints, so that swapped columns would show in games 1 and 2.
            games[g].undos = int32_t(2 * g);
            games[g].kind = int(g);
        }
        ASSERT_EQ(history->PutGames(anna.id, games, 10'000), StoreStatus::kOk);
        // Destroys the server, and with it its hold on the database file, before AddBulkPlayers
        // opens the same file on a connection of its own.
        app.reset();
        AddBulkPlayers();
    }

    // Needs the tables that the server created. A recursive query counts out bulk1 to bulk99980;
    // each gets an all-time and a weekly standing, and every third id a daily one. The score is
    // 60000 + (id * 7919) % 5000, so id 21 gets 61299 and so does id 5021: about 20 players share
    // each score. The sequence is 1000000 + id * 4 + period, and since period stays below 4, no
    // two rows get the same one.
    void AddBulkPlayers() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "pellumo-server.db").c_str(), &db), SQLITE_OK);
        const std::string week = std::to_string(PeriodStartMs(Period::kWeekly, kMonday));
        // One day after kMonday, the day on which the comparison through the stores is made.
        const std::string day = std::to_string(PeriodStartMs(Period::kDaily, kMonday + 86'400'000));
        // Sequences above every one the stores handed out.
        const std::string sql =
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kPlayers - 20) +
            ") INSERT INTO players (name, created_ms) SELECT 'bulk' || i, " +
            std::to_string(kMonday) +
            " + i FROM n;"
            "INSERT INTO standings (board, period, bucket, player, score, seq, achieved_ms) "
            "SELECT b.id, x.period, x.bucket, p.id, 60000 + (p.id * 7919) % 5000, "
            "1000000 + p.id * 4 + x.period, " +
            std::to_string(kMonday) +
            " + p.id FROM players p, boards b, (SELECT 0 AS period, 0 AS bucket UNION ALL "
            "SELECT 1, " +
            week + " UNION ALL SELECT 2, " + day +
            ") x WHERE b.name = 'Pellumo_TB_1' AND p.name LIKE 'bulk%' "
            "AND (x.period < 2 OR p.id % 3 = 0);"
            "INSERT INTO results (board, player, score, at_ms) SELECT board, player, score, "
            "achieved_ms FROM standings WHERE period = 0 AND player > 20;"
            "COMMIT;";
        char* message = nullptr;
        // Execution stops at the first statement that fails. The transaction is then still open,
        // and closing the connection rolls it back, so the bulk rows are there as a whole or not
        // at all.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // The message was allocated by SQLite and must be freed by it; it is null after a success,
        // which sqlite3_free accepts.
        sqlite3_free(message);
        sqlite3_close(db);
    }

    fs::path dir_;
};

TEST_F(PostgresCopyTest, AHundredThousandPlayersArriveRowForRowAndASecondCopyIsRefused) {
    testing::ServerStartError error;
    PostgresSettings target;
    // Tells two failures apart: no PostgreSQL to test against skips the test, anything else that
    // goes wrong with it fails.
    if (!testing::FreshPostgresSettings(&target, &error)) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
    MakeSqliteDatabase();
    // A failed ASSERT inside MakeSqliteDatabase returns only from that function, so the test has
    // to stop itself.
    if (HasFatalFailure()) return;

    ServerOptions copy = SqliteOptions();
    copy.backend = Backend::kPostgres;
    copy.postgres = target;
    copy.copy_from_sqlite = dir_ / "pellumo-server.db";
    std::vector<std::string> lines;
    ASSERT_EQ(CopySqliteToPostgres(copy, &lines), "");
    // The copy reports one "table: rows" entry for each table, and the entry has to match as a
    // whole.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "players: 100000"), lines.end());

    std::string why;
    auto connect = PostgresConnectOptions(copy, &why);
    ASSERT_TRUE(connect) << why;
    auto conn = pg::Connection::Open(*connect, &why);
    ASSERT_TRUE(conn) << why;
    // The planner knows the tables' sizes at once (never analysed: -1).
    EXPECT_EQ(
        PostgresRows(*conn, "SELECT reltuples >= 100000 FROM pg_class WHERE relname = 'players'"),
        std::vector<std::string>{"t"});
    for (const Compared& table : kTables) {
        const auto expected = SqliteRows(copy.copy_from_sqlite, table.sqlite);
        // Two empty results would be equal, so a table that was never filled must not pass as
        // copied.
        EXPECT_FALSE(expected.empty()) << table.sqlite;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print both lists on failure,
        // and standings alone has more than 200,000 rows.
        EXPECT_TRUE(expected == PostgresRows(*conn, table.postgres)) << table.postgres;
    }

    // The players' histories, from the account file beside it.
    const char* kGames =
        "SELECT account, game_id, finished_at, time_ms, completion, CAST(won AS INTEGER), hints, "
        "undos, kind, verified FROM account_games ORDER BY account, game_id";
    // One query serves both databases, since the cast turns won into 1 or 0 on either side. The
    // games are in the account database, a different file from the one the tables above were read
    // from.
    const auto games = SqliteRows(AccountDatabase(SqliteOptions()), kGames);
    EXPECT_EQ(games.size(), 3u);
    EXPECT_TRUE(games == PostgresRows(*conn, kGames));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "account_games: 3"), lines.end());

    // A second copy finds rows and changes nothing.
    const std::string refused = CopySqliteToPostgres(copy, &lines);
    EXPECT_NE(refused.find("is not empty"), std::string::npos) << refused;
    // Still the same count: the refused copy neither added rows nor cleared the table.
    EXPECT_EQ(PostgresRows(*conn, "SELECT COUNT(*) FROM players"),
              std::vector<std::string>{"100000"});

    // The same tables, ranks and pages from both servers, through the stores.
    ServerHooks hooks;
    hooks.port_override = 0;
    auto before = ServerApp::Create(SqliteOptions(), hooks, &why);
    ASSERT_TRUE(before) << why;
    ServerOptions served = copy;
    // The options are now those of a server that runs on the copied database, no longer those of a
    // copy command.
    served.copy_from_sqlite.clear();
    auto after = ServerApp::Create(served, hooks, &why);
    ASSERT_TRUE(after) << why;
    // Tuesday, 01:00 UTC: inside the daily bucket the bulk rows were given, and a day into the
    // week that starts with kMonday, so the daily and weekly tables are not empty.
    const int64_t now = kMonday + 86'400'000 + 3'600'000;
    for (const BoardSpec& board :
         {BoardSpec{"Pellumo_TB_1", true}, BoardSpec{"Pellumo_TW_1", false}}) {
        EXPECT_EQ(before->storage().Scores().ResultCount(board),
                  after->storage().Scores().ResultCount(board));
        EXPECT_EQ(before->storage().Deals().Count(board), after->storage().Deals().Count(board));
        // Deals were submitted for the first board only. For the other one, two answers without a
        // deal count as equal.
        for (uint64_t random : {0u, 3u, 7u}) {
            const auto a = before->storage().Deals().Pick(board, random);
            const auto b = after->storage().Deals().Pick(board, random);
            // Asserted, because b is read below whenever a has a value.
            ASSERT_EQ(a.has_value(), b.has_value());
            if (a) {
                EXPECT_EQ(a->id, b->id);
                EXPECT_EQ(a->best_player, b->best_player);
            }
        }
        for (Period period : kAllPeriods) {
            // The first two pages, one in the middle and the last: 99,990 plus 10 is exactly the
            // 100,000 all-time standings of the first board. In the smaller tables the high
            // offsets lie past the end, and both servers must agree there too.
            for (int64_t offset : {int64_t(0), int64_t(10), int64_t(4'990), int64_t(99'990)}) {
                LeaderboardQuery query{board, period, now, "bulk777", offset, 10};
                const auto a = before->storage().Scores().Page(query);
                const auto b = after->storage().Scores().Page(query);
                ASSERT_TRUE(a && b);
                EXPECT_EQ(a->total, b->total);
                EXPECT_EQ(a->player_rank, b->player_rank);
                // The loop indexes both lists by the length of the first, so unequal lengths have
                // to end the test here.
                ASSERT_EQ(a->rows.size(), b->rows.size()) << board.name << " " << offset;
                for (size_t i = 0; i < a->rows.size(); ++i) {
                    EXPECT_EQ(a->rows[i].player, b->rows[i].player);
                    EXPECT_EQ(a->rows[i].rank, b->rows[i].rank);
                    EXPECT_EQ(a->rows[i].score, b->rows[i].score);
                }
            }
            // Takes 101 players spread over the whole range. 997 is not a multiple of 3, so the
            // sample includes players with a daily standing and players without one.
            for (int p = 1; p < kPlayers - 20; p += 997) {
                LeaderboardQuery query{board, period, now, "bulk" + std::to_string(p), 0, 0};
                const auto a = before->storage().Scores().Standing(query);
                const auto b = after->storage().Scores().Standing(query);
                ASSERT_TRUE(a && b);
                EXPECT_EQ(a->player_rank, b->player_rank) << query.player;
                EXPECT_EQ(a->player_score, b->player_score) << query.player;
            }
        }
    }
}

TEST_F(PostgresCopyTest, AnUnmigratedTargetOrAMissingFileIsRefused) {
    testing::ServerStartError error;
    PostgresSettings target;
    // The last argument asks for a database without the server's tables, which the second refusal
    // below depends on.
    if (!testing::FreshPostgresSettings(&target, &error, false)) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
    ServerOptions copy = SqliteOptions();
    copy.backend = Backend::kPostgres;
    copy.postgres = target;
    copy.copy_from_sqlite = dir_ / "no-such.db";
    std::vector<std::string> lines;
    // The target is not migrated at this point either, yet the missing file is what must be
    // reported.
    EXPECT_NE(CopySqliteToPostgres(copy, &lines).find("no such file"), std::string::npos);
    {
        std::string error_text;
        ServerHooks hooks;
        hooks.port_override = 0;
        // Creates a valid database without players. The server is a temporary, so it is gone again
        // before the copy reads the file.
        ASSERT_TRUE(ServerApp::Create(SqliteOptions(), hooks, &error_text)) << error_text;
    }
    copy.copy_from_sqlite = dir_ / "pellumo-server.db";
    // The message has to name the command that prepares the target.
    EXPECT_NE(CopySqliteToPostgres(copy, &lines).find("--migrate"), std::string::npos);
}

}  // namespace
// An account file of a server from before the players' histories has no
// table of games: it copies as none.
TEST_F(PostgresCopyTest, AnAccountFileWithoutGamesCopiesNone) {
    testing::ServerStartError error;
    PostgresSettings target;
    if (!testing::FreshPostgresSettings(&target, &error)) {
        if (error.missing) GTEST_SKIP() << error.message;
        FAIL() << error.message;
    }
    {
        // The block ends the server's life before the account file is opened and altered below.
        std::string why;
        ServerHooks hooks;
        hooks.port_override = 0;
        auto app = ServerApp::Create(SqliteOptions(), hooks, &why);
        ASSERT_TRUE(app) << why;
        AccountRow anna;
        anna.email = anna.email_key = "anna@example.com";
        anna.username = anna.username_key = "anna";
        anna.password_hash = "hash";
        ASSERT_EQ(app->accounts()->Insert(anna), StoreStatus::kOk);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AccountDatabase(SqliteOptions()).c_str(), &db), SQLITE_OK);
    // Puts the file into the older state. Dropping a table that does not exist is an error, so
    // this also proves that the server had created it.
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE account_games", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ServerOptions copy = SqliteOptions();
    copy.backend = Backend::kPostgres;
    copy.postgres = target;
    copy.copy_from_sqlite = dir_ / "pellumo-server.db";
    std::vector<std::string> lines;
    ASSERT_EQ(CopySqliteToPostgres(copy, &lines), "");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "accounts: 1"), lines.end());
    // The missing table is still reported, with a count of 0, and the account itself is copied as
    // usual.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "account_games: 0"), lines.end());
}

}  // namespace pellumo::server
