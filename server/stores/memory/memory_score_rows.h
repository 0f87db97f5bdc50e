// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "server/stores/score_rows.h"

namespace pellumo::server {

// Score rows in memory, for the services' own tests: what a back end must do,
// in the simplest form. `fail` makes every call fail from then on, as a store
// that went down.
class MemoryScoreRows final : public ScoreRows {
  public:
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

    void SetFailing(bool failing);
    // Runs `hook` once, at the start of the next CommitScore: another
    // writer's turn between someone's read and their write.
    void BeforeNextCommit(std::function<void()> hook);
    // Entries of every list, for tests that compare what was stored.
    std::map<std::pair<StandingKey, int64_t>, StandingEntry> AllEntries();

  private:
    // The id of a player that is known; 0 when it would have to be created.
    int64_t Known(const PlayerRef& player) const;
    int64_t Create(const PlayerRef& player);
    DealRow* Deal(int64_t board, const common::Deal& deal);

    std::mutex mutex_;
    bool failing_ = false;
    std::function<void()> before_commit_;
    std::map<std::string, int64_t> boards_;
    std::map<std::string, int64_t> players_;
    std::vector<std::string> player_names_;                             // id - 1
    std::map<std::pair<StandingKey, int64_t>, StandingEntry> entries_;  // (key, player)
    std::map<int64_t, int64_t> results_;                                // board -> rows in the log
    int64_t next_seq_ = 1;
    std::vector<DealRow> deals_;                             // id - 1
    std::set<std::tuple<int64_t, int64_t, int64_t>> plays_;  // deal, player, score
    std::set<std::string> guests_;
    std::map<std::pair<int64_t, int64_t>, RecordRow> records_;  // (board, player) -> record
};

}  // namespace pellumo::server
