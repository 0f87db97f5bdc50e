// SPDX-License-Identifier: Apache-2.0
#include "server/stores/postgres/pg_games_store.h"

namespace pellumo::server {

// Keeps game players, their scores and achievement progress in PostgreSQL, with one SQL statement
// per call through the pool, so a call needs no transaction around it. Failures surface as false,
// an empty optional or an empty list, and the lookups do not tell a failed query from a missing
// row. Scores and progress are upserts whose WHERE clause lets a stored value move in one
// direction only. Top and Own share one ordering, value first and then player id, so a player's
// rank is the same in both. Inserting a player writes the generated id back into the caller's
// object.
bool PgGamesStore::InsertPlayer(GamesPlayer& player) {
    pg::Result r =
        pool_.Run("INSERT INTO games_players (name, token_hash) VALUES ($1, $2) RETURNING id",
                  {player.name, player.token_hash});
    // On failure player.id keeps the value the caller passed in.
    if (!r.ok() || r.rows() != 1) return false;
    player.id = r.Int(0, 0);
    return true;
}

std::optional<GamesPlayer> PgGamesStore::FindPlayer(const std::string& token_hash) {
    pg::Result r =
        pool_.Run("SELECT id, name FROM games_players WHERE token_hash = $1", {token_hash});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    // The hash was the search key, so it is copied from the argument rather than selected again.
    return GamesPlayer{r.Int(0, 0), r.Text(0, 1), token_hash};
}

// True means the statement ran: an UPDATE that matches no id also succeeds.
bool PgGamesStore::RenamePlayer(int64_t id, const std::string& name) {
    return pool_.Run("UPDATE games_players SET name = $2 WHERE id = $1", {id, name}).ok();
}

// True also covers a value that was not better. With 50 stored and higher being better, 40 or
// another 50 leaves the row alone and still returns true.
bool PgGamesStore::PutScoreIfBetter(const std::string& board, int64_t player, int64_t value,
                                    bool lower_is_better) {
    // The conflicting row is locked and compared as it is now, so a better
    // value written meanwhile by another process is never overwritten.
    // Two statements rather than a comparison pasted into the SQL text.
    return (lower_is_better
                ? pool_.Run("INSERT INTO games_scores (board, player, value) VALUES ($1, $2, $3) "
                            "ON CONFLICT (board, player) DO UPDATE SET value = excluded.value "
                            "WHERE excluded.value < games_scores.value",
                            {board, player, value})
                : pool_.Run("INSERT INTO games_scores (board, player, value) VALUES ($1, $2, $3) "
                            "ON CONFLICT (board, player) DO UPDATE SET value = excluded.value "
                            "WHERE excluded.value > games_scores.value",
                            {board, player, value}))
        .ok();
}

// The player id breaks ties, so entries with equal values keep the same order from call to call.
std::vector<GamesEntry> PgGamesStore::Top(const std::string& board, bool lower_first, int count) {
    // Two statements rather than an order pasted into the SQL text.
    pg::Result r =
        lower_first
            ? pool_.Run(
                  "SELECT s.player, p.name, s.value FROM games_scores s JOIN games_players p "
                  "ON p.id = s.player WHERE s.board = $1 ORDER BY s.value ASC, s.player "
                  "LIMIT $2",
                  {board, count})
            : pool_.Run(
                  "SELECT s.player, p.name, s.value FROM games_scores s JOIN games_players p "
                  "ON p.id = s.player WHERE s.board = $1 ORDER BY s.value DESC, s.player "
                  "LIMIT $2",
                  {board, count});
    std::vector<GamesEntry> out;
    if (!r.ok()) return out;
    // Rank is the row's position, so equal values get different ranks: two players tied for the
    // lead are 1 and 2.
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), int64_t(i) + 1});
    return out;
}

// Counts the entries ahead of the player in Top's order. With higher first and players 5, 3 and 7
// at 90, 80 and 80, player 7 has two ahead and ranks 3.
std::optional<GamesEntry> PgGamesStore::Own(const std::string& board, bool lower_first,
                                            int64_t player) {
    // The entry and its rank from one snapshot.
    pg::Result r = lower_first
                       ? pool_.Run(
                             "SELECT p.name, s.value, (SELECT COUNT(*) FROM games_scores o WHERE "
                             "o.board = s.board AND (o.value < s.value OR (o.value = s.value AND "
                             "o.player < s.player))) FROM games_scores s JOIN games_players p ON "
                             "p.id = s.player WHERE s.board = $1 AND s.player = $2",
                             {board, player})
                       : pool_.Run(
                             "SELECT p.name, s.value, (SELECT COUNT(*) FROM games_scores o WHERE "
                             "o.board = s.board AND (o.value > s.value OR (o.value = s.value AND "
                             "o.player < s.player))) FROM games_scores s JOIN games_players p ON "
                             "p.id = s.player WHERE s.board = $1 AND s.player = $2",
                             {board, player});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return GamesEntry{player, r.Text(0, 0), r.Int(0, 1), r.Int(0, 2) + 1};
}

std::optional<int64_t> PgGamesStore::Progress(const std::string& achievement, int64_t player) {
    pg::Result r =
        pool_.Run("SELECT percent FROM games_progress WHERE achievement = $1 AND player = $2",
                  {achievement, player});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return r.Int(0, 0);
}

// Progress never goes down: with 40 stored, 30 changes nothing and still returns true. The range
// of percent is not checked here.
bool PgGamesStore::RaiseProgress(const std::string& achievement, int64_t player, int64_t percent) {
    return pool_
        .Run(
            "INSERT INTO games_progress (achievement, player, percent) VALUES ($1, $2, $3) "
            "ON CONFLICT (achievement, player) DO UPDATE SET percent = excluded.percent "
            "WHERE excluded.percent > games_progress.percent",
            {achievement, player, percent})
        .ok();
}

}  // namespace pellumo::server
