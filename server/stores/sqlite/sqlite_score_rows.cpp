// SPDX-License-Identifier: Apache-2.0
#include "server/stores/sqlite/sqlite_score_rows.h"

#include <chrono>
#include <cstdio>

namespace pellumo::server {

using sqlite::Database;
using sqlite::Stmt;

namespace {

// 2: standings keyed by player before period. A file of schema 1 would be
// read wrongly by the statements below, so it is refused, not opened.
constexpr int kSchemaVersion = 2;

// The write-ahead log, in frames of a page (4 KiB) each. Each time it grows
// by the first figure (16 MiB) the checkpointer copies it into the file
// without stopping anyone; seldom, since a page changed many times in
// between is copied once. Past the second (64 MiB) the writer itself makes
// the log start over: under a steady stream of writes some reader always
// holds a snapshot from before the checkpointer's last copy, so the log
// would otherwise only grow.
constexpr int kWalCheckpointFrames = 4096;
constexpr int kWalRestartFrames = 16384;
// How long the writer waits for the readers still on the log.
constexpr int kWalRestartWaitMs = 200;
// What a log that starts over is cut back to: its working length.
constexpr const char* kWalSizeLimit = "PRAGMA journal_size_limit = 67108864";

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
CREATE TABLE IF NOT EXISTS move_records (
  board INTEGER NOT NULL,
  player INTEGER NOT NULL,
  score INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  record BLOB NOT NULL,
  PRIMARY KEY (board, player)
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
constexpr const char* kInsertBoard =
    "INSERT INTO boards (name, lower_is_better) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING";
constexpr const char* kSelectPlayer = "SELECT id FROM players WHERE name = ?1";
constexpr const char* kSelectPlayerName = "SELECT name FROM players WHERE id = ?1";
constexpr const char* kInsertPlayer = "INSERT INTO players (name, created_ms) VALUES (?1, ?2)";
constexpr const char* kSelectEntry =
    "SELECT score, seq, achieved_ms FROM standings "
    "WHERE board = ?1 AND player = ?2 AND period = ?3 AND bucket = ?4";
constexpr const char* kInsertEntry =
    "INSERT INTO standings (board, period, bucket, player, score, seq, achieved_ms) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (board, player, period, bucket) DO NOTHING";
constexpr const char* kUpdateEntry =
    "UPDATE standings SET score = ?5, seq = ?6, achieved_ms = ?7 "
    "WHERE board = ?1 AND period = ?2 AND bucket = ?3 AND player = ?4 AND seq = ?8";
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
constexpr const char* kListEntries =
    "SELECT player, score, seq, achieved_ms FROM standings "
    "WHERE board = ?1 AND period = ?2 AND bucket = ?3";
constexpr const char* kPutRecord =
    "INSERT INTO move_records (board, player, score, at_ms, record) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, at_ms = excluded.at_ms, "
    "record = excluded.record";
constexpr const char* kGetRecord =
    "SELECT score, at_ms, record FROM move_records WHERE board = ?1 AND player = ?2";
constexpr const char* kCountResults = "SELECT COUNT(*) FROM results WHERE board = ?1";
constexpr const char* kPruneBefore =
    "DELETE FROM standings WHERE board = ?1 AND period = ?2 AND bucket < ?3";
constexpr const char* kSelectDeal =
    "SELECT id, board, layout, plays, total_ms, best_ms, best_player, first_player, first_ms, "
    "last_ms FROM deals WHERE board = ?1 AND layout = ?2";
constexpr const char* kDealFrom =
    "SELECT id, board, layout, plays, total_ms, best_ms, best_player, first_player, first_ms, "
    "last_ms FROM deals WHERE board = ?1 AND id >= ?2 ORDER BY id LIMIT 1";
constexpr const char* kInsertDeal =
    "INSERT INTO deals (board, layout, plays, total_ms, best_ms, best_player, first_player, "
    "first_ms, last_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
    "ON CONFLICT (board, layout) DO NOTHING";
constexpr const char* kInsertDealPlay =
    "INSERT INTO deal_plays (deal, player, score, at_ms) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (deal, player, score) DO NOTHING";
constexpr const char* kUpdateDeal =
    "UPDATE deals SET plays = ?2, total_ms = ?3, best_ms = ?4, best_player = ?5, last_ms = ?6 "
    "WHERE id = ?1 AND plays = ?7";
constexpr const char* kMaxDealId = "SELECT MAX(id) FROM deals";
constexpr const char* kCountDeals = "SELECT COUNT(*) FROM deals WHERE board = ?1";
constexpr const char* kCompareDealPlay =
    "SELECT COUNT(*), COALESCE(SUM(best > ?3), 0) FROM (SELECT MIN(score) AS best FROM deal_plays "
    "WHERE deal = ?1 AND player <> ?2 GROUP BY player)";
constexpr const char* kInsertGuest =
    "INSERT INTO guest_names (name, platform, app, created_ms) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (name) DO NOTHING";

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
        (!writer || !options.wal ||
         (db.Exec("PRAGMA wal_autocheckpoint = 0") && db.Exec(kWalSizeLimit))) &&
        (writer || db.Exec("PRAGMA query_only = 1"));
    if (!ok && error) *error = db.LastError();
    return ok;
}

void LayoutOf(const common::Deal& deal, unsigned char (&layout)[common::kDealTiles]) {
    for (size_t i = 0; i < deal.size(); ++i) layout[i] = static_cast<unsigned char>(deal[i]);
}

// A deal row from the columns of kSelectDeal and kDealFrom; false when the
// stored layout is not a deal.
bool ReadDeal(const Stmt& s, DealRow* row) {
    const std::string_view layout = s.Blob(2);
    if (layout.size() != common::kDealTiles) return false;
    row->id = s.Int(0);
    row->board = s.Int(1);
    for (size_t i = 0; i < layout.size(); ++i) row->deal[i] = static_cast<unsigned char>(layout[i]);
    row->plays = s.Int(3);
    row->total_ms = s.Int(4);
    row->best_ms = s.Int(5);
    row->best_player = s.Int(6);
    row->first_player = s.Int(7);
    row->first_ms = s.Int(8);
    row->last_ms = s.Int(9);
    return true;
}

// One value of a query, for the counts.
StoreStatus ReadCount(Stmt& s, int64_t* out) {
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return StoreStatus::kError;
    *out = s.Int(0);
    return StoreStatus::kOk;
}

}  // namespace

class SqliteScoreRows::Lease {
  public:
    Lease(SqliteScoreRows* owner, std::unique_ptr<Database> db)
        : owner_(owner), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    ~Lease() {
        if (db_) {
            // A connection goes back only outside any transaction.
            if (!sqlite3_get_autocommit(db_->handle())) db_->Exec("ROLLBACK");
            std::lock_guard lock(owner_->readers_mutex_);
            owner_->readers_.push_back(std::move(db_));
        }
    }
    Database* get() const { return db_.get(); }

