// SPDX-License-Identifier: Apache-2.0
#include "server/stores/postgres/pg_score_rows.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

#include "server/stores/postgres/pg_schema.h"

namespace pellumo::server {

namespace {

// Stores boards, players, standings, deals and move records as SQL rows and turns each outcome
// into a StoreStatus. Most calls are one statement on the pool; creating a board or player holds
// one leased connection for its lookups and insert, and score submissions go through commits_. A
// deal play is a transaction whose body notes its status in `decided` and returns the matching
// pool outcome, which Finished then combines. Writes of standings and deals are optimistic: the
// caller passes the sequence numbers or play count it read, and kConflict says they no longer
// hold.
constexpr const char* kSelectPlayer = "SELECT id FROM players WHERE name = $1";
// With DO NOTHING, a name that already exists returns no row instead of an error. FindOrCreate
// takes that as the sign that another process was first.
constexpr const char* kInsertPlayer =
    "INSERT INTO players (name, created_ms) VALUES ($1, $2) "
    "ON CONFLICT (name) DO NOTHING RETURNING id";

// Looks the row up first, so the common case writes nothing; a row another
// process inserted meanwhile is found by the second look.
StoreStatus FindOrCreate(pg::Connection& conn, const char* select, const char* insert,
                         std::initializer_list<pg::Param> insert_params, const pg::Param& key,
                         int64_t* id) {
    // Runs select, insert, select at most. If two processes both miss a name and the other inserts
    // it first, this insert returns no row and the second select picks up the other's id.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pg::Result found = conn.Run(select, {key});
        if (!found.ok()) return StoreStatus::kError;
        if (found.rows() > 0) {
            *id = found.Int(0, 0);
            return StoreStatus::kOk;
        }
        // The insert met a conflict, yet the row still cannot be seen. Giving up here keeps the
        // loop from trying a second insert.
        if (attempt > 0) break;
        pg::Result added = conn.Run(insert, insert_params);
        if (!added.ok()) return StoreStatus::kError;
        if (added.rows() > 0) {
            *id = added.Int(0, 0);
            return StoreStatus::kOk;
        }
    }
    return StoreStatus::kError;
}

// Keeps a missing row (kNotFound) apart from a failed query (kError). In both cases *id is left
// untouched.
StoreStatus Find(pg::Pool& pool, const char* sql, const pg::Param& key, int64_t* id) {
    pg::Result r = pool.Run(sql, {key});
    if (!r.ok()) return StoreStatus::kError;
    if (r.rows() == 0) return StoreStatus::kNotFound;
    *id = r.Int(0, 0);
    return StoreStatus::kOk;
}

// An id of 0 means the caller knows only the name; any other id is used as given, without a
// lookup. It works on the caller's connection, so a player created inside a transaction disappears
// again if that rolls back.
StoreStatus PlayerOf(pg::Connection& conn, const PlayerRef& player, int64_t* id) {
    if (player.id != 0) {
        *id = player.id;
        return StoreStatus::kOk;
    }
    return FindOrCreate(conn, kSelectPlayer, kInsertPlayer, {player.name, player.now_ms},
                        player.name, id);
}

// One byte per tile, in deal order. The layout column is matched on these exact bytes and DealOf
// reads them back, so both must change together.
std::string Layout(const common::Deal& deal) {
    return std::string(deal.begin(), deal.end());
}

// Reads columns by position, so a query passed here must select id, board, layout, plays,
// total_ms, best_ms, best_player, first_player, first_ms and last_ms in that order. Row 0 must
// exist.
DealRow DealOf(const pg::Result& r) {
    DealRow row;
    row.id = r.Int(0, 0);
    row.board = r.Int(0, 1);
    const std::string layout = r.Bytes(0, 2);
    for (size_t i = 0; i < layout.size() && i < row.deal.size(); ++i)
        row.deal[i] = static_cast<unsigned char>(layout[i]);
    row.plays = r.Int(0, 3);
    row.total_ms = r.Int(0, 4);
    row.best_ms = r.Int(0, 5);
    row.best_player = r.Int(0, 6);
    row.first_player = r.Int(0, 7);
    row.first_ms = r.Int(0, 8);
    row.last_ms = r.Int(0, 9);
    return row;
}

// An array literal of numbers we format ourselves, still sent as a parameter.
std::string NumberArray(const std::vector<std::optional<int64_t>>& numbers) {
    std::string array = "{";
    // A missing number becomes an SQL NULL and keeps its place: 7, nothing, 9 gives {7,NULL,9}. An
    // empty list gives {}, a valid empty array.
    for (size_t i = 0; i < numbers.size(); ++i)
        array += (i ? "," : "") + (numbers[i] ? std::to_string(*numbers[i]) : "NULL");
    return array + "}";
}

std::string NumberArray(const std::vector<int64_t>& numbers) {
    return NumberArray(std::vector<std::optional<int64_t>>(numbers.begin(), numbers.end()));
}

// A bigint[] as the server writes it: "{1,2,3}", no NULLs.
bool ParseNumberArray(std::string_view text, std::vector<int64_t>* numbers) {
    // On false the vector may already hold the numbers read before the bad part, so callers must
    // not use it then.
    numbers->clear();
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, text.size() - 2);
    // "{}" is a valid array of no elements; the loop below would reject it for lack of a first
    // number.
    if (text.empty()) return true;
    for (;;) {
        int64_t value = 0;
        // For "{12,-3}" the text is now "12,-3": 12 is read, the comma dropped, then -3 read and
        // the text is empty. A trailing comma leaves nothing to read, which from_chars reports as
        // an error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc()) return false;
        numbers->push_back(value);
        text.remove_prefix(size_t(end - text.data()));
        if (text.empty()) return true;
        if (text.front() != ',') return false;
        text.remove_prefix(1);
    }
}

