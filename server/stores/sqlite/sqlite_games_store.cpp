// SPDX-License-Identifier: Apache-2.0
#include "server/stores/sqlite/sqlite_games_store.h"

namespace pellumo::server {

using sqlite::Database;
using sqlite::Stmt;

namespace {

// Keeps players, their best score per board and their achievement progress in SQLite, behind one
// connection. Open creates the store or fails, and every later method holds the same mutex while
// it prepares, binds and steps its statements. Score and progress writes are conditional upserts,
// so the comparison with the stored value happens inside SQLite, not in a separate read. The two
// ranking reads, Top and Own, share one ordering: by value in the caller's direction, then by
// lower player id.
constexpr int kSchemaVersion = 1;
// The composite primary keys allow one row per board and player, and one per achievement and
// player; the ON CONFLICT clauses below name exactly these columns and would fail to prepare
// without them. IF NOT EXISTS leaves an existing table as it is, so editing a column here does not
// change files already created.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    token_hash TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS scores (
    board TEXT NOT NULL,
    player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    value INTEGER NOT NULL,
    PRIMARY KEY (board, player)
);
CREATE INDEX IF NOT EXISTS scores_by_value ON scores (board, value);
CREATE TABLE IF NOT EXISTS progress (
    achievement TEXT NOT NULL,
    player INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    percent INTEGER NOT NULL,
    PRIMARY KEY (achievement, player)
);
)sql";

}  // namespace

std::unique_ptr<SqliteGamesStore> SqliteGamesStore::Open(const std::string& path, bool wal,
                                                         std::string* error) {
    // Bearer-token hashes: the server user's alone.
    auto db = Database::OpenPrivate(path, wal, kSchema, kSchemaVersion, "games", error);
    if (!db) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SqliteGamesStore>(new SqliteGamesStore(std::move(db)));
}

// Fills in player.id only on success. A token_hash that is already stored breaks the UNIQUE
// constraint and returns false.
bool SqliteGamesStore::InsertPlayer(GamesPlayer& player) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare("INSERT INTO players (name, token_hash) VALUES (?1, ?2)");
    if (s.Bind(1, player.name).Bind(2, player.token_hash).Step() != SQLITE_DONE) return false;
    // The last rowid belongs to the connection, so the lock must still be held here, or another
    // thread's insert could replace it.
    player.id = sqlite3_last_insert_rowid(db_->handle());
    return true;
}

// The UNIQUE token_hash means at most one row can match. An empty result covers both an unknown
// hash and a failed query.
std::optional<GamesPlayer> SqliteGamesStore::FindPlayer(const std::string& token_hash) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare("SELECT id, name, token_hash FROM players WHERE token_hash = ?1");
    if (s.Bind(1, token_hash).Step() != SQLITE_ROW) return std::nullopt;
    return GamesPlayer{s.Int(0), s.Text(1), s.Text(2)};
}

// True means the statement ran: an id that matches no row also ends in SQLITE_DONE.
bool SqliteGamesStore::RenamePlayer(int64_t id, const std::string& name) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare("UPDATE players SET name = ?2 WHERE id = ?1");
    return s.Bind(1, id).Bind(2, name).Step() == SQLITE_DONE;
}

// True means the statement ran, not that the score changed. With lower_is_better and 120 stored,
// 100 replaces it, while 120 or 130 leaves the row alone and still returns true.
bool SqliteGamesStore::PutScoreIfBetter(const std::string& board, int64_t player, int64_t value,
                                        bool lower_is_better) {
    std::lock_guard lock(mutex_);
    // Two statements rather than a comparison pasted into the SQL text.
    Stmt s = lower_is_better
                 ? db_->Prepare(
                       "INSERT INTO scores (board, player, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (board, player) DO UPDATE SET value = excluded.value "
                       "WHERE excluded.value < scores.value")
                 : db_->Prepare(
                       "INSERT INTO scores (board, player, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (board, player) DO UPDATE SET value = excluded.value "
                       "WHERE excluded.value > scores.value");
    return s.Bind(1, board).Bind(2, player).Bind(3, value).Step() == SQLITE_DONE;
}

// Ranks follow row order, so ties get distinct ranks: if players 3 and 7 both have 90 at the top,
// 3 is first and 7 second. A negative count means no limit to SQLite, and an error midway ends the
// list early.
std::vector<GamesEntry> SqliteGamesStore::Top(const std::string& board, bool lower_first,
                                              int count) {
    std::lock_guard lock(mutex_);
    // Two statements rather than an order pasted into the SQL text.
    Stmt s = lower_first ? db_->Prepare(
                               "SELECT s.player, p.name, s.value FROM scores s JOIN players p ON "
                               "p.id = s.player WHERE s.board = ?1 ORDER BY s.value ASC, s.player "
                               "LIMIT ?2")
                         : db_->Prepare(
                               "SELECT s.player, p.name, s.value FROM scores s JOIN players p ON "
                               "p.id = s.player WHERE s.board = ?1 ORDER BY s.value DESC, s.player "
                               "LIMIT ?2");
    s.Bind(1, board).Bind(2, int64_t(count));
    std::vector<GamesEntry> out;
    while (s.Step() == SQLITE_ROW)
        out.push_back({s.Int(0), s.Text(1), s.Int(2), int64_t(out.size()) + 1});
    return out;
}

// Rank is one more than the number of entries ahead, with ties split as in Top. Lower first, with
// 50 by player 3 and 70 by players 2 and 5, player 5 has two ahead and ranks 3.
std::optional<GamesEntry> SqliteGamesStore::Own(const std::string& board, bool lower_first,
                                                int64_t player) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare(
        "SELECT p.name, s.value FROM scores s JOIN players p ON p.id = s.player "
        "WHERE s.board = ?1 AND s.player = ?2");
    if (s.Bind(1, board).Bind(2, player).Step() != SQLITE_ROW) return std::nullopt;
    // Rank 0 stays if the count below fails; real ranks start at 1.
    GamesEntry e{player, s.Text(0), s.Int(1), 0};
    Stmt r = lower_first ? db_->Prepare(
                               "SELECT COUNT(*) FROM scores WHERE board = ?1 AND (value < ?2 OR "
                               "(value = ?2 AND player < ?3))")
                         : db_->Prepare(
                               "SELECT COUNT(*) FROM scores WHERE board = ?1 AND (value > ?2 OR "
                               "(value = ?2 AND player < ?3))");
    if (r.Bind(1, board).Bind(2, e.value).Bind(3, player).Step() == SQLITE_ROW)
        e.rank = r.Int(0) + 1;
    return e;
}

std::optional<int64_t> SqliteGamesStore::Progress(const std::string& achievement, int64_t player) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare("SELECT percent FROM progress WHERE achievement = ?1 AND player = ?2");
    if (s.Bind(1, achievement).Bind(2, player).Step() != SQLITE_ROW) return std::nullopt;
    return s.Int(0);
}

// Progress never falls: with 40 stored, 30 changes nothing yet still returns true.
bool SqliteGamesStore::RaiseProgress(const std::string& achievement, int64_t player,
                                     int64_t percent) {
    std::lock_guard lock(mutex_);
    Stmt s = db_->Prepare(
        "INSERT INTO progress (achievement, player, percent) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (achievement, player) DO UPDATE SET percent = excluded.percent "
        "WHERE excluded.percent > progress.percent");
    return s.Bind(1, achievement).Bind(2, player).Bind(3, percent).Step() == SQLITE_DONE;
}

}  // namespace pellumo::server