  private:
    SqliteScoreRows* owner_;
    std::unique_ptr<Database> db_;
};

SqliteScoreRows::SqliteScoreRows(SqliteOptions options) : options_(std::move(options)) {}

std::unique_ptr<SqliteScoreRows> SqliteScoreRows::Open(const SqliteOptions& options,
                                                       std::string* error) {
    std::unique_ptr<SqliteScoreRows> rows(new SqliteScoreRows(options));
    if (!rows->Init(error)) return nullptr;
    return rows;
}

bool SqliteScoreRows::Init(std::string* error) {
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
    const std::string set_version = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!writer_db_->Exec("BEGIN IMMEDIATE") || !writer_db_->Exec(kSchema) ||
        !writer_db_->Exec(set_version.c_str()) || !writer_db_->Exec("COMMIT")) {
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
        next_seq_ = seq.Int(0);
    }
    wal_restart_at_ = kWalRestartFrames;
    if (options_.wal) {
        sqlite3_wal_hook(
            writer_db_->handle(),
            [](void* self, sqlite3*, const char*, int frames) {
                auto* rows = static_cast<SqliteScoreRows*>(self);
                // Once per kWalCheckpointFrames of new log, not after every
                // commit: each checkpoint that copies something ends in an fsync.
                if (frames / kWalCheckpointFrames > rows->wal_frames_ / kWalCheckpointFrames)
                    rows->checkpoint_cv_.notify_one();
                rows->wal_frames_ = frames;
                return SQLITE_OK;
            },
            this);
        checkpointer_ = std::thread([this] { CheckpointLoop(); });
    }
    return true;
}