// Standings keys as the three parallel arrays the SQL unnests.
struct KeyColumns {
    std::vector<int64_t> boards, periods, buckets;
    // Position i in the three vectors is one key, so they must grow together; a vector that fell
    // behind would pair boards with the wrong periods or buckets.
    void Add(const StandingKey& key) {
        boards.push_back(key.board);
        periods.push_back(int64_t(key.period));
        buckets.push_back(key.bucket);
    }
};

StoreStatus DealResult(const pg::Result& r, DealRow* row) {
    if (!r.ok()) return StoreStatus::kError;
    if (r.rows() == 0) return StoreStatus::kNotFound;
    // DealOf copies only as many bytes as fit, so a layout of the wrong length is turned away
    // before it could become a partly filled deal.
    if (r.Bytes(0, 2).size() != common::kDealTiles) return StoreStatus::kError;
    *row = DealOf(r);
    return StoreStatus::kOk;
}

// The status a transaction body decided, as the pool's outcome.
pg::TxOutcome Outcome(StoreStatus status) {
    switch (status) {
        case StoreStatus::kOk:
            return pg::TxOutcome::kCommit;
        case StoreStatus::kError:
            return pg::TxOutcome::kFailed;
        // Conflicts and duplicates are answers, not database failures: the transaction is undone,
        // but the caller still gets the exact status.
        default:
            return pg::TxOutcome::kRollback;
    }
}

// The body can decide kOk and the COMMIT still fail, so a failed outcome overrides whatever was
// decided.
StoreStatus Finished(pg::TxOutcome outcome, StoreStatus decided) {
    if (outcome == pg::TxOutcome::kFailed) return StoreStatus::kError;
    return decided;
}

}  // namespace

StoreStatus PgScoreRows::FindBoard(const std::string& name, int64_t* id) {
    return Find(pool_, "SELECT id FROM boards WHERE name = $1", name, id);
}

// lower_is_better counts only when the board is created; an existing board keeps its own direction
// and no mismatch is reported.
StoreStatus PgScoreRows::EnsureBoard(const std::string& name, bool lower_is_better, int64_t* id) {
    pg::Pool::Lease lease = pool_.Acquire();
    if (!lease.get()) return StoreStatus::kError;
    return FindOrCreate(*lease.get(), "SELECT id FROM boards WHERE name = $1",
                        "INSERT INTO boards (name, lower_is_better) VALUES ($1, $2) "
                        "ON CONFLICT (name) DO NOTHING RETURNING id",
                        {name, lower_is_better}, name, id);
}

