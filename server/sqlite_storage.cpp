/*
 * Keeps leaderboards, deals and guest names in one SQLite file and answers rank queries from
 * memory copies of the standings. Concurrent writers gather in RunWrite into a group, whose first
 * thread runs all its jobs as one transaction; Apply changes the memory copies only after the
 * commit. Queries borrow connections from a pool, and a period's copy is loaded on first use under
 * commit_mutex_, which the writer also holds from BEGIN to Apply, so file and copies cannot drift
 * apart. Init has to succeed before other calls, and in WAL mode a thread of its own does the
 * checkpoints.
 */
#include "server/sqlite_storage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace pellumo::server {

using sqlite::Database;
using sqlite::Stmt;

namespace {

// 2: standings keyed by player before period. A file of schema 1 would be
// read wrongly by the statements below, so it is refused, not opened.
constexpr int kSchemaVersion = 2;

// Standings hold one entry per player, board and period; `bucket` is the start
// of the period (0 for all time). WITHOUT ROWID keeps the entry inside its
// primary-key b-tree, so a lookup is one descent. The key puts a player's
// entries of all periods side by side: an improving submission then rewrites
// one page, not one per period, and the write-ahead log grows by that much
// less. Loading and pruning a period go through standings_by_period, which
// a changed score leaves alone because it holds no score.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS boards (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  lower_is_better INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS standings (
  board INTEGER NOT NULL,
  period INTEGER NOT NULL,
  bucket INTEGER NOT NULL,
  player INTEGER NOT NULL,
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  achieved_ms INTEGER NOT NULL,
  PRIMARY KEY (board, player, period, bucket)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS standings_by_period ON standings (board, period, bucket);
CREATE TABLE IF NOT EXISTS results (
  id INTEGER PRIMARY KEY,
  board INTEGER NOT NULL,
  player INTEGER NOT NULL,
  score INTEGER NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS deals (
  id INTEGER PRIMARY KEY,
  board INTEGER NOT NULL,
  layout BLOB NOT NULL,
  plays INTEGER NOT NULL,
  total_ms INTEGER NOT NULL,
  best_ms INTEGER NOT NULL,
  best_player INTEGER NOT NULL,
  first_player INTEGER NOT NULL,
  first_ms INTEGER NOT NULL,
  last_ms INTEGER NOT NULL,
  UNIQUE (board, layout)
);
CREATE TABLE IF NOT EXISTS deal_plays (
  deal INTEGER NOT NULL,
  player INTEGER NOT NULL,
  score INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY (deal, player, score)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS guest_names (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  platform TEXT NOT NULL,
  app TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
)sql";

constexpr const char* kSelectBoard = "SELECT id FROM boards WHERE name = ?1";
constexpr const char* kInsertBoard = "INSERT INTO boards (name, lower_is_better) VALUES (?1, ?2)";
constexpr const char* kSelectPlayer = "SELECT id FROM players WHERE name = ?1";
constexpr const char* kInsertPlayer = "INSERT INTO players (name, created_ms) VALUES (?1, ?2)";
// Overwrites whatever is stored, better or not; SubmitScore decides beforehand whether the entry
// moves.
constexpr const char* kUpsertStanding =
    "INSERT INTO standings (board, period, bucket, player, score, seq, achieved_ms) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT (board, player, period, bucket) DO UPDATE SET "
    "score = excluded.score, seq = excluded.seq, achieved_ms = excluded.achieved_ms";
constexpr const char* kInsertResult =
    "INSERT INTO results (board, player, score, at_ms) VALUES (?1, ?2, ?3, ?4)";
// The order of arrival lives in the standings rows themselves: the next value
// only has to exceed every one still stored, so it is not written per commit,
// which spares each improving submission a page. A pruned row's value may be
// handed out again; nothing stored is left for it to tie with. Earlier
// builds kept the counter in meta; it stays a floor for files they wrote.
constexpr const char* kLoadSeq =
    "SELECT MAX(COALESCE((SELECT value FROM meta WHERE key = 'next_seq'), 1), "
    "COALESCE((SELECT MAX(seq) FROM standings), 0) + 1)";
// The rows come in no promised order; LoadIndexLocked sorts the keys itself.
constexpr const char* kLoadIndex =
    "SELECT score, seq, player, achieved_ms FROM standings "
    "WHERE board = ?1 AND period = ?2 AND bucket = ?3";
constexpr const char* kLoadPlayers = "SELECT id, name FROM players";
constexpr const char* kCountResults = "SELECT COUNT(*) FROM results WHERE board = ?1";
// The comparison is strict, so a period that starts exactly at the cut is kept.
constexpr const char* kPruneBefore =
    "DELETE FROM standings WHERE board = ?1 AND period = ?2 AND bucket < ?3";
// A new deal starts with no plays, and best_ms 0 means no best time yet. The play that brought it
// is added by kCountDealPlay, like later ones. For a known deal nothing happens, so first_player
// and first_ms stay with whoever came first.
constexpr const char* kInsertDeal =
    "INSERT INTO deals (board, layout, plays, total_ms, best_ms, best_player, first_player, "
    "first_ms, last_ms) VALUES (?1, ?2, 0, 0, 0, 0, ?3, ?4, ?4) "
    "ON CONFLICT (board, layout) DO NOTHING";
constexpr const char* kSelectDealId = "SELECT id FROM deals WHERE board = ?1 AND layout = ?2";
constexpr const char* kInsertDealPlay =
    "INSERT INTO deal_plays (deal, player, score, at_ms) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (deal, player, score) DO NOTHING";
// SQLite evaluates the right-hand sides against the old row, so both CASE tests see the same
// best_ms. With 2 plays, total 100000 and best 40000, a play of 35000 gives 3 plays, total 135000
// and best 35000 with its player. An equal time leaves the earlier holder in place.
constexpr const char* kCountDealPlay =
    "UPDATE deals SET plays = plays + 1, total_ms = total_ms + ?2, "
    "best_player = CASE WHEN best_ms = 0 OR ?2 < best_ms THEN ?3 ELSE best_player END, "
    "best_ms = CASE WHEN best_ms = 0 OR ?2 < best_ms THEN ?2 ELSE best_ms END, "
    "last_ms = MAX(last_ms, ?4) WHERE id = ?1";
constexpr const char* kMaxDealId = "SELECT MAX(id) FROM deals";
// Takes the first deal of the board at or after an id. The left joins keep a deal whose player has
// no row, with an empty name.
constexpr const char* kDealFrom =
    "SELECT d.id, d.layout, d.plays, d.total_ms, d.best_ms, "
    "COALESCE(b.name, ''), COALESCE(f.name, ''), d.first_ms, d.last_ms FROM deals d "
    "LEFT JOIN players b ON b.id = d.best_player LEFT JOIN players f ON f.id = d.first_player "
    "WHERE d.board = ?1 AND d.id >= ?2 ORDER BY d.id LIMIT 1";
constexpr const char* kCountDeals = "SELECT COUNT(*) FROM deals WHERE board = ?1";
constexpr const char* kInsertGuest =
    "INSERT INTO guest_names (name, platform, app, created_ms) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (name) DO NOTHING";

// A tie is not better, so repeating a score leaves the old entry, its seq and its time alone.
bool Better(bool lower_is_better, int64_t a, int64_t b) {
    return lower_is_better ? a < b : a > b;
}

// Smaller keys rank first, so a score where higher wins is negated: 900 and 700 become -900 and
// -700, and 900 comes first. Page undoes this when it fills a row, so the two must change
// together.
RankKey KeyOf(bool lower_is_better, int64_t score, int64_t seq, int64_t player) {
    return RankKey{lower_is_better ? score : -score, seq, player};
}

// Sets up one connection. The journal mode is kept in the file, so the writer alone sets it; the
// other settings belong to a connection and are made on each.
bool ApplyPragmas(Database& db, const SqliteOptions& options, bool writer, std::string* error) {
    if (writer && options.wal) {
        Stmt mode = db.Prepare("PRAGMA journal_mode = WAL");
        if (mode.Step() != SQLITE_ROW || mode.Text(0) != "wal") {
            if (error) *error = "the database cannot use write-ahead logging: " + db.LastError();
            return false;
        }
    }
    // In WAL mode NORMAL loses at most the last commits on a power failure,
    // never on a crash of the process, and saves an fsync per commit.
    const bool ok =
        db.Exec(options.wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL") &&
        db.Exec("PRAGMA mmap_size = 1073741824") && db.Exec("PRAGMA temp_store = MEMORY") &&
        // Checkpoints run on their own thread (CheckpointLoop).
        (!writer || !options.wal || db.Exec("PRAGMA wal_autocheckpoint = 0")) &&
        (writer || db.Exec("PRAGMA query_only = 1"));
    if (!ok && error) *error = db.LastError();
    return ok;
}

}  // namespace

// A reader connection on loan from the pool, handed back by the destructor. It holds null when no
// connection could be opened, so callers test get() first. Declare it before the statements made
// from it: locals are destroyed in reverse order, and the connection must not return to the pool
// while they are in use.
class SqliteStorage::Lease {
  public:
    Lease(SqliteStorage* owner, std::unique_ptr<Database> db) : owner_(owner), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    ~Lease() {
        // Null after a move as well, so a connection is returned once, by the last holder.
        if (db_) {
            // A connection goes back only outside any transaction.
            if (!sqlite3_get_autocommit(db_->handle())) db_->Exec("ROLLBACK");
            std::lock_guard lock(owner_->readers_mutex_);
            owner_->readers_.push_back(std::move(db_));
        }
    }
    Database* get() const { return db_.get(); }

  private:
    SqliteStorage* owner_;
    std::unique_ptr<Database> db_;
};

// A write job's view: its own changes first, then those of the jobs before it
// in the same transaction, then the committed memory copies.
class SqliteStorage::WriteContext {
  public:
    // The batch maps are held by reference and belong to RunBatch, which adds a job's results to
    // them only after that job has succeeded.
    WriteContext(SqliteStorage& storage, Database& db,
                 const std::map<std::pair<IndexId, int64_t>, Entry>& batch_entries,
                 const std::unordered_map<std::string, int64_t>& batch_players)
        : storage_(storage),
          db_(db),
          batch_entries_(batch_entries),
          batch_players_(batch_players) {}

    Database& db() { return db_; }
    SqliteStorage& storage() { return storage_; }
    Changes& changes() { return changes_; }
    std::map<std::pair<IndexId, int64_t>, Entry>& entries() { return entries_; }
    std::unordered_map<std::string, int64_t>& players() { return players_; }

    // Players created earlier in the same transaction are not in the committed map yet, hence the
    // two lookups before it.
    std::optional<int64_t> FindPlayer(const std::string& name) {
        if (auto it = players_.find(name); it != players_.end()) return it->second;
        if (auto it = batch_players_.find(name); it != batch_players_.end()) return it->second;
        return storage_.CommittedPlayer(name);
    }

    // Finds the player or inserts one. A new id goes into players_ for later lookups and into
    // changes_ for Apply; if the job is rolled back, both vanish with the context.
    std::optional<int64_t> PlayerId(const std::string& name, int64_t now_ms) {
        if (auto id = FindPlayer(name)) return id;
        Stmt insert = db_.Prepare(kInsertPlayer);
        if (insert.Bind(1, name).Bind(2, now_ms).Step() != SQLITE_DONE) return std::nullopt;
        // Reliable because the writer connection is used under commit_mutex_: no other insert can
        // come between.
        const int64_t id = sqlite3_last_insert_rowid(db_.handle());
        players_[name] = id;
        changes_.new_players.emplace_back(name, id);
        return id;
    }

    // Looks in the committed map, then in the file, then inserts. The select runs on the writer
    // connection, which sees its own uncommitted rows, so boards need no batch map as players do.
    // The direction is stored only when the board is created.
    std::optional<int64_t> BoardId(const BoardSpec& board) {
        {
            std::lock_guard lock(storage_.boards_mutex_);
            auto it = storage_.board_ids_.find(board.name);
            if (it != storage_.board_ids_.end()) return it->second;
        }
        {
            Stmt select = db_.Prepare(kSelectBoard);
            const int rc = select.Bind(1, board.name).Step();
            if (rc == SQLITE_ROW) {
                // Committed before, or made by an earlier job of this batch.
                changes_.new_boards.emplace_back(board.name, select.Int(0));
                return select.Int(0);
            }
            // SQLITE_DONE means there is no such board; anything else is a failure and must not
            // lead to an insert.
            if (rc != SQLITE_DONE) return std::nullopt;
        }
        Stmt insert = db_.Prepare(kInsertBoard);
        if (insert.Bind(1, board.name).Bind(2, int64_t(board.lower_is_better)).Step() !=
            SQLITE_DONE) {
            return std::nullopt;
        }
        const int64_t id = sqlite3_last_insert_rowid(db_.handle());
        changes_.new_boards.emplace_back(board.name, id);
        return id;
    }

    // False when the index cannot be read from the file.
    bool FindEntry(const IndexId& id, int64_t player, bool lower, std::optional<Entry>* out) {
        const auto key = std::make_pair(id, player);
        if (auto it = entries_.find(key); it != entries_.end()) {
            *out = it->second;
            return true;
        }
        if (auto it = batch_entries_.find(key); it != batch_entries_.end()) {
            *out = it->second;
            return true;
        }
        // GetIndex would be wrong here, because it takes commit_mutex_, which RunBatch already
        // holds. The copy shows the state before this transaction; what the transaction changed
        // was found in the two maps above.
        auto index = storage_.LoadIndexLocked(id, lower);
        if (!index) return false;
        // Only the leader changes the copies, so reading without the lock is safe.
        const Entry* entry = index->entries.Find(player);
        *out = entry ? std::optional<Entry>(*entry) : std::nullopt;
        return true;
    }

    // `before` must be the entry FindEntry returned, as Apply rebuilds the old key from it to
    // remove it from the index.
    void SetEntry(const IndexId& id, int64_t player, const std::optional<Entry>& before,
                  const Entry& after) {
        entries_[std::make_pair(id, player)] = after;
        changes_.ops.push_back(IndexOp{id, player, before, after});
    }

  private:
    SqliteStorage& storage_;
    Database& db_;
    const std::map<std::pair<IndexId, int64_t>, Entry>& batch_entries_;
    const std::unordered_map<std::string, int64_t>& batch_players_;
    Changes changes_;
    std::map<std::pair<IndexId, int64_t>, Entry> entries_;
    std::unordered_map<std::string, int64_t> players_;
};

// Keeps the order of the jobs, which the ops depend on. If one job moves a player from 500 to 700
// and the next from 700 to 900, the second op erases the key that the first one inserted.
void SqliteStorage::Changes::Append(Changes&& other) {
    ops.insert(ops.end(), other.ops.begin(), other.ops.end());
    new_boards.insert(new_boards.end(), other.new_boards.begin(), other.new_boards.end());
    new_players.insert(new_players.end(), other.new_players.begin(), other.new_players.end());
}

SqliteStorage::SqliteStorage(SqliteOptions options) : options_(std::move(options)) {}

// When Init fails, the destructor runs on a half-built object, so it has to cope with a
// checkpointer that was never started.
std::unique_ptr<SqliteStorage> SqliteStorage::Open(const SqliteOptions& options,
                                                   std::string* error) {
    std::unique_ptr<SqliteStorage> storage(new SqliteStorage(options));
    if (!storage->Init(error)) return nullptr;
    return storage;
}

// Checks the file before changing its tables, then loads the sequence and all players into memory.
// The checkpoint thread starts last, so no failed step leaves it running.
bool SqliteStorage::Init(std::string* error) {
    std::string why;
    writer_db_ = Database::Open(options_.path, &why);
    if (!writer_db_) {
        if (error) *error = options_.path + ": " + why;
        return false;
    }
    if (!ApplyPragmas(*writer_db_, options_, true, &why)) {
        if (error) *error = options_.path + ": " + why;
        return false;
    }
    int version = 0;
    int64_t objects = 0;
    {
        // A file that was just created reports version 0 and no objects, and passes. Version 0
        // with objects is some other program's database, and version 1 is an older schema; both
        // are refused below.
        Stmt v = writer_db_->Prepare("PRAGMA user_version");
        if (v.Step() == SQLITE_ROW) version = int(v.Int(0));
        Stmt n = writer_db_->Prepare("SELECT COUNT(*) FROM sqlite_master");
        if (n.Step() == SQLITE_ROW) objects = n.Int(0);
    }
    if (version > kSchemaVersion) {
        if (error) {
            *error = options_.path + ": written by a newer pellumo-server (schema " +
                     std::to_string(version) + ")";
        }
        return false;
    }
    // CREATE TABLE IF NOT EXISTS would keep an older table as it is, so an
    // older file would be misread rather than rejected.
    if (version != kSchemaVersion && (version != 0 || objects != 0)) {
        if (error) {
            *error =
                options_.path + (version == 0 ? std::string(": not a pellumo-server database")
                                              : ": written by an older pellumo-server (schema " +
                                                    std::to_string(version) + ", this one needs " +
                                                    std::to_string(kSchemaVersion) +
                                                    "); start with a new database file");
        }
        return false;
    }
    // The version is set in the same transaction as the tables, so a crash leaves either an empty
    // file or a complete one. On a current file the CREATE statements find everything in place.
    const std::string set_version = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!writer_db_->Exec("BEGIN IMMEDIATE") || !writer_db_->Exec(kSchema) ||
        !writer_db_->Exec(set_version.c_str()) || !writer_db_->Exec("COMMIT")) {
        // The message is read before ROLLBACK, because LastError tells of the latest call on the
        // connection.
        if (error)
            *error = options_.path + ": cannot create the tables: " + writer_db_->LastError();
        writer_db_->Exec("ROLLBACK");
        return false;
    }
    {
        Stmt seq = writer_db_->Prepare(kLoadSeq);
        if (seq.Step() != SQLITE_ROW) {
            if (error)
                *error = options_.path + ": cannot read the standings: " + writer_db_->LastError();
            return false;
        }
        // With 41 as the highest stored seq and no larger floor in meta, counting goes on at 42.
        next_seq_ = seq.Int(0);
    }
    {
        Stmt players = writer_db_->Prepare(kLoadPlayers);
        int rc;
        while ((rc = players.Step()) == SQLITE_ROW) {
            const int64_t id = players.Int(0);
            std::string name = players.Text(1);
            // Add comes before the move below, which empties `name`.
            player_ids_.Add(name, id);
            player_names_.emplace(id, std::move(name));
        }
        // A list cut short has to stop the start: a player missing from it would look new to
        // PlayerId, and the insert would break the UNIQUE rule on names.
        if (rc != SQLITE_DONE) {
            if (error)
                *error = options_.path + ": cannot read the players: " + writer_db_->LastError();
            return false;
        }
    }
    if (options_.wal) {
        // SQLite calls the hook on the committing thread after each commit in WAL mode, so it only
        // sends a signal and leaves the copying to CheckpointLoop.
        sqlite3_wal_hook(
            writer_db_->handle(),
            [](void* self, sqlite3*, const char*, int frames) {
                // About 4 MB of log: time for the checkpointer.
                if (frames >= 1000) static_cast<SqliteStorage*>(self)->checkpoint_cv_.notify_one();
                return SQLITE_OK;
            },
            this);
        checkpointer_ = std::thread([this] { CheckpointLoop(); });
    }
    return true;
}

// Shuts down in dependency order: the writers, then the checkpoint thread, then the pooled
// readers. No reader may still hold a Lease, since its destructor returns the connection to
// readers_.
SqliteStorage::~SqliteStorage() {
    {
        // Writes already queued still run; new ones are refused.
        std::unique_lock lock(queue_mutex_);
        stopping_ = true;
        // leading_ falls only when a leader finds no next group, so this waits for the whole
        // queue, not just for the running transaction.
        idle_cv_.wait(lock, [&] { return !leading_; });
    }
    {
        std::lock_guard lock(checkpoint_mutex_);
        // Set under the lock, so the loop either sees the flag before it waits or is already
        // waiting when the notification comes.
        checkpoint_stop_ = true;
    }
    checkpoint_cv_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    // The writer's connection closes last and so folds the log into the file.
    readers_.clear();
}

// Copies the log into the database file on a connection of its own, once a second or sooner when
// the WAL hook signals.
void SqliteStorage::CheckpointLoop() {
    std::string error;
    auto db = Database::Open(options_.path, &error);
    if (!db) {
        std::fprintf(stderr, "pellumo-server: no checkpoint connection: %s\n", error.c_str());
        return;
    }
    std::unique_lock lock(checkpoint_mutex_);
    while (!checkpoint_stop_) {
        // No predicate is needed: a spurious wake-up costs one extra pass, and a signal sent
        // during a checkpoint is made up for by the timeout.
        checkpoint_cv_.wait_for(lock, std::chrono::seconds(1));
        if (checkpoint_stop_) break;
        // Released during the disk work, so the destructor can set the stop flag without waiting
        // for it.
        lock.unlock();
        // PASSIVE never blocks the writer or the readers; what it cannot copy
        // now it copies next time.
        sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        lock.lock();
    }
}

// ---------------------------------------------------------------------------
// The writer

namespace {
constexpr uint32_t kWaiting = 0;
constexpr uint32_t kLead = 1;  // the previous transaction is done: lead yours
}  // namespace

// Where a group's head waits for its turn. It lives as long as the thread, not
// as long as the write, so a leader may still be waking it while the write
// has already returned; such a late wake-up only makes the next wait look
// again.
struct SqliteStorage::Waiter {
    // Reset to kWaiting by its own thread when it becomes head, and set to kLead by the leader of
    // the previous group.
    std::atomic<uint32_t> state{kWaiting};
};

// Runs `fn` in a transaction shared with other writers and returns when its outcome is known. The
// first job of a group makes its thread the head, which runs the whole group. If A is committing
// while B, C and D arrive, B becomes the head of a group of three, and one commit serves them all.
// So `fn` may run on another caller's thread, but the references it captures stay valid, because
// its own caller is blocked here.
StoreStatus SqliteStorage::RunWrite(std::function<StoreStatus(WriteContext&)> fn) {
    static thread_local Waiter waiter;
    Job job;
    job.run = std::move(fn);
    std::shared_ptr<Group> group;
    bool head = false;
    bool lead = false;
    {
        std::lock_guard lock(queue_mutex_);
        if (stopping_) return StoreStatus::kError;
        if (!forming_) forming_ = std::make_shared<Group>();
        group = forming_;
        // The group points to a job on this stack, which is why the function must not return
        // before the group is done.
        group->jobs.push_back(&job);
        if (group->jobs.size() == 1) {
            head = true;
            // Must happen before the lock is released and a leader can find the waiter. A kLead
            // left over from this thread's last write would otherwise let it start too early.
            waiter.state.store(kWaiting, std::memory_order_relaxed);
            group->head = &waiter;
        }
        // leading_ is false only while no group is forming. Whoever finds it false has therefore
        // just opened a group, so a thread that leads is always its head.
        if (!leading_) {
            leading_ = true;
            lead = true;
        }
    }
    if (head) {
        if (!lead) {
            while (waiter.state.load(std::memory_order_acquire) == kWaiting)
                waiter.state.wait(kWaiting, std::memory_order_acquire);
        }
        LeadGroup(group);
    } else {
        // The acquire load pairs with the release store in LeadGroup, which makes job.status,
        // written by the leader, visible here.
        while (group->done.load(std::memory_order_acquire) == 0)
            group->done.wait(0, std::memory_order_acquire);
    }
    return job.status;
}

// Closes the group, runs it, passes the lead on, then wakes the members. Called by the group's
// head when no other leader is active.
void SqliteStorage::LeadGroup(const std::shared_ptr<Group>& group) {
    {
        // Writes from now on form the next group.
        std::lock_guard lock(queue_mutex_);
        // After this nobody adds to group->jobs, so RunBatch can read it without the lock. Jobs
        // that joined while the head waited for its turn are included.
        forming_.reset();
    }
    RunBatch(group->jobs);
    Waiter* next = nullptr;
    {
        std::lock_guard lock(queue_mutex_);
        // When another group is waiting, leading_ stays true through the handover, so no newcomer
        // can start a second leader in between.
        if (forming_) {
            next = forming_->head;
        } else {
            leading_ = false;
            if (stopping_) idle_cv_.notify_all();
        }
    }
    // The next transaction starts before this one's writers are woken.
    if (next) {
        next->state.store(kLead, std::memory_order_release);
        next->state.notify_one();
    }
    // Once this is set the members may return and their jobs are gone, so the jobs must not be
    // touched from here on.
    group->done.store(1, std::memory_order_release);
    group->done.notify_all();
}

// Runs all jobs in one transaction, each inside its own savepoint, so a failing job is undone
// alone. If the second of three is refused, the first and third are still committed, and Apply
// gets the changes of these two. A failed COMMIT loses them all, and no memory copy is touched.
void SqliteStorage::RunBatch(const std::vector<Job*>& batch) {
    // Held until Apply is done. It guards the writer connection, next_seq_ and pruned_day_, and
    // keeps GetIndex from loading a copy between the commit and its changes in memory.
    std::lock_guard commit(commit_mutex_);
    Database& db = *writer_db_;
    Changes committed;
    std::map<std::pair<IndexId, int64_t>, Entry> batch_entries;
    std::unordered_map<std::string, int64_t> batch_players;
    const bool began = db.Prepare("BEGIN IMMEDIATE").Step() == SQLITE_DONE;
    for (Job* job : batch) {
        // Set first, so a job that is skipped because BEGIN or SAVEPOINT failed reports an error.
        job->status = StoreStatus::kError;
        if (!began || db.Prepare("SAVEPOINT job").Step() != SQLITE_DONE) continue;
        // A fresh context for each job: what a failed one collected is thrown away with it.
        WriteContext ctx(*this, db, batch_entries, batch_players);
        StoreStatus status = StoreStatus::kError;
        try {
            status = job->run(ctx);
        } catch (const std::exception& e) {
            // Thrown inside someone else's request: it must not stop the
            // others of the batch, nor the next leader.
            std::fprintf(stderr, "pellumo-server: a write failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "pellumo-server: a write failed\n");
        }
        // RELEASE only folds the job into the outer transaction; nothing is durable before COMMIT.
        if (status == StoreStatus::kOk && db.Prepare("RELEASE job").Step() == SQLITE_DONE) {
            // A later job's entry replaces an earlier one's, so the next lookup sees the newest
            // value.
            for (auto& [key, entry] : ctx.entries()) batch_entries[key] = entry;
            for (auto& [name, id] : ctx.players()) batch_players[name] = id;
            committed.Append(std::move(ctx.changes()));
        } else {
            if (status == StoreStatus::kOk) status = StoreStatus::kError;
            // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE removes it, so
            // savepoints do not pile up under the next job.
            db.Prepare("ROLLBACK TO job").Step();
            db.Prepare("RELEASE job").Step();
        }
        job->status = status;
    }
    const bool ok = began && db.Prepare("COMMIT").Step() == SQLITE_DONE;
    if (!ok) {
        // Read before ROLLBACK, which would replace the message.
        const std::string why = db.LastError();
        if (began) db.Exec("ROLLBACK");
        std::fprintf(stderr, "pellumo-server: database write failed: %s\n", why.c_str());
        for (Job* job : batch) {
            // A refusal stays a refusal: it did not depend on the commit.
            if (job->status == StoreStatus::kOk) job->status = StoreStatus::kError;
        }
    } else {
        Apply(committed);
    }
}

// Brings the memory copies up to the transaction just committed, with commit_mutex_ held by
// RunBatch. Players are published before index entries, so a query that finds a player in an index
// also finds the name.
void SqliteStorage::Apply(const Changes& changes) {
    if (!changes.new_boards.empty()) {
        std::lock_guard lock(boards_mutex_);
        for (const auto& [name, id] : changes.new_boards) board_ids_[name] = id;
    }
    if (!changes.new_players.empty()) {
        std::unique_lock lock(players_mutex_);
        for (const auto& [name, id] : changes.new_players) {
            player_ids_.Add(name, id);
            player_names_.emplace(id, name);
        }
    }
    for (const IndexOp& op : changes.ops) {
        std::shared_ptr<LoadedIndex> index;
        {
            std::lock_guard lock(indexes_mutex_);
            auto it = indexes_.find(op.id);
            if (it == indexes_.end()) continue;  // dropped meanwhile; read again when asked for
            index = it->second;
        }
        const bool lower = index->lower_is_better;
        // Both the index and the entries change under one exclusive lock, so a query never sees a
        // player with two keys or none. Where higher wins, going from 700 (seq 12) to 900 (seq 40)
        // erases the key with -700 and 12 and inserts the one with -900 and 40.
        std::unique_lock lock(index->mutex);
        if (op.before)
            index->index.Erase(KeyOf(lower, op.before->score, op.before->seq, op.player));
        index->index.Insert(KeyOf(lower, op.after.score, op.after.seq, op.player));
        index->entries.Put(op.player, op.after);
    }
}

// Deletes daily and weekly standings past their keeping time, within the transaction of a
// submission. It does its work once per board and day; all-time entries are never touched.
void SqliteStorage::Prune(WriteContext& ctx, int64_t board, int64_t now_ms) {
    const int64_t day = PeriodStartMs(Period::kDaily, now_ms);
    // Kept in memory only, so the first submission to a board after a restart prunes again.
    auto it = pruned_day_.find(board);
    if (it != pruned_day_.end() && it->second == day) return;
    const int64_t daily_cut = day - kKeepDailyMs;
    const int64_t weekly_cut = PeriodStartMs(Period::kWeekly, now_ms) - kKeepWeeklyMs;
    for (const auto& [period, cut] :
         {std::pair{Period::kDaily, daily_cut}, {Period::kWeekly, weekly_cut}}) {
        // A failed delete returns before the day is noted, so the next submission tries again.
        Stmt prune = ctx.db().Prepare(kPruneBefore);
        if (prune.Bind(1, board).Bind(2, int64_t(period)).Bind(3, cut).Step() != SQLITE_DONE)
            return;
    }
    pruned_day_[board] = day;
    // Copies of periods that old no longer match the file; dropping them is
    // always safe, they are filled again if someone asks.
    std::lock_guard lock(indexes_mutex_);
    for (auto i = indexes_.begin(); i != indexes_.end();) {
        // A query already using a dropped copy keeps it alive through its shared_ptr.
        const IndexId& id = i->first;
        const bool stale =
            id.board == board && ((id.period == int(Period::kDaily) && id.bucket < daily_cut) ||
                                  (id.period == int(Period::kWeekly) && id.bucket < weekly_cut));
        i = stale ? indexes_.erase(i) : std::next(i);
    }
}

// Capturing by reference is sound because RunWrite blocks until the job has run.
StoreStatus SqliteStorage::Submit(const ScoreSubmission& submission) {
    return RunWrite(
        [this, &submission](WriteContext& ctx) { return SubmitScore(ctx, submission); });
}

// With kBestResult, each period keeps the player's best score. With kRunningTotal, the score is
// the player's all-time total, and its growth is added to the other periods. If 1000 is stored for
// all time and 50 for today, a submitted 1200 gives a gain of 200 and 250 for today. Sending 1200
// again gives no gain and writes no standings.
StoreStatus SqliteStorage::SubmitScore(WriteContext& ctx, const ScoreSubmission& s) {
    const bool lower = s.board.lower_is_better;
    // Running totals count growth only, which has no meaning on a board where lower wins. Refused
    // before anything is written.
    if (s.rule == MergeRule::kRunningTotal && lower) return StoreStatus::kRefused;
    const auto board = ctx.BoardId(s.board);
    if (!board) return StoreStatus::kError;
    const auto player = ctx.PlayerId(s.player, s.now_ms);
    if (!player) return StoreStatus::kError;
    Prune(ctx, *board, s.now_ms);

    // Each result is logged, even one that improves no standing, since ResultCount counts these
    // rows.
    if (s.rule == MergeRule::kBestResult) {
        Stmt log = ctx.db().Prepare(kInsertResult);
        if (log.Bind(1, *board).Bind(2, *player).Bind(3, s.score).Bind(4, s.now_ms).Step() !=
            SQLITE_DONE) {
            return StoreStatus::kError;
        }
    }

    int64_t gain = 0;  // running totals: what the all-time total grew by
    // Running totals need kAllTime to come first in kAllPeriods: its pass sets `gain`, and a
    // period visited earlier would still see 0.
    for (Period period : kAllPeriods) {
        // A new day or week has a new bucket, so FindEntry finds nothing there and the player
        // starts afresh without any reset.
        const IndexId id{*board, int(period), PeriodStartMs(period, s.now_ms)};
        std::optional<Entry> old;
        if (!ctx.FindEntry(id, *player, lower, &old)) return StoreStatus::kError;
        std::optional<int64_t> new_score;  // set when the entry moves
        if (s.rule == MergeRule::kBestResult) {
            if (!old || Better(lower, s.score, old->score)) new_score = s.score;
        } else if (period == Period::kAllTime) {
            // Without a stored total the first one counts in full as gain. An equal or lower total
            // changes nothing, so totals that arrive late or twice do no harm.
            const int64_t before = old ? old->score : 0;
            if (s.score > before) {
                gain = s.score - before;
                new_score = s.score;
            }
        } else if (gain > 0) {
            new_score = (old ? old->score : 0) + gain;
        }
        if (!new_score) continue;  // nothing changes: no write at all

        // Each moved entry takes its own seq. A job that is rolled back leaves a gap, which is
        // harmless because only the order counts.
        const Entry after{*new_score, next_seq_++, s.now_ms};
        Stmt upsert = ctx.db().Prepare(kUpsertStanding);
        upsert.Bind(1, id.board).Bind(2, int64_t(id.period)).Bind(3, id.bucket).Bind(4, *player);
        upsert.Bind(5, after.score).Bind(6, after.seq).Bind(7, after.achieved_ms);
        if (upsert.Step() != SQLITE_DONE) return StoreStatus::kError;
        // Only after the row is written, and with `old` as it was found, so the op matches what
        // the index holds.
        ctx.SetEntry(id, *player, old, after);
    }
    return StoreStatus::kOk;
}

// ---------------------------------------------------------------------------
// Readers

SqliteStorage::Lease SqliteStorage::AcquireReader() {
    {
        // The pool grows to the largest number of readers ever used at once. The lock covers just
        // the hand-over; a new connection is opened outside it.
        std::lock_guard lock(readers_mutex_);
        if (!readers_.empty()) {
            auto db = std::move(readers_.back());
            readers_.pop_back();
            return Lease(this, std::move(db));
        }
    }
    std::string error;
    auto db = Database::Open(options_.path, &error);
    // A connection without its settings is not used, so the lease comes back empty, as when
    // opening fails.
    if (db && !ApplyPragmas(*db, options_, false, &error)) db.reset();
    if (!db) std::fprintf(stderr, "pellumo-server: cannot open a reader: %s\n", error.c_str());
    return Lease(this, std::move(db));
}

// For readers: unlike the writer's lookup it never inserts. An id found in the file goes into the
// shared map, which spares the next caller the query.
std::optional<int64_t> SqliteStorage::BoardId(Database& db, const std::string& name) {
    Stmt select = db.Prepare(kSelectBoard);
    if (select.Bind(1, name).Step() != SQLITE_ROW) return std::nullopt;
    const int64_t id = select.Int(0);
    std::lock_guard lock(boards_mutex_);
    board_ids_[name] = id;
    return id;
}

// The id is copied out under the lock, because a writer may change the map, and what the pointer
// refers to, right after.
std::optional<int64_t> SqliteStorage::CommittedPlayer(const std::string& name) {
    std::shared_lock lock(players_mutex_);
    const int64_t* id = player_ids_.Find(name);
    if (!id) return std::nullopt;
    return *id;
}

// Returns the copy of one period, reading it from the file if needed, or null when that fails. The
// caller must hold commit_mutex_: GetIndex takes it, and a write job runs with it held by
// RunBatch.
std::shared_ptr<SqliteStorage::LoadedIndex> SqliteStorage::LoadIndexLocked(const IndexId& id,
                                                                           bool lower_is_better) {
    {
        // Looked up again even after GetIndex did, since another thread may have loaded the copy
        // while this one waited for commit_mutex_.
        std::lock_guard lock(indexes_mutex_);
        auto it = indexes_.find(id);
        if (it != indexes_.end()) return it->second;
    }
    Lease lease = AcquireReader();
    if (!lease.get()) return nullptr;
    auto loaded = std::make_shared<LoadedIndex>();
    loaded->lower_is_better = lower_is_better;
    std::vector<RankKey> keys;
    {
        Stmt load = lease.get()->Prepare(kLoadIndex);
        load.Bind(1, id.board).Bind(2, int64_t(id.period)).Bind(3, id.bucket);
        int rc;
        while ((rc = load.Step()) == SQLITE_ROW) {
            const Entry entry{load.Int(0), load.Int(1), load.Int(3)};
            const int64_t player = load.Int(2);
            keys.push_back(KeyOf(lower_is_better, entry.score, entry.seq, player));
            loaded->entries.Put(player, entry);
        }
        // A partly read index would give wrong ranks, so it is dropped rather than published.
        if (rc != SQLITE_DONE) return nullptr;
    }
    std::sort(keys.begin(), keys.end());
    loaded->index.Assign(std::move(keys));
    std::lock_guard lock(indexes_mutex_);
    // Once a newer period of the same board is asked for, the older one's
    // copy is no longer worth its memory.
    for (auto i = indexes_.begin(); i != indexes_.end();) {
        // Only older buckets go, so a query about a past period leaves the current copy in place.
        const bool older = i->first.board == id.board && i->first.period == id.period &&
                           i->first.bucket < id.bucket;
        i = older ? indexes_.erase(i) : std::next(i);
    }
    indexes_[id] = loaded;
    return loaded;
}

// The usual case takes one short lock. A first load waits for a running write transaction to
// finish. Not for use inside a write job, which already runs under commit_mutex_.
std::shared_ptr<SqliteStorage::LoadedIndex> SqliteStorage::GetIndex(const IndexId& id,
                                                                    bool lower_is_better) {
    {
        std::lock_guard lock(indexes_mutex_);
        auto it = indexes_.find(id);
        if (it != indexes_.end()) return it->second;
    }
    // No write may commit between reading the file and publishing the copy.
    std::lock_guard commit(commit_mutex_);
    return LoadIndexLocked(id, lower_is_better);
}

// Finds the board, its index and the player's id, then reads the ranks under the index lock and
// the names under the players lock. Nullopt means that a connection or the index could not be had;
// an unknown board gives an empty page. A player without an entry leaves the rank and score fields
// as they were.
std::optional<LeaderboardPage> SqliteStorage::Page(const LeaderboardQuery& q) {
    LeaderboardPage page;
    std::optional<int64_t> board;
    {
        std::lock_guard lock(boards_mutex_);
        auto it = board_ids_.find(q.board.name);
        if (it != board_ids_.end()) board = it->second;
    }
    if (!board) {
        Lease lease = AcquireReader();
        if (!lease.get()) return std::nullopt;
        board = BoardId(*lease.get(), q.board.name);
        if (!board) return page;  // nothing was ever submitted to it
    }
    const bool lower = q.board.lower_is_better;
    const IndexId id{*board, int(q.period), PeriodStartMs(q.period, q.now_ms)};
    auto index = GetIndex(id, lower);
    if (!index) return std::nullopt;
    const auto player = CommittedPlayer(q.player);

    std::vector<RankKey> keys;
    std::vector<int64_t> achieved;
    {
        // One shared lock for total, rank and rows, so all three describe the same moment.
        std::shared_lock lock(index->mutex);
        page.total = int64_t(index->index.size());
        if (player) {
            if (const Entry* found = index->entries.Find(*player)) {
                const Entry& e = *found;
                // Ranks start at 1: with four keys ahead of the player's, the rank is 5.
                page.player_rank =
                    int64_t(index->index.CountBefore(KeyOf(lower, e.score, e.seq, *player))) + 1;
                page.player_score = e.score;
            }
        }
        // Without a usable range the page still carries the total and the player's rank, just no
        // rows.
        if (q.limit > 0 && q.offset >= 0) {
            keys = index->index.Slice(size_t(q.offset), size_t(q.limit));
            for (const RankKey& key : keys) {
                const Entry* entry = index->entries.Find(key.player);
                achieved.push_back(entry ? entry->achieved_ms : 0);
            }
        }
    }
    // The index lock is already released here, so a slow name lookup does not hold up Apply on
    // that index.
    std::shared_lock lock(players_mutex_);
    for (size_t i = 0; i < keys.size(); ++i) {
        LeaderboardRow row;
        // With an offset of 20, the first row has rank 21.
        row.rank = q.offset + int64_t(i) + 1;
        // Turns the key back into the score: where higher wins, an order of -900 is a score of
        // 900.
        row.score = lower ? keys[i].order : -keys[i].order;
        row.achieved_ms = achieved[i];
        auto it = player_names_.find(keys[i].player);
        if (it != player_names_.end()) row.player = it->second;
        page.rows.push_back(std::move(row));
    }
    return page;
}

// Counts logged kBestResult submissions, as running totals write no results row. An unknown board
// and a failed read both give 0.
int64_t SqliteStorage::ResultCount(const BoardSpec& board) {
    Lease lease = AcquireReader();
    if (!lease.get()) return 0;
    const auto board_id = BoardId(*lease.get(), board.name);
    if (!board_id) return 0;
    Stmt count = lease.get()->Prepare(kCountResults);
    return count.Bind(1, *board_id).Step() == SQLITE_ROW ? count.Int(0) : 0;
}

// ---------------------------------------------------------------------------
// Deals

StoreStatus SqliteStorage::Submit(const DealSubmission& s) {
    // Stores the deal if it is new, records the play, and adds it to the deal's figures only if
    // that play was not known. All three happen in one savepoint, so the figures and the recorded
    // plays agree.
    return RunWrite([&s](WriteContext& ctx) {
        Database& db = ctx.db();
        const auto board = ctx.BoardId(s.board);
        if (!board) return StoreStatus::kError;
        const auto player = ctx.PlayerId(s.player, s.now_ms);
        if (!player) return StoreStatus::kError;
        unsigned char layout[common::kDealTiles];
        // One byte per tile; Pick accepts a stored layout only at this exact length.
        for (size_t i = 0; i < s.deal.size(); ++i)
            layout[i] = static_cast<unsigned char>(s.deal[i]);
        {
            Stmt insert = db.Prepare(kInsertDeal);
            insert.Bind(1, *board)
                .BindBlob(2, layout, sizeof layout)
                .Bind(3, *player)
                .Bind(4, s.now_ms);
            if (insert.Step() != SQLITE_DONE) return StoreStatus::kError;
        }
        int64_t deal_id = 0;
        {
            // The id is looked up rather than taken from the last insert, because for a known deal
            // the statement above inserted nothing.
            Stmt select = db.Prepare(kSelectDealId);
            if (select.Bind(1, *board).BindBlob(2, layout, sizeof layout).Step() != SQLITE_ROW) {
                return StoreStatus::kError;
            }
            deal_id = select.Int(0);
        }
        {
            // The same player, deal and time again is the same play sent twice
            // (the signature carries no nonce), so it is counted once.
            Stmt play = db.Prepare(kInsertDealPlay);
            if (play.Bind(1, deal_id).Bind(2, *player).Bind(3, s.score).Bind(4, s.now_ms).Step() !=
                SQLITE_DONE) {
                return StoreStatus::kError;
            }
            // Must directly follow the play's insert, as any other write would change the count. A
            // repeat is reported as success, so a client that sends again after a lost answer sees
            // no error.
            if (db.Changes() == 0) return StoreStatus::kOk;
        }
        Stmt count = db.Prepare(kCountDealPlay);
        if (count.Bind(1, deal_id).Bind(2, s.score).Bind(3, *player).Bind(4, s.now_ms).Step() !=
            SQLITE_DONE) {
            return StoreStatus::kError;
        }
        return StoreStatus::kOk;
    });
}

// Picks a stored deal of the board from the caller's random number. Nullopt when the board has no
// deals or the read fails.
std::optional<StoredDeal> SqliteStorage::Pick(const BoardSpec& board, uint64_t random) {
    Lease lease = AcquireReader();
    if (!lease.get()) return std::nullopt;
    Database& db = *lease.get();
    const auto board_id = BoardId(db, board.name);
    if (!board_id) return std::nullopt;
    int64_t max_id = 0;
    {
        Stmt max = db.Prepare(kMaxDealId);
        // MAX over an empty table still gives one row, holding NULL, so the value test below is
        // what detects that there are no deals.
        if (max.Step() != SQLITE_ROW) return std::nullopt;
        max_id = max.Int(0);
    }
    if (max_id <= 0) return std::nullopt;
    // Ids are dense (deals are never deleted), so a random id is a uniform
    // pick; the first deal stands in when the draw lands past the last one of
    // this board.
    const int64_t start = int64_t(random % uint64_t(max_id)) + 1;
    // With a highest id of 10 and a random number of 27, the start is 27 % 10 + 1 = 8. The first
    // deal of this board with id 8 or more is taken, or else its first from id 1 on.
    for (int64_t from : {start, int64_t(1)}) {
        Stmt pick = db.Prepare(kDealFrom);
        const int rc = pick.Bind(1, *board_id).Bind(2, from).Step();
        if (rc == SQLITE_ROW) {
            const std::string_view layout = pick.Blob(1);
            if (layout.size() != common::kDealTiles) return std::nullopt;
            StoredDeal deal;
            deal.id = pick.Int(0);
            for (size_t i = 0; i < layout.size(); ++i)
                deal.deal[i] = static_cast<unsigned char>(layout[i]);
            deal.plays = pick.Int(2);
            const int64_t total = pick.Int(3);
            // Adding half the plays rounds to the nearest: 3 plays totalling 101 give (101 + 1) /
            // 3 = 34, where plain division gives 33.
            deal.average_ms = deal.plays > 0 ? (total + deal.plays / 2) / deal.plays : 0;
            deal.best_ms = pick.Int(4);
            deal.best_player = pick.Text(5);
            deal.first_player = pick.Text(6);
            deal.first_ms = pick.Int(7);
            deal.last_ms = pick.Int(8);
            return deal;
        }
        // SQLITE_DONE means no deal of this board from here on, so the second pass may follow;
        // other codes are errors.
        if (rc != SQLITE_DONE) return std::nullopt;
    }
    return std::nullopt;
}

// Counts distinct deals, not plays; an unknown board or a failed read gives 0.
int64_t SqliteStorage::Count(const BoardSpec& board) {
    Lease lease = AcquireReader();
    if (!lease.get()) return 0;
    const auto board_id = BoardId(*lease.get(), board.name);
    if (!board_id) return 0;
    Stmt count = lease.get()->Prepare(kCountDeals);
    return count.Bind(1, *board_id).Step() == SQLITE_ROW ? count.Int(0) : 0;
}

// ---------------------------------------------------------------------------
// Guest names

std::optional<bool> SqliteStorage::Reserve(const std::string& name, const std::string& platform,
                                           const std::string& app, int64_t now_ms) {
    // True when the name was free and is now taken, false when a player or guest already has it,
    // nullopt when the write failed.
    bool reserved = false;
    const StoreStatus status = RunWrite([&](WriteContext& ctx) {
        // Also sees players created earlier in the same batch. Jobs run one at a time, so no
        // player can take the name between this check and the insert.
        if (ctx.FindPlayer(name)) return StoreStatus::kOk;  // a player has it already
        Stmt insert = ctx.db().Prepare(kInsertGuest);
        if (insert.Bind(1, name).Bind(2, platform).Bind(3, app).Bind(4, now_ms).Step() !=
            SQLITE_DONE) {
            return StoreStatus::kError;
        }
        // The insert does nothing for a name already reserved, so one changed row means this call
        // got it.
        reserved = ctx.db().Changes() == 1;
        return StoreStatus::kOk;
    });
    // Checked before `reserved`, which may already be true when the COMMIT fails afterwards.
    if (status != StoreStatus::kOk) return std::nullopt;
    return reserved;
}

}  // namespace pellumo::server