SqliteScoreRows::~SqliteScoreRows() {
    {
        // Writes already queued still run; new ones are refused.
        std::unique_lock lock(queue_mutex_);
        stopping_ = true;
        idle_cv_.wait(lock, [&] { return !leading_; });
    }
    {
        std::lock_guard lock(checkpoint_mutex_);
        checkpoint_stop_ = true;
    }
    checkpoint_cv_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    // The writer's connection closes last and so folds the log into the file.
    readers_.clear();
}

void SqliteScoreRows::CheckpointLoop() {
    std::string error;
    auto db = Database::Open(options_.path, &error);
    if (db) {
        // A connection learns that the file keeps a write-ahead log only when
        // it first reads it; until then each checkpoint on it silently does
        // nothing at all.
        Stmt mode = db->Prepare("PRAGMA journal_mode");
        if (mode.Step() != SQLITE_ROW || mode.Text(0) != "wal") {
            error = "the database does not use write-ahead logging: " + db->LastError();
            db.reset();
        }
    }
    if (!db) {
        std::fprintf(stderr, "pellumo-server: no checkpoint connection: %s\n", error.c_str());
        return;
    }
    bool reported = false;
    std::unique_lock lock(checkpoint_mutex_);
    while (!checkpoint_stop_) {
        // Also when idle, so that the last writes of a burst reach the file.
        checkpoint_cv_.wait_for(lock, std::chrono::seconds(1));
        if (checkpoint_stop_) break;
        lock.unlock();
        // PASSIVE never blocks the writer or the readers; what it cannot copy
        // now it copies next time.
        const int rc = sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && !reported) {
            std::fprintf(stderr, "pellumo-server: checkpoint failed: %s\n",
                         db->LastError().c_str());
            reported = true;
        }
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
struct SqliteScoreRows::Waiter {
    std::atomic<uint32_t> state{kWaiting};
};

StoreStatus SqliteScoreRows::RunWrite(WriteFn fn) {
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
        group->jobs.push_back(&job);
        if (group->jobs.size() == 1) {
            head = true;
            waiter.state.store(kWaiting, std::memory_order_relaxed);
            group->head = &waiter;
        }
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
        while (group->done.load(std::memory_order_acquire) == 0)
            group->done.wait(0, std::memory_order_acquire);
    }
    return job.status;
}

void SqliteScoreRows::LeadGroup(const std::shared_ptr<Group>& group) {
    {
        // Writes from now on form the next group.
        std::lock_guard lock(queue_mutex_);
        forming_.reset();
    }
    RunBatch(group->jobs);
    auto hand_over = [&] {
        Waiter* next = nullptr;
        {
            std::lock_guard lock(queue_mutex_);
            if (forming_) {
                next = forming_->head;
            } else {
                leading_ = false;
                if (stopping_) idle_cv_.notify_all();
            }
        }
        if (next) {
            next->state.store(kLead, std::memory_order_release);
            next->state.notify_one();
        }
    };
    auto answer = [&] {
        group->done.store(1, std::memory_order_release);
        group->done.notify_all();
    };
    if (options_.wal && wal_frames_ >= wal_restart_at_) {
        // These writes are answered first: only those still to come wait.
        answer();
        RestartLog();
        hand_over();
    } else {
        // The next transaction starts before this one's writers are woken.
        hand_over();
        answer();
    }
}

