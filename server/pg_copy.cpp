// SPDX-License-Identifier: Apache-2.0
#include "server/pg_copy.h"

#include <sqlite3.h>

#include "server/pg_commands.h"
#include "server/stores/postgres/pg_db.h"
#include "server/stores/postgres/pg_schema.h"

namespace pellumo::server {

namespace {

// A table as SQLite has it and where its rows go. Column lists are ours,
// never taken from the files.
struct TableCopy {
    // CopyTable pairs the two column lists by position alone, so a column added or moved in one
    // must change in the same place in the other.
    const char* select;  // from SQLite, in the order of `copy`'s columns
    const char* copy;    // COPY ... FROM STDIN into PostgreSQL
    // Also the name that is locked and that row counts and error texts show; it is the PostgreSQL
    // name, which can differ from the SQLite one.
    const char* target;  // checked to be empty beforehand
    // Counted from 0 in the select list: layout is column 2 of deals, record is column 4 of
    // move_records. That column goes out as bytea hex, the others as text.
    int blob_column;     // -1: none
    // Named here when files of older servers lack the table: none then means no rows.
    const char* newer_table = nullptr;
};

constexpr TableCopy kScoreTables[] = {
    {"SELECT id, name, created_ms FROM players", "COPY players (id, name, created_ms) FROM STDIN",
     "players", -1},
    {"SELECT id, name, lower_is_better FROM boards",
     "COPY boards (id, name, lower_is_better) FROM STDIN", "boards", -1},
    {"SELECT board, period, bucket, player, score, seq, achieved_ms FROM standings",
     "COPY standings (board, period, bucket, player, score, seq, achieved_ms) FROM STDIN",
     "standings", -1},
    {"SELECT id, board, player, score, at_ms FROM results",
     "COPY results (id, board, player, score, at_ms) FROM STDIN", "results", -1},
    {"SELECT id, board, layout, plays, total_ms, best_ms, best_player, first_player, first_ms, "
     "last_ms FROM deals",
     "COPY deals (id, board, layout, plays, total_ms, best_ms, best_player, first_player, "
     "first_ms, last_ms) FROM STDIN",
     "deals", 2},
    {"SELECT deal, player, score, at_ms FROM deal_plays",
     "COPY deal_plays (deal, player, score, at_ms) FROM STDIN", "deal_plays", -1},
    {"SELECT id, name, platform, app, created_ms FROM guest_names",
     "COPY guest_names (id, name, platform, app, created_ms) FROM STDIN", "guest_names", -1},
    {"SELECT board, player, score, at_ms, record FROM move_records",
     "COPY move_records (board, player, score, at_ms, record) FROM STDIN", "move_records", 4},
};

// Only account_games names a newer_table: a file without it counts 0 rows there, while a file
// without one of the other tables fails the copy.
constexpr TableCopy kAccountTables[] = {
    {"SELECT id, email, email_key, username, username_key, password_hash, first_name, "
     "last_name, country, age, sex, activated, platform, app, created_ms FROM accounts",
     "COPY accounts (id, email, email_key, username, username_key, password_hash, first_name, "
     "last_name, country, age, sex, activated, platform, app, created_ms) FROM STDIN",
     "accounts", -1},
    {"SELECT hash, account, purpose, expires_ms FROM account_codes",
     "COPY account_codes (hash, account, purpose, expires_ms) FROM STDIN", "account_codes", -1},
    {"SELECT hash, account, expires_ms FROM account_sessions",
     "COPY account_sessions (hash, account, expires_ms) FROM STDIN", "account_sessions", -1},
    {"SELECT address, since_ms FROM banned_addresses",
     "COPY banned_addresses (address, since_ms) FROM STDIN", "banned_addresses", -1},
    {"SELECT account, game_id, finished_at, time_ms, completion, won, hints, undos, kind, "
     "verified FROM account_games",
     "COPY account_games (account, game_id, finished_at, time_ms, completion, won, hints, undos, "
     "kind, verified) FROM STDIN",
     "account_games", -1, "account_games"},
};

// The targets carry a games_ prefix because the score tables already fill a PostgreSQL table
// called players.
constexpr TableCopy kGamesTables[] = {
    {"SELECT id, name, token_hash FROM players",
     "COPY games_players (id, name, token_hash) FROM STDIN", "games_players", -1},
    {"SELECT board, player, value FROM scores",
     "COPY games_scores (board, player, value) FROM STDIN", "games_scores", -1},
    {"SELECT achievement, player, percent FROM progress",
     "COPY games_progress (achievement, player, percent) FROM STDIN", "games_progress", -1},
};

// Identity columns continue after the copied ids.
constexpr const char* kResetSequences[] = {
    "SELECT setval(pg_get_serial_sequence('players', 'id'), COALESCE(MAX(id), 0) + 1, false) "
    "FROM players",
    "SELECT setval(pg_get_serial_sequence('boards', 'id'), COALESCE(MAX(id), 0) + 1, false) "
    "FROM boards",
    "SELECT setval(pg_get_serial_sequence('results', 'id'), COALESCE(MAX(id), 0) + 1, false) "
    "FROM results",
    "SELECT setval(pg_get_serial_sequence('guest_names', 'id'), COALESCE(MAX(id), 0) + 1, "
    "false) FROM guest_names",
    "SELECT setval(pg_get_serial_sequence('accounts', 'id'), COALESCE(MAX(id), 0) + 1, false) "
    "FROM accounts",
    "SELECT setval(pg_get_serial_sequence('games_players', 'id'), COALESCE(MAX(id), 0) + 1, "
    "false) FROM games_players",
    "SELECT setval('standing_seq', COALESCE(MAX(seq), 0) + 1, false) FROM standings",
};

// Owns one SQLite handle until the end of its scope, which also ends the read transaction begun in
// OpenReadOnly. sqlite3_close accepts a null handle, so a file never opened needs no check.
struct SqliteFile {
    sqlite3* db = nullptr;
    ~SqliteFile() { sqlite3_close(db); }
};

// COPY's text format: backslash, tab, newline and carriage return escaped.
void AppendText(std::string& line, const unsigned char* text, int size) {
    for (int i = 0; i < size; ++i) {
        const char c = char(text[i]);
        switch (c) {
            // Doubling the backslash also keeps a text that happens to read \N from being taken
            // for NULL, which CopyTable writes as a bare \N.
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            // Multi-byte UTF-8 characters pass through whole: their bytes are all 0x80 or above
            // and so never match a case here.
            default:
                line += c;
        }
    }
}

// Two hex digits per byte, high half first: the bytes 0x0f 0xa0 become \\x0fa0. An empty blob
// gives just \\x, a bytea of length zero, which stays distinct from NULL.
void AppendBytes(std::string& line, const unsigned char* bytes, int size) {
    static constexpr char kHex[] = "0123456789abcdef";
    line += "\\\\x";  // bytea's hex form, its backslash escaped for COPY
    for (int i = 0; i < size; ++i) {
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 15];
    }
}

class Copier {
  public:
    explicit Copier(pg::Connection& conn) : conn_(conn) {}

