#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/flat_tables.h"
#include "server/rank_index.h"
#include "server/sqlite_db.h"
#include "server/storage.h"

namespace pellumo::server {

struct SqliteOptions {
    std::string path;  // the database file, created on first start
    bool wal = true;   // write-ahead log: readers never wait for the writer
};

// The SQLite back end: one file, one writer thread, in-memory read copies.
//
// The file is the record; what the score requests read is kept in memory:
// every player's name, and the standings of each period that has been asked
// for (an ordered RankIndex for ranks and pages, and each player's entry),
// filled from the file on first use. So a rank, a page or a score costs no
// database access at all, and a submission that does not improve anything
// costs one appended row.
//
// Writes are committed in groups without a writer thread of its own: the
// request thread that finds no write in progress leads, and runs every write
// waiting by then in one transaction (each in a savepoint of its own, so a
// failing one does not take the others along); writes that arrive meanwhile
// wait, and when the transaction is done the first of them leads the next
// one. A lone write so costs no hand-over between threads at all, and under
// load a transaction costs two wake-ups: one for the next leader, one for all
// the writes it answers. Memory copies change only after the commit, and
// a write is answered only then. Checkpoints of the write-ahead log run on a
// thread of their own so that their fsync never stalls a commit.
//
// Because the memory copies follow this process's commits, one database file
// must be served by one pellumo-server process at a time.
class SqliteStorage final : public Storage,
                            private ScoreStore,
                            private DealStore,
                            private GuestStore {
  public:
    static std::unique_ptr<SqliteStorage> Open(const SqliteOptions& options, std::string* error);
    ~SqliteStorage() override;

    ScoreStore& Scores() override { return *this; }
    DealStore& Deals() override { return *this; }
    GuestStore& Guests() override { return *this; }

    // Period entries older than this are deleted as days go by; all-time
    // entries and the results log are kept.
    static constexpr int64_t kKeepDailyMs = 8LL * 86'400'000;
    static constexpr int64_t kKeepWeeklyMs = 5LL * 7 * 86'400'000;

  private:
    struct IndexId {
        int64_t board;
        int period;
        int64_t bucket;
        auto operator<=>(const IndexId&) const = default;
    };
    struct Entry {
        int64_t score;
        int64_t seq;
        int64_t achieved_ms;
    };
    struct LoadedIndex {
        bool lower_is_better = true;
        std::shared_mutex mutex;
        RankIndex index;
        IdTable<Entry> entries;  // by player
    };
    struct IndexOp {
        IndexId id;
        int64_t player;
        std::optional<Entry> before;
        Entry after;
    };
    // What one write changed, applied to memory once it is committed.
    struct Changes {
        std::vector<IndexOp> ops;
        std::vector<std::pair<std::string, int64_t>> new_players;
        std::vector<std::pair<std::string, int64_t>> new_boards;  // ids seen, cached after commit
        void Append(Changes&& other);
    };
    class WriteContext;
    struct Waiter;
    struct Job {
        std::function<StoreStatus(WriteContext&)> run;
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

    explicit SqliteStorage(SqliteOptions options);
    bool Init(std::string* error);

    // ScoreStore
    StoreStatus Submit(const ScoreSubmission& submission) override;
    std::optional<LeaderboardPage> Page(const LeaderboardQuery& query) override;
    int64_t ResultCount(const BoardSpec& board) override;
    // DealStore
    StoreStatus Submit(const DealSubmission& submission) override;
    std::optional<StoredDeal> Pick(const BoardSpec& board, uint64_t random) override;
    int64_t Count(const BoardSpec& board) override;
    // GuestStore
    std::optional<bool> Reserve(const std::string& name, const std::string& platform,
                                const std::string& app, int64_t now_ms) override;

    StoreStatus RunWrite(std::function<StoreStatus(WriteContext&)> fn);
    // Runs the group's writes as one transaction and hands over to the next
    // group's head; the caller is the group's head and the leader.
    void LeadGroup(const std::shared_ptr<Group>& group);
    void RunBatch(const std::vector<Job*>& batch);
    void CheckpointLoop();
    void Apply(const Changes& changes);
    StoreStatus SubmitScore(WriteContext& ctx, const ScoreSubmission& s);
    void Prune(WriteContext& ctx, int64_t board, int64_t now_ms);

    Lease AcquireReader();
    std::optional<int64_t> BoardId(sqlite::Database& db, const std::string& name);
    std::optional<int64_t> CommittedPlayer(const std::string& name);
    // Needs commit_mutex_ held.
    std::shared_ptr<LoadedIndex> LoadIndexLocked(const IndexId& id, bool lower_is_better);
    std::shared_ptr<LoadedIndex> GetIndex(const IndexId& id, bool lower_is_better);

    SqliteOptions options_;

    std::unique_ptr<sqlite::Database> writer_db_;  // the leader's only
    std::mutex queue_mutex_;
    std::condition_variable idle_cv_;  // no leader any more, for the destructor
    std::shared_ptr<Group> forming_;   // the next transaction; has writes only with a leader
    bool leading_ = false;
    bool stopping_ = false;
    int64_t next_seq_ = 1;                   // leader only
    std::map<int64_t, int64_t> pruned_day_;  // board -> day last pruned; leader only

    std::thread checkpointer_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_cv_;
    bool checkpoint_stop_ = false;

    // Held by the writer from BEGIN until memory matches the commit, and by a
    // reader while it fills a new index, so memory is always a committed state.
    std::mutex commit_mutex_;

    std::mutex indexes_mutex_;
    std::map<IndexId, std::shared_ptr<LoadedIndex>> indexes_;

    std::shared_mutex players_mutex_;
    NameTable player_ids_;
    std::unordered_map<int64_t, std::string> player_names_;

    std::mutex boards_mutex_;
    std::map<std::string, int64_t> board_ids_;

    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<sqlite::Database>> readers_;
};

}  // namespace pellumo::server