void SqliteScoreRows::RunBatch(const std::vector<Job*>& batch) {
    Database& db = *writer_db_;
    const bool began = db.Prepare("BEGIN IMMEDIATE").Step() == SQLITE_DONE;
    for (Job* job : batch) {
        job->status = StoreStatus::kError;
        if (!began || db.Prepare("SAVEPOINT job").Step() != SQLITE_DONE) continue;
        StoreStatus status = StoreStatus::kError;
        try {
            status = job->run(db);
        } catch (const std::exception& e) {
            // Thrown inside someone else's request: it must not stop the
            // others of the batch, nor the next leader.
            std::fprintf(stderr, "pellumo-server: a write failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "pellumo-server: a write failed\n");
        }
        // Only a write that went through is kept; a refused one (conflict,
        // duplicate) leaves nothing behind, as a failed one.
        if (status != StoreStatus::kOk || db.Prepare("RELEASE job").Step() != SQLITE_DONE) {
            if (status == StoreStatus::kOk) status = StoreStatus::kError;
            db.Prepare("ROLLBACK TO job").Step();
            db.Prepare("RELEASE job").Step();
        }
        job->status = status;
    }
    const bool ok = began && db.Prepare("COMMIT").Step() == SQLITE_DONE;
    if (!ok) {
        const std::string why = db.LastError();
        if (began) db.Exec("ROLLBACK");
        std::fprintf(stderr, "pellumo-server: database write failed: %s\n", why.c_str());
        for (Job* job : batch) {
            if (job->status == StoreStatus::kOk) job->status = StoreStatus::kError;
        }
    }
}

void SqliteScoreRows::RestartLog() {
    // Between two transactions no other writer can take the writer's turn, as
    // it would from the checkpointer's thread. Most of the log is copied by
    // then: what waits is the rest, and the readers still on it.
    sqlite3* db = writer_db_->handle();
    int frames = 0;
    sqlite3_busy_timeout(db, kWalRestartWaitMs);
    const int rc =
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, &frames, nullptr);
    sqlite3_busy_timeout(db, sqlite::kBusyTimeoutMs);
    if (rc == SQLITE_OK) {
        wal_restart_at_ = kWalRestartFrames;
    } else if (frames >= 0) {
        // Readers held on: waiting for them after each transaction would
        // stall every write, so the next try waits for the log to grow.
        wal_restart_at_ = wal_frames_ + kWalRestartFrames;
    }
    // Otherwise the checkpointer was copying (no wait at all): next time.
}

// ---------------------------------------------------------------------------
// Readers

SqliteScoreRows::Lease SqliteScoreRows::AcquireReader() {
    {
        std::lock_guard lock(readers_mutex_);
        if (!readers_.empty()) {
            auto db = std::move(readers_.back());
            readers_.pop_back();
            return Lease(this, std::move(db));
        }
    }
    std::string error;
    auto db = Database::Open(options_.path, &error);
    if (db && !ApplyPragmas(*db, options_, false, &error)) db.reset();
    if (!db) std::fprintf(stderr, "pellumo-server: cannot open a reader: %s\n", error.c_str());
    return Lease(this, std::move(db));
}

template <class Fn>
StoreStatus SqliteScoreRows::Read(Fn fn) {
    Lease lease = AcquireReader();
    if (!lease.get()) return StoreStatus::kError;
    return fn(*lease.get());
}

StoreStatus SqliteScoreRows::ResolvePlayer(Database& db, const PlayerRef& player, bool create,
                                           int64_t* id) {
    if (player.id != 0) {
        *id = player.id;
        return StoreStatus::kOk;
    }
    {
        Stmt select = db.Prepare(kSelectPlayer);
        const int rc = select.Bind(1, player.name).Step();
        if (rc == SQLITE_ROW) {
            *id = select.Int(0);
            return StoreStatus::kOk;
        }
        if (rc != SQLITE_DONE) return StoreStatus::kError;
    }
    if (!create) return StoreStatus::kNotFound;
    Stmt insert = db.Prepare(kInsertPlayer);
    if (insert.Bind(1, player.name).Bind(2, player.now_ms).Step() != SQLITE_DONE)
        return StoreStatus::kError;
    *id = sqlite3_last_insert_rowid(db.handle());
    return StoreStatus::kOk;
}