StoreStatus PgScoreRows::FindPlayer(const std::string& name, int64_t* id) {
    return Find(pool_, kSelectPlayer, name, id);
}

// now_ms becomes the creation time of a new player and is ignored for a known one.
StoreStatus PgScoreRows::EnsurePlayer(const std::string& name, int64_t now_ms, int64_t* id) {
    pg::Pool::Lease lease = pool_.Acquire();
    if (!lease.get()) return StoreStatus::kError;
    return FindOrCreate(*lease.get(), kSelectPlayer, kInsertPlayer, {name, now_ms}, name, id);
}

// Names line up with ids by position, and an unknown id gets an empty string. If only 4 is known,
// as "ann", the ids 4, 9, 4 give "ann", "", "ann".
StoreStatus PgScoreRows::PlayerNames(const std::vector<int64_t>& ids,
                                     std::vector<std::string>* names) {
    names->assign(ids.size(), std::string());
    if (ids.empty()) return StoreStatus::kOk;
    pg::Result r =
        pool_.Run("SELECT id, name FROM players WHERE id = ANY ($1::bigint[])", {NumberArray(ids)});
    if (!r.ok()) return StoreStatus::kError;
    // The database returns matches in no set order and a repeated id only once, so the names are
    // placed through a map.
    std::unordered_map<int64_t, std::string> found;
    for (int i = 0; i < r.rows(); ++i) found.emplace(r.Int(i, 0), r.Text(i, 1));
    for (size_t i = 0; i < ids.size(); ++i) {
        auto it = found.find(ids[i]);
        if (it != found.end()) (*names)[i] = it->second;
    }
    return StoreStatus::kOk;
}

// The result lines up with keys by position; a key without an entry stays nullopt.
StoreStatus PgScoreRows::ReadEntries(int64_t player, const std::vector<StandingKey>& keys,
                                     std::vector<std::optional<StandingEntry>>* entries) {
    entries->assign(keys.size(), std::nullopt);
    if (keys.empty()) return StoreStatus::kOk;
    KeyColumns columns;
    for (const StandingKey& key : keys) columns.Add(key);
    // One statement: one snapshot and one round trip for all the keys.
    pg::Result r = pool_.Run(
        "SELECT i, score, seq, achieved_ms FROM pellumo_read_entries($1, $2::bigint[], "
        "$3::integer[], $4::bigint[])",
        {player, NumberArray(columns.boards), NumberArray(columns.periods),
         NumberArray(columns.buckets)});
    if (!r.ok()) return StoreStatus::kError;
    for (int i = 0; i < r.rows(); ++i) {
        // The function numbers keys from 1, as SQL arrays do, so i = 3 belongs to keys[2]. The
        // range check keeps an unexpected number from writing outside the vector.
        const int64_t at = r.Int(i, 0) - 1;
        if (at < 0 || at >= int64_t(keys.size())) return StoreStatus::kError;
        (*entries)[size_t(at)] = StandingEntry{r.Int(i, 1), r.Int(i, 2), r.Int(i, 3)};
    }
    return StoreStatus::kOk;
}

// Rows come back in no particular order, so a caller that needs a ranking has to sort them.
StoreStatus PgScoreRows::ListEntries(const StandingKey& key, std::vector<StandingRow>* rows) {
    rows->clear();
    pg::Result r = pool_.Run(
        "SELECT player, score, seq, achieved_ms FROM standings WHERE board = $1 AND period = $2 "
        "AND bucket = $3",
        {key.board, int(key.period), key.bucket});
    if (!r.ok()) return StoreStatus::kError;
    rows->reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        rows->push_back({r.Int(i, 0), StandingEntry{r.Int(i, 1), r.Int(i, 2), r.Int(i, 3)}});
    return StoreStatus::kOk;
}

