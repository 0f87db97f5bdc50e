// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "server/stores/postgres/pg_db.h"

namespace pellumo::server::pg {

// Statements that are each a whole transaction, committed several to one
// transaction when they arrive together: one commit, one flush of the
// write-ahead log, for many requests. Each caller still returns only once
// its own statement is committed (or known to have failed).
//
// No statement waits for a window to fill. Up to `committers` batches run
// at once; a statement that arrives while they are all busy waits for the
// next free one, which takes every statement waiting by then (at most
// `max_batch`). So a lone statement runs at once, as a transaction of its
// own, and batches grow only as fast as the database falls behind.
//
// A batch is all or nothing: when one of its statements fails (a stale
// entry, a deadlock), nothing of it is committed and each of its statements
// runs again alone, so every caller gets its own statement's outcome. A
// connection lost during COMMIT leaves the outcome unknown: each caller of
// the batch gets a failure, never a success.
class GroupCommit {
  public:
    GroupCommit(Pool& pool, int committers, size_t max_batch)
        : pool_(pool), committers_(committers), max_batch_(max_batch) {}

    // `order` ranks the statement in its batch: statements that lock the
    // same rows (one player's) in one order in every batch cannot deadlock
    // each other's batches.
    Result Run(const char* sql, std::vector<Param> params, std::string order);
    // Statements not yet answered: waiting for a committer or in a batch.
    size_t Pending();

  private:
    struct Job {
        const char* sql;
        std::vector<Param> params;
        std::string order;
        Result result;
        bool done = false;
        bool asleep = false;
        // Its own, so that a finished batch wakes its callers and one
        // successor, not every thread that waits.
        std::condition_variable wake;
    };
    void RunBatch(std::vector<Job*> batch);

    Pool& pool_;
    const int committers_;
    const size_t max_batch_;
    std::mutex mutex_;
    std::deque<Job*> waiting_;
    int running_ = 0;
    size_t pending_ = 0;
};

}  // namespace pellumo::server::pg
