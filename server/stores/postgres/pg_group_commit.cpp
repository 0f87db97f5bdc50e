// SPDX-License-Identifier: Apache-2.0
#include "server/stores/postgres/pg_group_commit.h"

#include <algorithm>

namespace pellumo::server::pg {

Result GroupCommit::Run(const char* sql, std::vector<Param> params, std::string order) {
    Job job{sql, std::move(params), std::move(order), Result(), false, false, {}};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&job);
    ++pending_;
    while (!job.done) {
        if (running_ < committers_ && !waiting_.empty()) {
            // This thread commits whatever waits, its own statement or not.
            std::vector<Job*> batch;
            while (!waiting_.empty() && batch.size() < max_batch_) {
                batch.push_back(waiting_.front());
                waiting_.pop_front();
            }
            ++running_;
            lock.unlock();
            RunBatch(batch);
            lock.lock();
            --running_;
            pending_ -= batch.size();
            for (Job* done : batch) {
                done->done = true;
                if (done != &job) done->wake.notify_one();
            }
            // The committer freed: the longest waiting caller that sleeps
            // takes the next batch (one that leads a batch of its own comes
            // back to it anyway).
            for (Job* next : waiting_) {
                if (next->asleep) {
                    next->wake.notify_one();
                    break;
                }
            }
            continue;
        }
        job.asleep = true;
        job.wake.wait(lock);
        job.asleep = false;
    }
    return std::move(job.result);
}

size_t GroupCommit::Pending() {
    std::lock_guard lock(mutex_);
    return pending_;
}

void GroupCommit::RunBatch(std::vector<Job*> batch) {
    if (batch.size() == 1) {
        batch.front()->result = pool_.RunAtomic(batch.front()->sql, batch.front()->params);
        return;
    }
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Job* a, const Job* b) { return a->order < b->order; });
    {
        Pool::Lease lease = pool_.Acquire();
        Connection* conn = lease.get();
        if (conn) {
            conn->ClearState();
            std::vector<Connection::Statement> statements;
            for (const Job* job : batch) statements.push_back({job->sql, &job->params});
            std::vector<Result> results;
            switch (conn->CommitTogether(statements, &results)) {
                case Connection::Together::kCommitted:
                    for (size_t i = 0; i < batch.size(); ++i)
                        batch[i]->result = std::move(results[i]);
                    return;
                case Connection::Together::kUnknown:
                    // Lost while committing: it may have committed. Every
                    // caller hears of a failure.
                    return;
                case Connection::Together::kNotCommitted:
                    if (!conn->Broken()) conn->Exec("ROLLBACK");
                    break;
            }
        }
    }
    // Nothing of the batch was committed: each statement alone, each with
    // its own outcome.
    for (Job* job : batch) job->result = pool_.RunAtomic(job->sql, job->params);
}

}  // namespace pellumo::server::pg