// Splits the entries into parallel arrays, where position i in each describes one entry. The
// player's name is also the order key for the group commit, so batches touch players' rows in the
// same order.
StoreStatus PgScoreRows::CommitScore(const ScoreWrite& write, ScoreCommit* done) {
    KeyColumns columns;
    std::vector<int64_t> scores, achieved;
    std::vector<std::optional<int64_t>> expected;
    for (const EntryWrite& e : write.entries) {
        columns.Add(e.key);
        // An entry without an expected sequence number travels as NULL in its array position.
        expected.push_back(e.expected_seq);
        scores.push_back(e.score);
        achieved.push_back(e.achieved_ms);
    }
    // The default only makes the fields readable when there is no result to log; if_logged then
    // sends NULL for all three instead of these values.
    const ScoreWrite::Result logged = write.result.value_or(ScoreWrite::Result{});
    auto if_logged = [&](int64_t value) {
        return write.result ? pg::Param(value) : pg::Param::Null();
    };
    // The whole submission is one statement, so one round trip; what it
    // checks and writes is in the function (pg_schema.cpp).
    pg::Result r = commits_.Run(
        "SELECT player_id, seqs FROM pellumo_commit_score($1, $2, $3, $4::bigint[], "
        "$5::integer[], $6::bigint[], $7::bigint[], $8::bigint[], $9::bigint[], $10, $11, $12)",
        {write.player.id, write.player.name, write.player.now_ms, NumberArray(columns.boards),
         NumberArray(columns.periods), NumberArray(columns.buckets), NumberArray(expected),
         NumberArray(scores), NumberArray(achieved), if_logged(logged.board),
         if_logged(logged.score), if_logged(logged.at_ms)},
        write.player.name);
    // This one SQLSTATE means an entry changed since the caller read it, which a fresh read can
    // resolve, so it is kept apart from other failures.
    if (!r.ok())
        return r.State() == kStaleEntryState ? StoreStatus::kConflict : StoreStatus::kError;
    if (r.rows() != 1) return StoreStatus::kError;
    // Built aside and moved into *done at the end, so a reply that does not parse, or has a
    // different number of sequence numbers than entries, leaves the caller's object as it was.
    ScoreCommit commit;
    commit.player = r.Int(0, 0);
    if (!ParseNumberArray(r.Text(0, 1), &commit.seqs) || commit.seqs.size() != write.entries.size())
        return StoreStatus::kError;
    *done = std::move(commit);
    return StoreStatus::kOk;
}

// The bound is exclusive: before_bucket 10 deletes 9 and below and keeps 10. Having nothing to
// delete is also kOk.
StoreStatus PgScoreRows::PruneEntries(int64_t board, Period period, int64_t before_bucket) {
    return pool_.Run("DELETE FROM standings WHERE board = $1 AND period = $2 AND bucket < $3",
                     {board, int(period), before_bucket})
                   .ok()
               ? StoreStatus::kOk
               : StoreStatus::kError;
}

StoreStatus PgScoreRows::CountResults(int64_t board, int64_t* count) {
    pg::Result r = pool_.Run("SELECT COUNT(*) FROM results WHERE board = $1", {board});
    if (!r.ok()) return StoreStatus::kError;
    *count = r.Int(0, 0);
    return StoreStatus::kOk;
}

// The board is part of the key, so the same layout on another board is a different deal.
StoreStatus PgScoreRows::FindDeal(int64_t board, const common::Deal& deal, DealRow* row) {
    return DealResult(pool_.Run("SELECT id, board, layout, plays, total_ms, best_ms, best_player, "
                                "first_player, first_ms, last_ms FROM deals "
                                "WHERE board = $1 AND layout = $2",
                                {board, pg::Param::Bytes(Layout(deal))}),
                      row);
}

