// SPDX-License-Identifier: Apache-2.0
#include "server/stores/postgres/pg_account_store.h"

namespace pellumo::server {

namespace {

// Maps accounts, their codes, sessions, attempts and finished games, and banned addresses, onto
// parameterised SQL run through a shared connection pool. Apart from the transaction that stores
// games, each statement is leased a connection and commits by itself, so concurrent callers are
// kept apart by constraints, conflict clauses and affected-row counts rather than by locks in this
// process. Results are copied into plain row structs by column position, which ties each SELECT
// list to the code that reads it. Statements are string literals because a connection caches
// prepared statements by the literal's address.
constexpr const char* kById =
    "SELECT id, email, email_key, username, username_key, password_hash, first_name, last_name, "
    "country, age, sex, activated, platform, app, created_ms FROM accounts WHERE id = $1";
constexpr const char* kByEmail =
    "SELECT id, email, email_key, username, username_key, password_hash, first_name, last_name, "
    "country, age, sex, activated, platform, app, created_ms FROM accounts WHERE email_key = $1";
// The id is not supplied but comes back through RETURNING, so Insert needs no second query to
// learn it. Parameters are positional: a new column needs its place in the column list, in VALUES
// and in Insert's argument list alike.
constexpr const char* kInsert =
    "INSERT INTO accounts (email, email_key, username, username_key, password_hash, first_name, "
    "last_name, country, age, sex, activated, platform, app, created_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) RETURNING id";
// The username, its key, platform, app and creation time are absent from SET, so changes to them
// in the row passed to Update are not stored.
constexpr const char* kUpdate =
    "UPDATE accounts SET email = $2, email_key = $3, password_hash = $4, first_name = $5, "
    "last_name = $6, country = $7, age = $8, sex = $9, activated = $10 WHERE id = $1";

// Turns a refused write into an answer the caller can act on. The constraint names must match
// those in the database schema: a unique violation under another name, like every other failure,
// comes out as kError.
StoreStatus WriteOutcome(const pg::Result& result) {
    if (result.ok()) return StoreStatus::kOk;
    if (result.State() == pg::kUniqueViolation) {
        if (result.Constraint() == "accounts_username_key") return StoreStatus::kNameTaken;
        if (result.Constraint() == "accounts_email_key") return StoreStatus::kEmailTaken;
    }
    return StoreStatus::kError;
}

// Reads the first row by position, so both account SELECTs must list their columns in exactly this
// order. A failed query and an empty result both give nullopt; the check must come first, since
// the getters read a row without testing that it exists.
std::optional<AccountRow> RowOf(const pg::Result& r) {
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    AccountRow row;
    row.id = r.Int(0, 0);
    row.email = r.Text(0, 1);
    row.email_key = r.Text(0, 2);
    row.username = r.Text(0, 3);
    row.username_key = r.Text(0, 4);
    row.password_hash = r.Text(0, 5);
    row.first_name = r.Text(0, 6);
    row.last_name = r.Text(0, 7);
    row.country = r.Text(0, 8);
    row.age = r.Int(0, 9);
    row.sex = r.Int(0, 10);
    row.activated = r.Bool(0, 11);
    row.platform = r.Text(0, 12);
    row.app = r.Text(0, 13);
    row.created_ms = r.Int(0, 14);
    return row;
}

// A PostgreSQL array literal of `values`, each element quoted. Game ids hold
// no quotes or backslashes (IsValidHistoryId), so quoting is all they need.
template <class Field>
std::string ArrayOf(const std::vector<common::HistoryLine>& games, Field field) {
    std::string out = "{";
    for (const common::HistoryLine& g : games) {
        // The string holds just the opening brace before the first element, so a longer one means
        // a comma is due. Ids a and b become {"a","b"}, and an empty list becomes {}, which unnest
        // turns into no rows.
        if (out.size() > 1) out += ',';
        out += '"';
        out += field(g);
        out += '"';
    }
    out += '}';
    return out;
}

// Every game of one request in one statement: the ids the account has keep
// their rows as they are.
constexpr const char* kPutGames =
    "INSERT INTO account_games (account, game_id, finished_at, time_ms, completion, won, hints, "
    "undos, kind, verified) SELECT $1, * FROM unnest($2::text[], $3::bigint[], $4::bigint[], "
    "$5::bigint[], $6::boolean[], $7::bigint[], $8::bigint[], $9::integer[], $10::integer[]) "
    "ON CONFLICT (account, game_id) DO NOTHING";
// Ranks the account's games newest first and deletes those past the limit. With a limit of 2 and
// finish times 10, 20 and 30, the game at 10 goes. Equal times are settled by game_id, the greater
// one staying, so the choice is the same on every run.
constexpr const char* kTrimGames =
    "DELETE FROM account_games WHERE account = $1 AND game_id NOT IN (SELECT game_id "
    "FROM account_games WHERE account = $1 ORDER BY finished_at DESC, game_id DESC LIMIT $2)";

}  // namespace

StoreStatus PgAccountStore::Insert(AccountRow& row) {
    pg::Result r =
        pool_.Run(kInsert, {row.email, row.email_key, row.username, row.username_key,
                            row.password_hash, row.first_name, row.last_name, row.country, row.age,
                            row.sex, row.activated, row.platform, row.app, row.created_ms});
    const StoreStatus outcome = WriteOutcome(r);
    // Only a successful insert has a returned row to read; after a refusal row.id keeps the value
    // it came with.
    if (outcome == StoreStatus::kOk) row.id = r.Int(0, 0);
    return outcome;
}

std::optional<AccountRow> PgAccountStore::FindById(int64_t id) {
    return RowOf(pool_.Run(kById, {id}));
}

std::optional<AccountRow> PgAccountStore::FindByEmail(const std::string& email_key) {
    return RowOf(pool_.Run(kByEmail, {email_key}));
}

StoreStatus PgAccountStore::Update(const AccountRow& row) {
    pg::Result r =
        pool_.Run(kUpdate, {row.id, row.email, row.email_key, row.password_hash, row.first_name,
                            row.last_name, row.country, row.age, row.sex, row.activated});
    const StoreStatus outcome = WriteOutcome(r);
    // An UPDATE that matches no row is still a success to PostgreSQL, so the affected count is
    // what reveals a missing account.
    if (outcome == StoreStatus::kOk && r.Affected() != 1) return StoreStatus::kNotFound;
    return outcome;
}

// False covers both a failed statement and an id that was not there.
bool PgAccountStore::Delete(int64_t id) {
    pg::Result r = pool_.Run("DELETE FROM accounts WHERE id = $1", {id});
    return r.ok() && r.Affected() == 1;
}

// An account has one code per purpose: a new one overwrites the hash and expiry of the old, whose
// hash then no longer finds anything.
bool PgAccountStore::PutCode(const CodeRow& row) {
    return pool_
        .Run(
            "INSERT INTO account_codes (hash, account, purpose, expires_ms) "
            "VALUES ($1, $2, $3, $4) ON CONFLICT (account, purpose) DO UPDATE SET "
            "hash = excluded.hash, expires_ms = excluded.expires_ms",
            {row.hash, row.account, int(row.purpose), row.expires_ms})
        .ok();
}

// Expiry is not tested here; the row carries expires_ms for the caller to compare.
std::optional<CodeRow> PgAccountStore::FindCode(const std::string& hash) {
    pg::Result r =
        pool_.Run("SELECT account, purpose, expires_ms FROM account_codes WHERE hash = $1", {hash});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return CodeRow{hash, r.Int(0, 0), CodePurpose(r.Int(0, 1)), r.Int(0, 2)};
}

bool PgAccountStore::TakeCode(const std::string& hash) {
    // Of two processes deleting the same row, one sees it deleted.
    pg::Result r = pool_.Run("DELETE FROM account_codes WHERE hash = $1", {hash});
    // The affected count decides who used the code: the process that deleted the row gets true,
    // while a later or losing one deletes 0 rows and gets false.
    return r.ok() && r.Affected() == 1;
}

bool PgAccountStore::PutSession(const SessionRow& row) {
    return pool_
        .Run(
            "INSERT INTO account_sessions (hash, account, expires_ms) VALUES ($1, $2, $3) "
            "ON CONFLICT (hash) DO UPDATE SET account = excluded.account, "
            "expires_ms = excluded.expires_ms",
            {row.hash, row.account, row.expires_ms})
        .ok();
}

// As with codes, a session past its expiry is still returned until Expire removes it.
std::optional<SessionRow> PgAccountStore::FindSession(const std::string& hash) {
    pg::Result r =
        pool_.Run("SELECT account, expires_ms FROM account_sessions WHERE hash = $1", {hash});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return SessionRow{hash, r.Int(0, 0), r.Int(0, 1)};
}

// Success means the statement ran, so deleting a session that is already gone also returns true.
bool PgAccountStore::DeleteSession(const std::string& hash) {
    return pool_.Run("DELETE FROM account_sessions WHERE hash = $1", {hash}).ok();
}

bool PgAccountStore::DeleteSessions(int64_t account, const std::string& keep) {
    return pool_
        .Run("DELETE FROM account_sessions WHERE account = $1 AND hash <> $2", {account, keep})
        .ok();
}

// Three outcomes keep a database failure distinct from an address that is not banned: kOk means a
// ban was found, kNotFound that there is none.
StoreStatus PgAccountStore::FindBan(const std::string& address) {
    pg::Result r = pool_.Run("SELECT 1 FROM banned_addresses WHERE address = $1", {address});
    if (!r.ok()) return StoreStatus::kError;
    return r.rows() > 0 ? StoreStatus::kOk : StoreStatus::kNotFound;
}

// Banning an address again succeeds and leaves the first since_ms in place.
bool PgAccountStore::Ban(const std::string& address, int64_t now_ms) {
    return pool_
        .Run(
            "INSERT INTO banned_addresses (address, since_ms) VALUES ($1, $2) "
            "ON CONFLICT (address) DO NOTHING",
            {address, now_ms})
        .ok();
}

// The bound is inclusive: at 1000, a row expiring at 1000 goes and one expiring at 1001 stays. The
// two deletes are independent and report nothing; rows left by a failure still match on the next
// call.
void PgAccountStore::Expire(int64_t now_ms) {
    pool_.Run("DELETE FROM account_codes WHERE expires_ms <= $1", {now_ms});
    pool_.Run("DELETE FROM account_sessions WHERE expires_ms <= $1", {now_ms});
}

bool PgAccountStore::RecordAttempt(const std::string& key, int64_t at_ms) {
    return pool_.Run("INSERT INTO account_attempts (subject, at_ms) VALUES ($1, $2)", {key, at_ms})
        .ok();
}

// Nullopt means the count could not be had, which differs from a count of 0. The lower bound is
// exclusive, so an attempt made exactly at after_ms is not counted.
std::optional<int64_t> PgAccountStore::CountAttempts(const std::string& key, int64_t after_ms) {
    pg::Result r = pool_.Run(
        "SELECT COUNT(*) FROM account_attempts WHERE subject = $1 AND at_ms > $2", {key, after_ms});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return r.Int(0, 0);
}

bool PgAccountStore::RemoveAttempt(const std::string& key, int64_t at_ms) {
    // The rows have no id of their own. SKIP LOCKED: of two processes
    // removing tries of one key and time at once, the second takes another
    // row instead of waiting for the first's and then finding it gone.
    return pool_
        .Run(
            "DELETE FROM account_attempts WHERE ctid = (SELECT ctid FROM account_attempts "
            "WHERE subject = $1 AND at_ms = $2 LIMIT 1 FOR UPDATE SKIP LOCKED)",
            {key, at_ms})
        .ok();
}

bool PgAccountStore::ClearAttempts(const std::string& key) {
    return pool_.Run("DELETE FROM account_attempts WHERE subject = $1", {key}).ok();
}

// Deletes up to and including before_ms, the complement of the range CountAttempts counts, so
// forgetting up to a moment leaves counts after that same moment unchanged.
void PgAccountStore::ForgetAttempts(int64_t before_ms) {
    pool_.Run("DELETE FROM account_attempts WHERE at_ms <= $1", {before_ms});
}

// Adds the games and trims the account to its newest `keep` in one transaction, so other
// connections never see the list over-full in between. An incoming game older than those kept may
// be inserted and trimmed at once. An empty list inserts nothing but still trims.
StoreStatus PgAccountStore::PutGames(int64_t account, const std::vector<common::HistoryLine>& games,
                                     int64_t keep) {
    const auto number = [](auto field) {
        // Wraps a getter of a number into one that gives decimal text, which is what ArrayOf
        // appends. The getter is captured by value because the returned lambda outlives this call.
        return [field](const common::HistoryLine& g) { return std::to_string(field(g)); };
    };
    // The order follows $1 to $10 of kPutGames. Every array is built from the same games, so all
    // have equal length and unnest lines up element i of each into one row. Built outside the
    // transaction, they are reused unchanged if the body runs again.
    const std::vector<pg::Param> rows{
        account,
        ArrayOf(games, [](const common::HistoryLine& g) { return g.id; }),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.finishedAt; })),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.timeMs; })),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.completion; })),
        ArrayOf(games, [](const common::HistoryLine& g) { return g.won ? "t" : "f"; }),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.hints; })),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.undos; })),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.kind; })),
        ArrayOf(games, number([](const common::HistoryLine& g) { return g.verified; })),
    };
    StoreStatus status = StoreStatus::kError;
    const pg::TxOutcome outcome = pool_.Transaction([&](pg::Connection& conn) {
        // FOR SHARE: an account being deleted meanwhile waits for these rows
        // and then takes them with it.
        pg::Result found = conn.Run("SELECT 1 FROM accounts WHERE id = $1 FOR SHARE", {account});
        if (!found.ok()) return pg::TxOutcome::kFailed;
        // A missing account is an answer, not a failure: kRollback ends the transaction without
        // another attempt and lets kNotFound through to the caller.
        if (found.rows() == 0) {
            status = StoreStatus::kNotFound;
            return pg::TxOutcome::kRollback;
        }
        // The insert must come first so the trim ranks the new games too. Returning kFailed leaves
        // it to Transaction to run the body again after a serialization failure or deadlock.
        if (!conn.Run(kPutGames, rows).ok() || !conn.Run(kTrimGames, {account, keep}).ok())
            return pg::TxOutcome::kFailed;
        status = StoreStatus::kOk;
        return pg::TxOutcome::kCommit;
    });
    // The body may have set kOk before the COMMIT itself failed, so a failed outcome overrides
    // whatever status holds.
    return outcome == pg::TxOutcome::kFailed ? StoreStatus::kError : status;
}