    // Copies every table of `tables` from `db`; the row counts go to `lines`.
    std::string CopyTables(sqlite3* db, const std::string& file, const TableCopy* tables,
                           size_t count, std::vector<std::string>* lines) {
        // Tables go in array order and the first failure stops the run, its text prefixed with
        // file and target table. Undoing the tables already copied is left to the caller's
        // transaction.
        for (size_t t = 0; t < count; ++t) {
            int64_t rows = 0;
            if (auto error = CopyTable(db, tables[t], &rows); !error.empty())
                return file + ": " + tables[t].target + ": " + error;
            // Counted before the commit, so `lines` can hold figures of a copy that is rolled back
            // later.
            if (lines)
                lines->push_back(std::string(tables[t].target) + ": " + std::to_string(rows));
        }
        return {};
    }

  private:
    // Streams one table: the SELECT is stepped row by row, each row becomes a line of COPY text,
    // and the lines are sent in batches, so memory holds about one batch rather than the table.
    // `rows` counts rows read from SQLite; the returned text is empty on success.
    std::string CopyTable(sqlite3* db, const TableCopy& table, int64_t* rows) {
        if (table.newer_table && !HasTable(db, table.newer_table)) return {};
        sqlite3_stmt* stmt = nullptr;
        // Prepared before the COPY starts, so that a missing table or column is found while the
        // connection is still out of copy mode.
        if (sqlite3_prepare_v2(db, table.select, -1, &stmt, nullptr) != SQLITE_OK) {
            // Copied into a string at once, because the text belongs to the SQLite handle and
            // later calls on it can replace it.
            const std::string error = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            return "cannot be read (" + error + "): not a pellumo-server database of this kind?";
        }
        PGresult* started = PQexec(conn_.handle(), table.copy);
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        // Must be taken before PQclear, which frees the result that holds the message.
        const std::string refused = copying ? "" : PQresultErrorMessage(started);
        PQclear(started);
        if (!copying) {
            sqlite3_finalize(stmt);
            return "PostgreSQL refused the copy: " + refused;
        }
        std::string buffer;
        bool sent = true;
        int rc = SQLITE_ROW;
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // Tabs stand between the columns and not after the last: a row 7, NULL, "ann" goes
                // out as 7, \N and ann with two tabs and a newline.
                if (c) buffer += '\t';
                const int size = sqlite3_column_bytes(stmt, c);
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    buffer += "\\N";
                else if (c == table.blob_column)
                    AppendBytes(buffer,
                                static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c)),
                                size);
                else
                    AppendText(buffer, sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c));
            }
            buffer += '\n';
            ++*rows;
            // The size is tested after a whole row, so a batch passes 1 MiB by at most the last
            // row. A failed send leaves the loop with rc still SQLITE_ROW, which is why `sent` is
            // tested along with rc below.
            if (buffer.size() > (1 << 20) && !(sent = Send(buffer))) break;
        }
        sqlite3_finalize(stmt);
        if (sent && rc != SQLITE_DONE) {
            // Ending with an error text makes the server fail the COPY, so the rows sent so far
            // cannot pass for a complete table. The server's answer is read and dropped, as the
            // SQLite error is the one worth reporting.
            PQputCopyEnd(conn_.handle(), "the SQLite file could not be read to its end");
            Drain();
            return "reading stopped: " + std::string(sqlite3_errstr(rc));
        }
        // Sends what is left below the batch size, then ends the data. For an empty table the
        // buffer is empty, Send returns true without a call, and the COPY finishes with no rows.
        if (!sent || !Send(buffer) || PQputCopyEnd(conn_.handle(), nullptr) != 1) {
            const std::string error = conn_.LastError();
            Drain();
            return "PostgreSQL took no more: " + error;
        }
        // Data accepted by libpq is not yet data accepted by the server: a bad value or a broken
        // constraint shows up only in this final result.
        return Drain();
    }

    static bool HasTable(sqlite3* db, const char* name) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", -1,
                           &stmt, nullptr);
        // SQLITE_STATIC lets SQLite use the pointer without copying it, which holds because `name`
        // outlives the statement.
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        return found;
    }

    // Empties the buffer whether or not the send worked, so the caller must act on false: those
    // rows cannot be sent again.
    bool Send(std::string& buffer) {
        if (buffer.empty()) return true;
        const bool ok = PQputCopyData(conn_.handle(), buffer.data(), int(buffer.size())) == 1;
        buffer.clear();
        return ok;
    }

    // The outcome of the COPY, read to the end so the connection is ready again.
    std::string Drain() {
        std::string error;
        while (PGresult* r = PQgetResult(conn_.handle())) {
            // Keeps the first error only, but goes on reading the results after it.
            if (PQresultStatus(r) != PGRES_COMMAND_OK && error.empty())
                error = PQresultErrorMessage(r);
            PQclear(r);
        }
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return error;
    }

    pg::Connection& conn_;
};