// Records one play and the deal's new totals together or not at all. An empty expected_plays says
// the caller found no such deal, and a number says it found one with that many plays; if the
// database disagrees, the result is kConflict and nothing is kept.
StoreStatus PgScoreRows::CommitDealPlay(const DealPlayWrite& write) {
    const std::string layout = Layout(write.deal);
    StoreStatus decided = StoreStatus::kError;
    const pg::TxOutcome outcome = pool_.Transaction([&](pg::Connection& conn) {
        const pg::Param bytes = pg::Param::Bytes(layout);
        // FOR UPDATE holds the row until the transaction ends, so the play count checked below
        // cannot change before the totals are written. A missing row cannot be locked, which is
        // why the new-deal branch takes an advisory lock.
        pg::Result found =
            conn.Run("SELECT id, plays FROM deals WHERE board = $1 AND layout = $2 FOR UPDATE",
                     {write.board, bytes});
        if (!found.ok()) return Outcome(decided = StoreStatus::kError);
        int64_t player = 0;
        int64_t deal = 0;
        if (found.rows() == 0) {
            if (write.expected_plays) return Outcome(decided = StoreStatus::kConflict);
            // New deals take their ids one at a time, so ids stay 1..n
            // across processes; a deal stored while this one waited is seen.
            if (!conn.Exec("SELECT pg_advisory_xact_lock(1, 0)").ok())
                return Outcome(decided = StoreStatus::kError);
            pg::Result again = conn.Run("SELECT id FROM deals WHERE board = $1 AND layout = $2",
                                        {write.board, bytes});
            if (!again.ok()) return Outcome(decided = StoreStatus::kError);
            if (again.rows() > 0) return Outcome(decided = StoreStatus::kConflict);
            // The player is created only after the conflict checks, as the plays row needs an id.
            decided = PlayerOf(conn, write.player, &player);
            if (decided != StoreStatus::kOk) return Outcome(decided);
            // MAX runs over the deals of every board, so ids are shared between boards: an empty
            // table gives 1, a highest id of 7 gives 8. Plays and totals start at 0 because the
            // UPDATE at the end fills them in for new and old deals alike.
            pg::Result added = conn.Run(
                "INSERT INTO deals (id, board, layout, plays, total_ms, best_ms, best_player, "
                "first_player, first_ms, last_ms) SELECT COALESCE(MAX(id), 0) + 1, $1::bigint, "
                "$2::bytea, 0, 0, 0, 0, $3::bigint, $4::bigint, $4::bigint FROM deals "
                "RETURNING id",
                {write.board, bytes, player, write.at_ms});
            if (!added.ok() || added.rows() == 0) return Outcome(decided = StoreStatus::kError);
            deal = added.Int(0, 0);
        } else {
            if (!write.expected_plays) return Outcome(decided = StoreStatus::kConflict);
            deal = found.Int(0, 0);
            int64_t known = write.player.id;
            // Only looks the name up and does not create it: a player without a row has no plays,
            // so there can be no duplicate.
            if (!known) {
                pg::Result r = conn.Run(kSelectPlayer, {write.player.name});
                if (!r.ok()) return Outcome(decided = StoreStatus::kError);
                if (r.rows()) known = r.Int(0, 0);
            }
            // Checked before the play count on purpose. If a play took the count from 3 to 4 and
            // is sent again still expecting 3, the answer is kDuplicate, not kConflict.
            if (known) {
                pg::Result dup = conn.Run(
                    "SELECT 1 FROM deal_plays WHERE deal = $1 AND player = $2 AND score = $3",
                    {deal, known, write.score});
                if (!dup.ok()) return Outcome(decided = StoreStatus::kError);
                if (dup.rows()) return Outcome(decided = StoreStatus::kDuplicate);
            }
            // write.after was worked out from the expected count; writing it over a row that has
            // since moved on would drop the plays in between.
            if (found.Int(0, 1) != *write.expected_plays)
                return Outcome(decided = StoreStatus::kConflict);
            decided = PlayerOf(conn, write.player, &player);
            if (decided != StoreStatus::kOk) return Outcome(decided);
        }
        pg::Result play = conn.Run(
            "INSERT INTO deal_plays (deal, player, score, at_ms) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT DO NOTHING",
            {deal, player, write.score, write.at_ms});
        if (!play.ok()) return Outcome(decided = StoreStatus::kError);
        // The play was already there, so the rollback also removes any deal or player row added
        // above.
        if (play.Affected() == 0) return Outcome(decided = StoreStatus::kDuplicate);
        // The totals are stored as the caller computed them, not added up here. A best_player of 0
        // stands for the player of this write, whose id may have been created only in this
        // transaction. first_player and first_ms are left as they were.
        const DealRow& a = write.after;
        pg::Result counted = conn.Run(
            "UPDATE deals SET plays = $2, total_ms = $3, best_ms = $4, best_player = $5, "
            "last_ms = $6 WHERE id = $1",
            {deal, a.plays, a.total_ms, a.best_ms, a.best_player ? a.best_player : player,
             a.last_ms});
        return Outcome(decided = counted.ok() ? StoreStatus::kOk : StoreStatus::kError);
    });
    return Finished(outcome, decided);
}