// ---------------------------------------------------------------------------
// Boards and players

StoreStatus SqliteScoreRows::FindBoard(const std::string& name, int64_t* id) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kSelectBoard);
        const int rc = select.Bind(1, name).Step();
        if (rc == SQLITE_ROW) *id = select.Int(0);
        return rc == SQLITE_ROW    ? StoreStatus::kOk
               : rc == SQLITE_DONE ? StoreStatus::kNotFound
                                   : StoreStatus::kError;
    });
}

StoreStatus SqliteScoreRows::EnsureBoard(const std::string& name, bool lower_is_better,
                                         int64_t* id) {
    return RunWrite([&](Database& db) {
        Stmt insert = db.Prepare(kInsertBoard);
        if (insert.Bind(1, name).Bind(2, int64_t(lower_is_better)).Step() != SQLITE_DONE)
            return StoreStatus::kError;
        Stmt select = db.Prepare(kSelectBoard);
        if (select.Bind(1, name).Step() != SQLITE_ROW) return StoreStatus::kError;
        *id = select.Int(0);
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::FindPlayer(const std::string& name, int64_t* id) {
    return Read([&](Database& db) { return ResolvePlayer(db, PlayerRef{0, name, 0}, false, id); });
}

StoreStatus SqliteScoreRows::EnsurePlayer(const std::string& name, int64_t now_ms, int64_t* id) {
    return RunWrite([&](Database& db) {
        return ResolvePlayer(db, PlayerRef{0, name, now_ms}, true, id);
    });
}

StoreStatus SqliteScoreRows::PlayerNames(const std::vector<int64_t>& ids,
                                         std::vector<std::string>* names) {
    return Read([&](Database& db) {
        names->clear();
        for (int64_t id : ids) {
            Stmt select = db.Prepare(kSelectPlayerName);
            const int rc = select.Bind(1, id).Step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return StoreStatus::kError;
            names->push_back(rc == SQLITE_ROW ? select.Text(0) : std::string());
        }
        return StoreStatus::kOk;
    });
}

// ---------------------------------------------------------------------------
// Standings

StoreStatus SqliteScoreRows::ReadEntries(int64_t player, const std::vector<StandingKey>& keys,
                                         std::vector<std::optional<StandingEntry>>* entries) {
    return Read([&](Database& db) {
        entries->clear();
        for (const StandingKey& key : keys) {
            Stmt select = db.Prepare(kSelectEntry);
            select.Bind(1, key.board).Bind(2, player).Bind(3, int64_t(key.period));
            const int rc = select.Bind(4, key.bucket).Step();
            if (rc == SQLITE_ROW) {
                entries->push_back(StandingEntry{select.Int(0), select.Int(1), select.Int(2)});
            } else if (rc == SQLITE_DONE) {
                entries->push_back(std::nullopt);
            } else {
                return StoreStatus::kError;
            }
        }
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::ListEntries(const StandingKey& key, std::vector<StandingRow>* rows) {
    return Read([&](Database& db) {
        rows->clear();
        Stmt list = db.Prepare(kListEntries);
        list.Bind(1, key.board).Bind(2, int64_t(key.period)).Bind(3, key.bucket);
        int rc;
        while ((rc = list.Step()) == SQLITE_ROW) {
            rows->push_back(
                StandingRow{list.Int(0), StandingEntry{list.Int(1), list.Int(2), list.Int(3)}});
        }
        return rc == SQLITE_DONE ? StoreStatus::kOk : StoreStatus::kError;
    });
}

StoreStatus SqliteScoreRows::CommitScore(const ScoreWrite& write, ScoreCommit* done) {
    return RunWrite([&](Database& db) {
        int64_t player = 0;
        if (ResolvePlayer(db, write.player, true, &player) != StoreStatus::kOk)
            return StoreStatus::kError;
        if (write.result) {
            const auto& r = *write.result;
            Stmt log = db.Prepare(kInsertResult);
            if (log.Bind(1, r.board).Bind(2, player).Bind(3, r.score).Bind(4, r.at_ms).Step() !=
                SQLITE_DONE) {
                return StoreStatus::kError;
            }
        }
        done->player = player;
        done->seqs.clear();
        for (const EntryWrite& e : write.entries) {
            const int64_t seq = next_seq_++;
            Stmt put = db.Prepare(e.expected_seq ? kUpdateEntry : kInsertEntry);
            put.Bind(1, e.key.board).Bind(2, int64_t(e.key.period)).Bind(3, e.key.bucket);
            put.Bind(4, player).Bind(5, e.score).Bind(6, seq).Bind(7, e.achieved_ms);
            if (e.expected_seq) put.Bind(8, *e.expected_seq);
            if (put.Step() != SQLITE_DONE) return StoreStatus::kError;
            // Exactly one row, or the entry is no longer as it was read.
            if (db.Changes() != 1) return StoreStatus::kConflict;
            done->seqs.push_back(seq);
        }
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::PruneEntries(int64_t board, Period period, int64_t before_bucket) {
    return RunWrite([&](Database& db) {
        Stmt prune = db.Prepare(kPruneBefore);
        return prune.Bind(1, board).Bind(2, int64_t(period)).Bind(3, before_bucket).Step() ==
                       SQLITE_DONE
                   ? StoreStatus::kOk
                   : StoreStatus::kError;
    });
}

StoreStatus SqliteScoreRows::CountResults(int64_t board, int64_t* count) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kCountResults);
        select.Bind(1, board);
        return ReadCount(select, count);
    });
}

// ---------------------------------------------------------------------------
// Deals

StoreStatus SqliteScoreRows::FindDeal(int64_t board, const common::Deal& deal, DealRow* row) {
    unsigned char layout[common::kDealTiles];
    LayoutOf(deal, layout);
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kSelectDeal);
        const int rc = select.Bind(1, board).BindBlob(2, layout, sizeof layout).Step();
        if (rc == SQLITE_DONE) return StoreStatus::kNotFound;
        if (rc != SQLITE_ROW || !ReadDeal(select, row)) return StoreStatus::kError;
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::CommitDealPlay(const DealPlayWrite& w) {
    unsigned char layout[common::kDealTiles];
    LayoutOf(w.deal, layout);
    return RunWrite([&](Database& db) {
        std::optional<DealRow> stored;
        {
            Stmt select = db.Prepare(kSelectDeal);
            const int rc = select.Bind(1, w.board).BindBlob(2, layout, sizeof layout).Step();
            if (rc == SQLITE_ROW) {
                stored.emplace();
                if (!ReadDeal(select, &*stored)) return StoreStatus::kError;
            } else if (rc != SQLITE_DONE) {
                return StoreStatus::kError;
            }
        }
        if (stored.has_value() != w.expected_plays.has_value()) return StoreStatus::kConflict;
        int64_t player = 0;
        if (ResolvePlayer(db, w.player, true, &player) != StoreStatus::kOk)
            return StoreStatus::kError;
        const int64_t best_player = w.after.best_player ? w.after.best_player : player;
        int64_t deal_id = 0;
        if (!stored) {
            Stmt insert = db.Prepare(kInsertDeal);
            insert.Bind(1, w.board).BindBlob(2, layout, sizeof layout).Bind(3, w.after.plays);
            insert.Bind(4, w.after.total_ms).Bind(5, w.after.best_ms).Bind(6, best_player);
            insert.Bind(7, player).Bind(8, w.at_ms).Bind(9, w.after.last_ms);
            if (insert.Step() != SQLITE_DONE || db.Changes() != 1) return StoreStatus::kError;
            deal_id = sqlite3_last_insert_rowid(db.handle());
        } else {
            deal_id = stored->id;
        }
        {
            Stmt play = db.Prepare(kInsertDealPlay);
            if (play.Bind(1, deal_id).Bind(2, player).Bind(3, w.score).Bind(4, w.at_ms).Step() !=
                SQLITE_DONE) {
                return StoreStatus::kError;
            }
            if (db.Changes() == 0) return StoreStatus::kDuplicate;
        }
        if (!stored) return StoreStatus::kOk;
        Stmt update = db.Prepare(kUpdateDeal);
        update.Bind(1, deal_id).Bind(2, w.after.plays).Bind(3, w.after.total_ms);
        update.Bind(4, w.after.best_ms).Bind(5, best_player).Bind(6, w.after.last_ms);
        if (update.Bind(7, *w.expected_plays).Step() != SQLITE_DONE) return StoreStatus::kError;
        return db.Changes() == 1 ? StoreStatus::kOk : StoreStatus::kConflict;
    });
}

StoreStatus SqliteScoreRows::DealFrom(int64_t board, int64_t from_id, DealRow* row) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kDealFrom);
        const int rc = select.Bind(1, board).Bind(2, from_id).Step();
        if (rc == SQLITE_DONE) return StoreStatus::kNotFound;
        if (rc != SQLITE_ROW || !ReadDeal(select, row)) return StoreStatus::kError;
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::MaxDealId(int64_t* id) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kMaxDealId);
        return ReadCount(select, id);
    });
}