// Leaves `file` open inside a read transaction for the caller to hold until the copy is over. On
// failure the handle stays in `file`, whose destructor closes it.
std::string OpenReadOnly(const std::filesystem::path& path, SqliteFile& file) {
    if (!std::filesystem::exists(path)) return path.string() + ": no such file";
    if (sqlite3_open_v2(path.c_str(), &file.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return path.string() + ": cannot be opened: " + sqlite3_errmsg(file.db);
    // Waits up to 10 seconds on a lock held by another connection. A plain BEGIN reads nothing and
    // fixes no snapshot; the query on sqlite_schema after it does, and it also fails on a file
    // that is not a database.
    sqlite3_busy_timeout(file.db, 10000);
    // One snapshot of the whole file, even while a server writes to it.
    if (sqlite3_exec(file.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(file.db, "SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        return path.string() + ": cannot be read: " + sqlite3_errmsg(file.db);
    return {};
}

}  // namespace

std::string CopySqliteToPostgres(const ServerOptions& options, std::vector<std::string>* lines) {
    // A changed copy of the options, so that AccountDatabase and GamesDatabase start from the file
    // being copied and not from the configured database.
    ServerOptions source = options;
    source.database = options.copy_from_sqlite;
    // Declared first and so closed last, on every way out. The snapshots are taken one after
    // another, so they are not one common moment across the three files.
    SqliteFile scores, accounts, games;
    if (auto error = OpenReadOnly(source.database, scores); !error.empty()) return error;
    // The account and games files exist only once their services were used.
    const bool with_accounts = std::filesystem::exists(AccountDatabase(source));
    const bool with_games = std::filesystem::exists(GamesDatabase(source));
    if (with_accounts) {
        if (auto error = OpenReadOnly(AccountDatabase(source), accounts); !error.empty())
            return error;
    }
    if (with_games) {
        if (auto error = OpenReadOnly(GamesDatabase(source), games); !error.empty()) return error;
    }

    std::string error;
    auto connect = PostgresConnectOptions(options, &error);
    if (!connect) return error;
    auto conn = pg::Connection::Open(*connect, &error);
    if (!conn) return error;
    if (auto refused = CheckPostgresSchema(*conn); !refused.empty()) return refused;
    // Callers build the text, LastError included, before the ROLLBACK runs, so the message is that
    // of the failed step. Use it for failures between BEGIN and COMMIT.
    auto fail = [&](const std::string& what) {
        conn->Exec("ROLLBACK");
        return what;
    };
    if (!conn->Exec("BEGIN").ok()) return "cannot start the copy: " + conn->LastError();
    std::vector<const TableCopy*> all;
    for (const auto& t : kScoreTables) all.push_back(&t);
    for (const auto& t : kAccountTables) all.push_back(&t);
    for (const auto& t : kGamesTables) all.push_back(&t);
    // All targets are locked and checked before the first row is copied, including those whose
    // SQLite file is absent. One row in any of them refuses the whole copy.
    for (const TableCopy* t : all) {
        // Table names are our own constants; LOCK keeps a server from writing meanwhile.
        const std::string lock = std::string("LOCK TABLE ") + t->target + " IN EXCLUSIVE MODE";
        const std::string probe = std::string("SELECT EXISTS (SELECT 1 FROM ") + t->target + ")";
        // The lock must come before the probe: otherwise a writer could add rows between the check
        // and the copy. EXCLUSIVE mode still lets plain reads through and lasts until the
        // transaction ends.
        pg::Result locked = conn->Exec(lock.c_str());
        pg::Result found = conn->Exec(probe.c_str());
        if (!locked.ok() || !found.ok())
            return fail("cannot read " + std::string(t->target) + ": " + conn->LastError());
        if (found.Bool(0, 0)) {
            return fail("the PostgreSQL database " + options.postgres.database +
                        " is not empty (table " + t->target +
                        " has rows): the copy goes only into a new, migrated database");
        }
    }
    Copier copier(*conn);
    const std::string from = source.database.string();
    if (auto e = copier.CopyTables(scores.db, from, kScoreTables, std::size(kScoreTables), lines);
        !e.empty())
        return fail(e);
    if (with_accounts) {
        if (auto e = copier.CopyTables(accounts.db, AccountDatabase(source).string(),
                                       kAccountTables, std::size(kAccountTables), lines);
            !e.empty())
            return fail(e);
    }
    if (with_games) {
        if (auto e = copier.CopyTables(games.db, GamesDatabase(source).string(), kGamesTables,
                                       std::size(kGamesTables), lines);
            !e.empty())
            return fail(e);
    }
    // The third argument, false, makes the next number the given one: with a highest id of 41 the
    // next row gets 42, and an empty table starts at 1. PostgreSQL does not roll setval back, so
    // this waits until every table is copied.
    for (const char* reset : kResetSequences) {
        if (!conn->Exec(reset).ok())
            return fail("cannot set the id counters: " + conn->LastError());
    }
    pg::Result commit = conn->Exec("COMMIT");
    // COMMIT in a transaction that has already failed is answered without an error but with the
    // tag ROLLBACK, so the tag is checked as well.
    if (!commit.ok() || commit.Command() != "COMMIT")
        return "the copy could not be committed: " + conn->LastError();
    // The planner's figures, at once: autovacuum would take its time over
    // tables that went from empty to millions of rows in one go.
    if (!conn->Exec("ANALYZE").ok() && lines) {
        lines->push_back("the copy is committed, but ANALYZE failed (" + conn->LastError() +
                         "): run it in psql before serving");
    }
    return {};
}

}  // namespace pellumo::server