// Ids are shared between boards, so one board's ids can have gaps: with deals 2 and 5, asking from
// 3 returns 5. Past the board's last deal the result is kNotFound.
StoreStatus PgScoreRows::DealFrom(int64_t board, int64_t from_id, DealRow* row) {
    return DealResult(pool_.Run("SELECT id, board, layout, plays, total_ms, best_ms, best_player, "
                                "first_player, first_ms, last_ms FROM deals "
                                "WHERE board = $1 AND id >= $2 ORDER BY id LIMIT 1",
                                {board, from_id}),
                      row);
}

// The highest id over all boards, or 0 when there are no deals. For a single board CountDeals can
// be lower.
StoreStatus PgScoreRows::MaxDealId(int64_t* id) {
    pg::Result r = pool_.Run("SELECT COALESCE(MAX(id), 0) FROM deals");
    if (!r.ok()) return StoreStatus::kError;
    *id = r.Int(0, 0);
    return StoreStatus::kOk;
}

StoreStatus PgScoreRows::CountDeals(int64_t board, int64_t* count) {
    pg::Result r = pool_.Run("SELECT COUNT(*) FROM deals WHERE board = $1", {board});
    if (!r.ok()) return StoreStatus::kError;
    *count = r.Int(0, 0);
    return StoreStatus::kOk;
}

// Takes each other player's lowest score and counts the players, then those whose best is higher
// than the given score. For 50 against players with 40 and 60, with 70, and with 50, the result is
// 3 others and 1 beaten; a tie is not counted.
StoreStatus PgScoreRows::CompareDealPlay(int64_t deal, int64_t player, int64_t score,
                                         DealStanding* standing) {
    pg::Result r = pool_.Run(
        "SELECT COUNT(*), COUNT(*) FILTER (WHERE best > $3) FROM (SELECT MIN(score) AS best "
        "FROM deal_plays WHERE deal = $1 AND player <> $2 GROUP BY player) AS others",
        {deal, player, score});
    if (!r.ok() || r.rows() == 0) return StoreStatus::kError;
    *standing = {r.Int(0, 0), r.Int(0, 1)};
    return StoreStatus::kOk;
}

// Keeps one record per board and player and replaces it whatever the scores are, so a caller that
// wants only the best must compare first.
StoreStatus PgScoreRows::PutRecord(const RecordRow& row) {
    pg::Result r = pool_.Run(
        "INSERT INTO move_records (board, player, score, at_ms, record) "
        "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (board, player) DO UPDATE SET "
        "score = excluded.score, at_ms = excluded.at_ms, record = excluded.record",
        {row.board, row.player, row.score, row.at_ms, pg::Param::Bytes(row.record)});
    return r.ok() ? StoreStatus::kOk : StoreStatus::kError;
}

// The row is filled only when a record exists; board and player are taken from the arguments.
StoreStatus PgScoreRows::GetRecord(int64_t board, int64_t player, RecordRow* row) {
    pg::Result r =
        pool_.Run("SELECT score, at_ms, record FROM move_records WHERE board = $1 AND player = $2",
                  {board, player});
    if (!r.ok()) return StoreStatus::kError;
    if (r.rows() == 0) return StoreStatus::kNotFound;
    *row = RecordRow{board, player, r.Int(0, 0), r.Int(0, 1), r.Bytes(0, 2)};
    return StoreStatus::kOk;
}

// A name already taken is not an error: the status is kOk and *reserved is false. The single
// INSERT decides, so of two processes asking for one name only one gets true. On kError *reserved
// is not set.
StoreStatus PgScoreRows::InsertGuest(const std::string& name, const std::string& platform,
                                     const std::string& app, int64_t now_ms, bool* reserved) {
    pg::Result r = pool_.Run(
        "INSERT INTO guest_names (name, platform, app, created_ms) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (name) DO NOTHING",
        {name, platform, app, now_ms});
    if (!r.ok()) return StoreStatus::kError;
    *reserved = r.Affected() == 1;
    return StoreStatus::kOk;
}

}  // namespace pellumo::server