StoreStatus SqliteScoreRows::CountDeals(int64_t board, int64_t* count) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kCountDeals);
        select.Bind(1, board);
        return ReadCount(select, count);
    });
}

StoreStatus SqliteScoreRows::CompareDealPlay(int64_t deal, int64_t player, int64_t score,
                                             DealStanding* standing) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kCompareDealPlay);
        select.Bind(1, deal).Bind(2, player).Bind(3, score);
        if (select.Step() != SQLITE_ROW) return StoreStatus::kError;
        *standing = {select.Int(0), select.Int(1)};
        return StoreStatus::kOk;
    });
}

// ---------------------------------------------------------------------------
// Guest names

StoreStatus SqliteScoreRows::PutRecord(const RecordRow& row) {
    return RunWrite([&](Database& db) {
        Stmt put = db.Prepare(kPutRecord);
        put.Bind(1, row.board).Bind(2, row.player).Bind(3, row.score).Bind(4, row.at_ms);
        put.BindBlob(5, row.record.data(), row.record.size());
        return put.Step() == SQLITE_DONE ? StoreStatus::kOk : StoreStatus::kError;
    });
}

StoreStatus SqliteScoreRows::GetRecord(int64_t board, int64_t player, RecordRow* row) {
    return Read([&](Database& db) {
        Stmt select = db.Prepare(kGetRecord);
        const int rc = select.Bind(1, board).Bind(2, player).Step();
        if (rc == SQLITE_DONE) return StoreStatus::kNotFound;
        if (rc != SQLITE_ROW) return StoreStatus::kError;
        *row = RecordRow{board, player, select.Int(0), select.Int(1), std::string(select.Blob(2))};
        return StoreStatus::kOk;
    });
}

StoreStatus SqliteScoreRows::InsertGuest(const std::string& name, const std::string& platform,
                                         const std::string& app, int64_t now_ms, bool* reserved) {
    return RunWrite([&](Database& db) {
        Stmt insert = db.Prepare(kInsertGuest);
        if (insert.Bind(1, name).Bind(2, platform).Bind(3, app).Bind(4, now_ms).Step() !=
            SQLITE_DONE) {
            return StoreStatus::kError;
        }
        *reserved = db.Changes() == 1;
        return StoreStatus::kOk;
    });
}

}  // namespace pellumo::server
