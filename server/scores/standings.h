// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "server/scores/score_names.h"
#include "server/scores/storage.h"
#include "server/stores/rank_store.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// The rules of the score centre, over rows that only keep (score_rows.h) and
// rank sets that only order (rank_store.h):
// - a submission merges into the player's entry of every period (all time,
//   the week, the day) by its rule: the best result, or a running total;
// - entries are ordered by score, then by who reached it first (the entry's
//   sequence number), so a tie never changes places;
// - daily and weekly entries are pruned some time after their period;
// - ranks and pages come from the rank sets, which are rebuilt from the rows
//   whenever they are not present, so losing them loses nothing.
//
// A submission is durable before it is answered: the rows are written first,
// in one batch that holds only if the player's entries are still as read
// (else they are read again and the merge done again), and the rank sets
// follow. A rank set that could not follow is dropped as soon as the rank
// store answers again, so it is rebuilt whole rather than served behind.

// The periods in the order of kAllPeriods.
using PeriodScores = std::array<std::optional<int64_t>, std::size(kAllPeriods)>;

// The new score of each period's entry after a submission of `score`, given
// the old ones (nullopt: no entry); nullopt where the entry stays as it is.
// kRunningTotal: the all-time entry takes the total when it grew, and each
// period's entry grows by as much.
PeriodScores MergeScores(MergeRule rule, bool lower_is_better, int64_t score,
                         const PeriodScores& old);

// Entries of buckets before these are pruned.
struct PruneCuts {
    int64_t daily = 0;
    int64_t weekly = 0;
};

class Standings final : public ScoreStore {
  public:
    // Period entries older than this are deleted as days go by; all-time
    // entries and the results log are kept.
    static constexpr int64_t kKeepDailyMs = 8LL * 86'400'000;
    static constexpr int64_t kKeepWeeklyMs = 5LL * 7 * 86'400'000;
    // Writes refused as no longer "as read" before a submission gives up.
    static constexpr int kMaxAttempts = 16;
    static PruneCuts CutsAt(int64_t now_ms);

    Standings(ScoreRows& rows, RankStore& ranks, ScoreNames& names)
        : rows_(rows), ranks_(ranks), names_(names) {}

    StoreStatus Submit(const ScoreSubmission& submission) override;
    std::optional<LeaderboardPage> Page(const LeaderboardQuery& query) override;
    int64_t ResultCount(const BoardSpec& board) override;
    StoreStatus KeepRecord(const BoardSpec& board, const std::string& player, int64_t score,
                           int64_t now_ms, const std::string& record) override;
    StoreStatus FindRecord(const BoardSpec& board, const std::string& player,
                           StoredRecord* found) override;

  private:
    // Reads the player's entries; `cached` lets the rank sets answer for
    // those they hold: a set may lag behind the rows but never runs ahead,
    // entries only ever get better, and the write checks what it read.
    bool ReadOld(int64_t player, const std::array<RankSetId, 3>& sets, bool cached,
                 std::array<std::optional<StandingEntry>, 3>* old);
    void Prune(int64_t board, int64_t now_ms);
    // Fills a set from the rows; false when that failed. Waits for a build
    // under way; BuildUnlessBusy leaves the set to it instead.
    bool Build(const RankSetId& set);
    void BuildUnlessBusy(const RankSetId& set);
    bool BuildLocked(const RankSetId& set);
    void Forget(const RankSetId& set);
    void DropStale();

    ScoreRows& rows_;
    RankStore& ranks_;
    ScoreNames& names_;

    std::mutex build_mutex_;  // one build at a time: a build of a million rows is heavy

    std::mutex sets_mutex_;
    std::set<RankSetId> built_;              // sets this process built or saw present
    std::set<RankSetId> stale_;              // sets that missed a write; dropped when possible
    std::map<int64_t, int64_t> pruned_day_;  // board -> day last pruned
};

}  // namespace pellumo::server
