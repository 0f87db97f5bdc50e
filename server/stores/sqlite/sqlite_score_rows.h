// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/stores/score_rows.h"
#include "server/stores/sqlite/sqlite_db.h"

namespace pellumo::server {

struct SqliteOptions {
    std::string path;  // the database file, created on first start
    bool wal = true;   // write-ahead log: readers never wait for the writer
};

// The score rows in one SQLite file: one writer, a pool of readers.
//
// Writes are committed in groups without a writer thread of its own: the
// request thread that finds no write in progress leads, and runs every write
// waiting by then in one transaction (each in a savepoint of its own, so a
// failing or refused one does not take the others along); writes that arrive
// meanwhile wait, and when the transaction is done the first of them leads
// the next one. A lone write so costs no hand-over between threads at all,
// and under load a transaction costs two wake-ups: one for the next leader,
// one for all the writes it answers. A write is answered only after the
// commit. Checkpoints of the write-ahead log run on a thread of their own so
// that their fsync never stalls a commit; only a log grown too long makes the
// writer wait for it to start over.
//
// Sequence numbers come from a counter of the writer, so one database file
// must be written by one pellumo-server process at a time.
class SqliteScoreRows final : public ScoreRows {
  public:
    static std::unique_ptr<SqliteScoreRows> Open(const SqliteOptions& options, std::string* error);
    ~SqliteScoreRows() override;

    StoreStatus FindBoard(const std::string& name, int64_t* id) override;
    StoreStatus EnsureBoard(const std::string& name, bool lower_is_better, int64_t* id) override;
    StoreStatus FindPlayer(const std::string& name, int64_t* id) override;
    StoreStatus EnsurePlayer(const std::string& name, int64_t now_ms, int64_t* id) override;
    StoreStatus PlayerNames(const std::vector<int64_t>& ids,
                            std::vector<std::string>* names) override;
    StoreStatus ReadEntries(int64_t player, const std::vector<StandingKey>& keys,
                            std::vector<std::optional<StandingEntry>>* entries) override;
    StoreStatus ListEntries(const StandingKey& key, std::vector<StandingRow>* rows) override;
    StoreStatus CommitScore(const ScoreWrite& write, ScoreCommit* done) override;
    StoreStatus PruneEntries(int64_t board, Period period, int64_t before_bucket) override;
    StoreStatus CountResults(int64_t board, int64_t* count) override;
    StoreStatus FindDeal(int64_t board, const common::Deal& deal, DealRow* row) override;
    StoreStatus CommitDealPlay(const DealPlayWrite& write) override;
    StoreStatus DealFrom(int64_t board, int64_t from_id, DealRow* row) override;
    StoreStatus MaxDealId(int64_t* id) override;
    StoreStatus CountDeals(int64_t board, int64_t* count) override;
    StoreStatus CompareDealPlay(int64_t deal, int64_t player, int64_t score,
                                DealStanding* standing) override;
    StoreStatus PutRecord(const RecordRow& row) override;
    StoreStatus GetRecord(int64_t board, int64_t player, RecordRow* row) override;
    StoreStatus InsertGuest(const std::string& name, const std::string& platform,
                            const std::string& app, int64_t now_ms, bool* reserved) override;

  private:
    struct Waiter;
    using WriteFn = std::function<StoreStatus(sqlite::Database&)>;
    struct Job {
        WriteFn run;
        StoreStatus status = StoreStatus::kError;
    };
    // The writes of one transaction: those that arrived while the one before
    // ran. The first to arrive leads it; the others wait on `done` together,
    // so one wake-up answers them all.
    struct Group {
        std::vector<Job*> jobs;
        Waiter* head = nullptr;
        std::atomic<uint32_t> done{0};
    };
    class Lease;

    explicit SqliteScoreRows(SqliteOptions options);
    bool Init(std::string* error);

    StoreStatus RunWrite(WriteFn fn);
    // Runs the group's writes as one transaction and hands over to the next
    // group's head; the caller is the group's head and the leader.
    void LeadGroup(const std::shared_ptr<Group>& group);
    void RunBatch(const std::vector<Job*>& batch);
    void CheckpointLoop();
    // Between two transactions: makes the log, grown too long, start over.
    void RestartLog();
    Lease AcquireReader();
    // Runs fn on a reader connection.
    template <class Fn>
    StoreStatus Read(Fn fn);
    // Inside a write: the id of the player, created by name if need be.
    StoreStatus ResolvePlayer(sqlite::Database& db, const PlayerRef& player, bool create,
                              int64_t* id);

    SqliteOptions options_;

    std::unique_ptr<sqlite::Database> writer_db_;  // the leader's only
    std::mutex queue_mutex_;
    std::condition_variable idle_cv_;  // no leader any more, for the destructor
    std::shared_ptr<Group> forming_;   // the next transaction; has writes only with a leader
    bool leading_ = false;
    bool stopping_ = false;
    int64_t next_seq_ = 1;    // leader only
    int wal_frames_ = 0;      // leader only: the log's length after its last commit
    int wal_restart_at_ = 0;  // leader only

    std::thread checkpointer_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_cv_;
    bool checkpoint_stop_ = false;

    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<sqlite::Database>> readers_;
};

}  // namespace pellumo::server
