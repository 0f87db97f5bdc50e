// SPDX-License-Identifier: Apache-2.0
#include "server/stores/sqlite/sqlite_account_store.h"

namespace pellumo::server {

using sqlite::Database;
using sqlite::Stmt;

namespace {

// The schema runs on every open, so a table added with IF NOT EXISTS needs
// no new version: files of the same version gain it and keep opening.
constexpr int kSchemaVersion = 1;

// Foreign keys remove an account's codes and sessions with it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  country TEXT NOT NULL,
  age INTEGER NOT NULL,
  sex INTEGER NOT NULL,
  activated INTEGER NOT NULL,
  platform TEXT NOT NULL,
  app TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_codes (
  hash TEXT PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  purpose INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  UNIQUE (account, purpose)
);
CREATE TABLE IF NOT EXISTS account_sessions (
  hash TEXT PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS account_sessions_by_account ON account_sessions (account);
CREATE TABLE IF NOT EXISTS banned_addresses (
  address TEXT PRIMARY KEY,
  since_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS account_attempts (
  subject TEXT NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS account_attempts_by_subject ON account_attempts (subject, at_ms);
CREATE INDEX IF NOT EXISTS account_attempts_by_time ON account_attempts (at_ms);
CREATE TABLE IF NOT EXISTS account_games (
  account INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL,
  finished_at INTEGER NOT NULL,
  time_ms INTEGER NOT NULL,
  completion INTEGER NOT NULL,
  won INTEGER NOT NULL,
  hints INTEGER NOT NULL,
  undos INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  verified INTEGER NOT NULL,
  PRIMARY KEY (account, game_id)
);
CREATE INDEX IF NOT EXISTS account_games_in_order ON account_games (account, finished_at, game_id);
)sql";

// FindWhere reads these columns by position, 0 for id up to 14 for created_ms, so this list, the
// one in kByEmail and the reads there must change together.
constexpr const char* kById =
    "SELECT id, email, email_key, username, username_key, password_hash, first_name, last_name, "
    "country, age, sex, activated, platform, app, created_ms FROM accounts WHERE id = ?1";
constexpr const char* kByEmail =
    "SELECT id, email, email_key, username, username_key, password_hash, first_name, last_name, "
    "country, age, sex, activated, platform, app, created_ms FROM accounts WHERE email_key = ?1";
// The id is left out, so SQLite assigns it. The numbered parameters follow the order of the Bind
// calls in Insert.
constexpr const char* kInsert =
    "INSERT INTO accounts (email, email_key, username, username_key, password_hash, first_name, "
    "last_name, country, age, sex, activated, platform, app, created_ms) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
// The username, its key, platform, app and created_ms are not in the SET list, so a changed value
// for them in the row passed to Update is not saved.
constexpr const char* kUpdate =
    "UPDATE accounts SET email = ?2, email_key = ?3, password_hash = ?4, first_name = ?5, "
    "last_name = ?6, country = ?7, age = ?8, sex = ?9, activated = ?10 WHERE id = ?1";

}  // namespace

std::unique_ptr<SqliteAccountStore> SqliteAccountStore::Open(const std::string& path, bool wal,
                                                             std::string* error) {
    // Addresses and password hashes: the server user's alone.
    auto db = Database::OpenPrivate(path, wal, kSchema, kSchemaVersion, "account", error);
    if (!db) return nullptr;
    return std::unique_ptr<SqliteAccountStore>(new SqliteAccountStore(std::move(db)));
}

// Turns the result of an INSERT or UPDATE on accounts into a status. Call it with mutex_ held and
// straight after the step, because the connection's error message describes only its latest call.
// It depends on the extended result codes that Database::Open turns on; without them a duplicate
// would arrive as plain SQLITE_CONSTRAINT and end as kError.
StoreStatus SqliteAccountStore::WriteOutcome(int rc) {
    if (rc == SQLITE_DONE) return StoreStatus::kOk;
    if (rc == SQLITE_CONSTRAINT_UNIQUE) {
        // Which of the two unique columns refused it.
        const std::string message = db_->LastError();
        // SQLite names the column in its message, as in "UNIQUE constraint failed:
        // accounts.username_key". Renaming either column in the schema means changing these
        // searches too.
        if (message.find("username_key") != std::string::npos) return StoreStatus::kNameTaken;
        if (message.find("email_key") != std::string::npos) return StoreStatus::kEmailTaken;
    }
    return StoreStatus::kError;
}

// Ignores the id passed in and fills row.id only on success; after a refusal the row is as the
// caller left it.
StoreStatus SqliteAccountStore::Insert(AccountRow& row) {
    std::lock_guard lock(mutex_);
    Stmt insert = db_->Prepare(kInsert);
    insert.Bind(1, row.email)
        .Bind(2, row.email_key)
        .Bind(3, row.username)
        .Bind(4, row.username_key)
        .Bind(5, row.password_hash)
        .Bind(6, row.first_name)
        .Bind(7, row.last_name)
        .Bind(8, row.country)
        .Bind(9, row.age)
        .Bind(10, row.sex)
        .Bind(11, int64_t(row.activated))
        .Bind(12, row.platform)
        .Bind(13, row.app)
        .Bind(14, row.created_ms);
    const StoreStatus outcome = WriteOutcome(insert.Step());
    // The last rowid belongs to the connection, so it has to be read before the lock is released,
    // or another thread's insert could replace it.
    if (outcome == StoreStatus::kOk) row.id = sqlite3_last_insert_rowid(db_->handle());
    return outcome;
}

// Shared by FindById and FindByEmail. A non-null `text` is bound to ?1 and `id` is ignored;
// otherwise `id` is bound. It takes mutex_ itself, so a caller must not hold it.
std::optional<AccountRow> SqliteAccountStore::FindWhere(const char* sql, const std::string* text,
                                                        int64_t id) {
    std::lock_guard lock(mutex_);
    Stmt select = db_->Prepare(sql);
    if (text)
        select.Bind(1, *text);
    else
        select.Bind(1, id);
    // A missing account and a failed query both end here, so the caller cannot tell them apart.
    if (select.Step() != SQLITE_ROW) return std::nullopt;
    AccountRow row;
    row.id = select.Int(0);
    row.email = select.Text(1);
    row.email_key = select.Text(2);
    row.username = select.Text(3);
    row.username_key = select.Text(4);
    row.password_hash = select.Text(5);
    row.first_name = select.Text(6);
    row.last_name = select.Text(7);
    row.country = select.Text(8);
    row.age = select.Int(9);
    row.sex = select.Int(10);
    row.activated = select.Int(11) != 0;
    row.platform = select.Text(12);
    row.app = select.Text(13);
    row.created_ms = select.Int(14);
    return row;
}

std::optional<AccountRow> SqliteAccountStore::FindById(int64_t id) {
    return FindWhere(kById, nullptr, id);
}

std::optional<AccountRow> SqliteAccountStore::FindByEmail(const std::string& email_key) {
    return FindWhere(kByEmail, &email_key, 0);
}

// Finds the row by id and overwrites the columns named in kUpdate. A new email that belongs to
// another account comes back as kEmailTaken, with nothing changed.
StoreStatus SqliteAccountStore::Update(const AccountRow& row) {
    std::lock_guard lock(mutex_);
    Stmt update = db_->Prepare(kUpdate);
    update.Bind(1, row.id)
        .Bind(2, row.email)
        .Bind(3, row.email_key)
        .Bind(4, row.password_hash)
        .Bind(5, row.first_name)
        .Bind(6, row.last_name)
        .Bind(7, row.country)
        .Bind(8, row.age)
        .Bind(9, row.sex)
        .Bind(10, int64_t(row.activated));
    const StoreStatus outcome = WriteOutcome(update.Step());
    // An UPDATE that matches no row still ends with SQLITE_DONE, so only the change count shows
    // that the id is unknown. The count is looked at after success alone, since a failed statement
    // does not set it.
    if (outcome == StoreStatus::kOk && db_->Changes() != 1) return StoreStatus::kNotFound;
    return outcome;
}

// True only when the account existed. Rows removed by the foreign key cascade are not in the
// change count, so an account with three sessions still gives 1.
bool SqliteAccountStore::Delete(int64_t id) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare("DELETE FROM accounts WHERE id = ?1");
    return remove.Bind(1, id).Step() == SQLITE_DONE && db_->Changes() == 1;
}

// Keeps at most one code for each account and purpose: a second code overwrites the hash and
// expiry of the first, which can then no longer be found. The conflict clause covers that pair
// only, so a hash already held by a different pair makes the call return false.
bool SqliteAccountStore::PutCode(const CodeRow& row) {
    std::lock_guard lock(mutex_);
    Stmt put = db_->Prepare(
        "INSERT INTO account_codes (hash, account, purpose, expires_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (account, purpose) DO UPDATE SET hash = excluded.hash, "
        "expires_ms = excluded.expires_ms");
    return put.Bind(1, row.hash)
               .Bind(2, row.account)
               .Bind(3, int64_t(row.purpose))
               .Bind(4, row.expires_ms)
               .Step() == SQLITE_DONE;
}

// Does not look at the clock; a code past its time is still returned until Expire removes it, with
// expires_ms for the caller to compare.
std::optional<CodeRow> SqliteAccountStore::FindCode(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Stmt select =
        db_->Prepare("SELECT account, purpose, expires_ms FROM account_codes WHERE hash = ?1");
    if (select.Bind(1, hash).Step() != SQLITE_ROW) return std::nullopt;
    return CodeRow{hash, select.Int(0), CodePurpose(select.Int(1)), select.Int(2)};
}

// Deleting and checking the count in one step makes a code single-use: if two requests bring the
// same hash, one sees a change count of 1 and gets true, the other sees 0 and gets false.
bool SqliteAccountStore::TakeCode(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare("DELETE FROM account_codes WHERE hash = ?1");
    return remove.Bind(1, hash).Step() == SQLITE_DONE && db_->Changes() == 1;
}

// An account may have many sessions, as only the hash is unique. Storing a hash again replaces its
// account and expiry.
bool SqliteAccountStore::PutSession(const SessionRow& row) {
    std::lock_guard lock(mutex_);
    Stmt put = db_->Prepare(
        "INSERT OR REPLACE INTO account_sessions (hash, account, expires_ms) VALUES (?1, ?2, ?3)");
    return put.Bind(1, row.hash).Bind(2, row.account).Bind(3, row.expires_ms).Step() == SQLITE_DONE;
}

// As with FindCode, expiry is returned and not checked; a failed query looks like an unknown
// session.
std::optional<SessionRow> SqliteAccountStore::FindSession(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Stmt select = db_->Prepare("SELECT account, expires_ms FROM account_sessions WHERE hash = ?1");
    if (select.Bind(1, hash).Step() != SQLITE_ROW) return std::nullopt;
    return SessionRow{hash, select.Int(0), select.Int(1)};
}

// Unlike TakeCode, this is true even if no such session existed; false means the statement failed.
bool SqliteAccountStore::DeleteSession(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare("DELETE FROM account_sessions WHERE hash = ?1");
    return remove.Bind(1, hash).Step() == SQLITE_DONE;
}

// Ends the account's sessions except the one whose hash is `keep`. If `keep` matches none of them,
// all of them go.
bool SqliteAccountStore::DeleteSessions(int64_t account, const std::string& keep) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare("DELETE FROM account_sessions WHERE account = ?1 AND hash <> ?2");
    return remove.Bind(1, account).Bind(2, keep).Step() == SQLITE_DONE;
}

// kOk means the address is banned and kNotFound that it is not. Errors have their own status, so a
// failed query is not mistaken for either answer.
StoreStatus SqliteAccountStore::FindBan(const std::string& address) {
    std::lock_guard lock(mutex_);
    Stmt select = db_->Prepare("SELECT 1 FROM banned_addresses WHERE address = ?1");
    const int rc = select.Bind(1, address).Step();
    if (rc == SQLITE_ROW) return StoreStatus::kOk;
    if (rc == SQLITE_DONE) return StoreStatus::kNotFound;
    return StoreStatus::kError;
}

// Banning an address again succeeds but keeps the first since_ms.
bool SqliteAccountStore::Ban(const std::string& address, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    Stmt insert = db_->Prepare(
        "INSERT INTO banned_addresses (address, since_ms) VALUES (?1, ?2) "
        "ON CONFLICT (address) DO NOTHING");
    return insert.Bind(1, address).Bind(2, now_ms).Step() == SQLITE_DONE;
}

// A row whose expires_ms equals now_ms counts as expired: at 1000, rows with 1000 go and rows with
// 1001 stay. The results are not reported, and rows left by a failed delete match again on a later
// call.
void SqliteAccountStore::Expire(int64_t now_ms) {
    std::lock_guard lock(mutex_);
    db_->Prepare("DELETE FROM account_codes WHERE expires_ms <= ?1").Bind(1, now_ms).Step();
    db_->Prepare("DELETE FROM account_sessions WHERE expires_ms <= ?1").Bind(1, now_ms).Step();
}

// The table has no unique key, so two attempts with the same subject and millisecond are stored
// and counted as two.
bool SqliteAccountStore::RecordAttempt(const std::string& key, int64_t at_ms) {
    std::lock_guard lock(mutex_);
    Stmt insert = db_->Prepare("INSERT INTO account_attempts (subject, at_ms) VALUES (?1, ?2)");
    return insert.Bind(1, key).Bind(2, at_ms).Step() == SQLITE_DONE;
}

// Counts strictly after the cut-off: with attempts at 100, 200 and 300 and after_ms 200, the
// result is 1. Null means the query failed, which is different from a count of 0.
std::optional<int64_t> SqliteAccountStore::CountAttempts(const std::string& key, int64_t after_ms) {
    std::lock_guard lock(mutex_);
    Stmt count =
        db_->Prepare("SELECT COUNT(*) FROM account_attempts WHERE subject = ?1 AND at_ms > ?2");
    if (count.Bind(1, key).Bind(2, after_ms).Step() != SQLITE_ROW) return std::nullopt;
    return count.Int(0);
}

// Identical attempts can exist, so the subquery picks a single rowid and takes back just one of
// them. True also when there was none to remove.
bool SqliteAccountStore::RemoveAttempt(const std::string& key, int64_t at_ms) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare(
        "DELETE FROM account_attempts WHERE rowid = (SELECT rowid FROM account_attempts "
        "WHERE subject = ?1 AND at_ms = ?2 LIMIT 1)");
    return remove.Bind(1, key).Bind(2, at_ms).Step() == SQLITE_DONE;
}

