// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "server/stores/postgres/pg_db.h"
#include "server/stores/postgres/pg_group_commit.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// The score centre's rows in PostgreSQL, shared by every server process.
// Each commit is one transaction. Score submissions that arrive together
// share one (GroupCommit): one flush of the log for many. A score submission
// is one statement (the
// pellumo_commit_score function): each entry is an UPDATE ... WHERE seq =
// expected or an INSERT ... ON CONFLICT DO NOTHING, so of two processes
// writing one player's entry the second waits for the first's row, sees its
// sequence and is refused. A deal play takes its locks with SELECT ... FOR
// UPDATE.
class PgScoreRows final : public ScoreRows {
  public:
    explicit PgScoreRows(pg::Pool& pool) : pool_(pool) {}
    // Owning its pool, as a test's store does.
    explicit PgScoreRows(std::unique_ptr<pg::Pool> pool)
        : owned_(std::move(pool)), pool_(*owned_) {}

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

    // Submissions not yet answered by the database.
    size_t SubmissionsPending() { return commits_.Pending(); }

    // Batches of submissions committed at once, and the most one batch takes.
    // One: a batch waits mostly for the disk, and the next one takes every
    // submission that came meanwhile; more committers made smaller batches,
    // each with its own commit, for no shorter wait.
    static constexpr int kCommitters = 1;
    static constexpr size_t kMaxBatch = 32;

  private:
    std::unique_ptr<pg::Pool> owned_;
    pg::Pool& pool_;
    pg::GroupCommit commits_{pool_, kCommitters, kMaxBatch};
};

}  // namespace pellumo::server