// Returns a page, oldest game first: from 20 with count 10 skips 20 rows and gives the next 10 at
// most. Ordering by game_id after the time fixes the order of ties, without which pages could
// repeat or miss games. A page past the end is an empty vector; nullopt means the query failed.
std::optional<std::vector<common::HistoryLine>> PgAccountStore::Games(int64_t account, int64_t from,
                                                                      int64_t count) {
    pg::Result r = pool_.Run(
        "SELECT game_id, finished_at, time_ms, completion, won, hints, undos, kind, verified "
        "FROM account_games WHERE account = $1 ORDER BY finished_at, game_id LIMIT $2 OFFSET $3",
        {account, count, from});
    if (!r.ok()) return std::nullopt;
    std::vector<common::HistoryLine> out;
    out.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        // Fields are read by their position in the SELECT list above, and the 64-bit values from
        // Int are narrowed to the field types.
        common::HistoryLine g;
        g.id = r.Text(i, 0);
        g.finishedAt = r.Int(i, 1);
        g.timeMs = int32_t(r.Int(i, 2));
        g.completion = int32_t(r.Int(i, 3));
        g.won = r.Bool(i, 4);
        g.hints = int32_t(r.Int(i, 5));
        g.undos = int32_t(r.Int(i, 6));
        g.kind = int(r.Int(i, 7));
        g.verified = int(r.Int(i, 8));
        out.push_back(std::move(g));
    }
    return out;
}

std::optional<int64_t> PgAccountStore::CountGames(int64_t account) {
    pg::Result r = pool_.Run("SELECT COUNT(*) FROM account_games WHERE account = $1", {account});
    if (!r.ok() || r.rows() == 0) return std::nullopt;
    return r.Int(0, 0);
}

}  // namespace pellumo::server