bool SqliteAccountStore::ClearAttempts(const std::string& key) {
    std::lock_guard lock(mutex_);
    Stmt remove = db_->Prepare("DELETE FROM account_attempts WHERE subject = ?1");
    return remove.Bind(1, key).Step() == SQLITE_DONE;
}

// Removes attempts at or before before_ms, the exact complement of what CountAttempts counts.
// Forgetting up to 200 therefore leaves any count with after_ms of 200 or later unchanged.
void SqliteAccountStore::ForgetAttempts(int64_t before_ms) {
    std::lock_guard lock(mutex_);
    db_->Prepare("DELETE FROM account_attempts WHERE at_ms <= ?1").Bind(1, before_ms).Step();
}

}  // namespace pellumo::server

namespace pellumo::server {

// Adds games to an account's history and trims it to the newest `keep`, all in one transaction, so
// a failure on the way leaves the history as it was. A game_id the account already has is skipped
// and its stored row stays, which makes sending the same batch twice harmless.
StoreStatus SqliteAccountStore::PutGames(int64_t account,
                                         const std::vector<common::HistoryLine>& games,
                                         int64_t keep) {
    std::lock_guard lock(mutex_);
    {
        // Looked up first to give an unknown account its own status; OR IGNORE does not cover
        // foreign keys, so the insert would only fail with kError. The inner scope resets this
        // read before the transaction begins.
        Stmt find = db_->Prepare("SELECT 1 FROM accounts WHERE id = ?1");
        const int rc = find.Bind(1, account).Step();
        if (rc == SQLITE_DONE) return StoreStatus::kNotFound;
        if (rc != SQLITE_ROW) return StoreStatus::kError;
    }
    // IMMEDIATE takes the write lock now, so any wait for another writer happens before the first
    // insert.
    if (!db_->Exec("BEGIN IMMEDIATE")) return StoreStatus::kError;
    for (const common::HistoryLine& g : games) {
        // Each pass borrows the same cached statement; the Stmt from the pass before has already
        // reset it and cleared its values.
        Stmt put = db_->Prepare(
            "INSERT OR IGNORE INTO account_games (account, game_id, finished_at, time_ms, "
            "completion, won, hints, undos, kind, verified) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        put.Bind(1, account)
            .Bind(2, g.id)
            .Bind(3, g.finishedAt)
            .Bind(4, int64_t(g.timeMs))
            .Bind(5, int64_t(g.completion))
            .Bind(6, int64_t(g.won))
            .Bind(7, int64_t(g.hints))
            .Bind(8, int64_t(g.undos))
            .Bind(9, int64_t(g.kind))
            .Bind(10, int64_t(g.verified));
        if (put.Step() != SQLITE_DONE) {
            db_->Exec("ROLLBACK");
            return StoreStatus::kError;
        }
    }
    {
        // Runs after the inserts, so a new game older than the kept ones is dropped again at once.
        // With keep 2 and finish times 10, 20 and 30, the game at 10 goes; equal times are settled
        // by the larger game_id. A keep of 0 empties the history, while a negative one removes
        // nothing, as SQLite reads it as no limit.
        Stmt trim = db_->Prepare(
            "DELETE FROM account_games WHERE account = ?1 AND game_id NOT IN (SELECT game_id "
            "FROM account_games WHERE account = ?1 ORDER BY finished_at DESC, game_id DESC "
            "LIMIT ?2)");
        if (trim.Bind(1, account).Bind(2, keep).Step() != SQLITE_DONE) {
            db_->Exec("ROLLBACK");
            return StoreStatus::kError;
        }
    }
    if (!db_->Exec("COMMIT")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection
        // would then be refused.
        db_->Exec("ROLLBACK");
        return StoreStatus::kError;
    }
    return StoreStatus::kOk;
}

// Returns a page of the history, oldest first: with five games, from 2 and count 2 give the third
// and fourth. A page past the end is an empty vector, not null. The game_id breaks ties in time,
// so pages neither repeat nor skip a game while the history is unchanged.
std::optional<std::vector<common::HistoryLine>> SqliteAccountStore::Games(int64_t account,
                                                                          int64_t from,
                                                                          int64_t count) {
    std::lock_guard lock(mutex_);
    Stmt read = db_->Prepare(
        "SELECT game_id, finished_at, time_ms, completion, won, hints, undos, kind, verified "
        "FROM account_games WHERE account = ?1 ORDER BY finished_at, game_id LIMIT ?2 OFFSET ?3");
    read.Bind(1, account).Bind(2, count).Bind(3, from);
    std::vector<common::HistoryLine> out;
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW) {
        common::HistoryLine g;
        g.id = read.Text(0);
        g.finishedAt = read.Int(1);
        g.timeMs = int32_t(read.Int(2));
        g.completion = int32_t(read.Int(3));
        g.won = read.Int(4) != 0;
        g.hints = int32_t(read.Int(5));
        g.undos = int32_t(read.Int(6));
        g.kind = int(read.Int(7));
        g.verified = int(read.Int(8));
        out.push_back(std::move(g));
    }
    // The loop also stops on an error, and the rows read so far are then dropped rather than
    // passed off as a full page.
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

// An unknown account gives 0, the same as one without games; null means the query failed.
std::optional<int64_t> SqliteAccountStore::CountGames(int64_t account) {
    std::lock_guard lock(mutex_);
    Stmt count = db_->Prepare("SELECT COUNT(*) FROM account_games WHERE account = ?1");
    if (count.Bind(1, account).Step() != SQLITE_ROW) return std::nullopt;
    return count.Int(0);
}

}  // namespace pellumo::server
