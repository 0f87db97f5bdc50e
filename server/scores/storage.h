// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/deal_text.h"
#include "server/base/periods.h"
#include "server/stores/score_rows.h"
#include "server/stores/store_status.h"

namespace pellumo::server {

// What the score and guest services ask of the score centre: scores and
// their standings, the deals of the challenge, guest names. The HTTP services
// see only these interfaces. ScoreCentre (score_centre.h) answers them with
// the rules of the standings over two stores, the durable rows and the rank
// sets (server/stores/), whichever back end holds those: SQLite, PostgreSQL,
// Redis or memory. The accounts and the games have stores of their own
// beside them in server/stores/.

// A leaderboard: its table name and whether a lower score is better.
struct BoardSpec {
    std::string name;
    bool lower_is_better = true;
};

// How a submitted score merges with what the player already has.
enum class MergeRule {
    // Every submission is one result (a play). All are kept in the results
    // log, and in each period the player's entry is the best result of it.
    kBestResult,
    // The submission is the player's running total (such as games won). The
    // all-time entry takes it when it is higher, never lower, so a stale or
    // replayed submission changes nothing; each period's entry adds what the
    // total grew by within that period. Only for higher-is-better boards.
    kRunningTotal,
};

struct ScoreSubmission {
    BoardSpec board;
    std::string player;
    int64_t score = 0;
    MergeRule rule = MergeRule::kBestResult;
    int64_t now_ms = 0;
};

struct LeaderboardRow {
    int64_t rank = 0;  // 1-based position in the list
    std::string player;
    int64_t score = 0;
    int64_t achieved_ms = 0;  // when the entry reached its score
};

struct LeaderboardPage {
    std::vector<LeaderboardRow> rows;
    int64_t player_rank = 0;  // 0: the player has no entry in this period
    int64_t player_score = 0;
    int64_t total = 0;  // entries in this period
};

struct LeaderboardQuery {
    BoardSpec board;
    Period period = Period::kAllTime;
    int64_t now_ms = 0;
    std::string player;
    int64_t offset = 0;
    int64_t limit = 10;
};

// A move record kept with a player's time.
struct StoredRecord {
    int64_t score = 0;
    int64_t at_ms = 0;
    std::string record;
};

class ScoreStore {
  public:
    virtual ~ScoreStore() = default;
    virtual StoreStatus Submit(const ScoreSubmission& submission) = 0;
    virtual std::optional<LeaderboardPage> Page(const LeaderboardQuery& query) = 0;
    // Only the player's own rank, score and the total (limit 0, cheaper).
    std::optional<LeaderboardPage> Standing(LeaderboardQuery query) {
        query.limit = 0;
        return Page(query);
    }
    // Results kept in the log of a board (every accepted best-result submission).
    virtual int64_t ResultCount(const BoardSpec& board) = 0;
    // Keeps the record of a replayed time, when it is the player's first or
    // fastest on the board (kDuplicate: an equal or faster one is kept).
    virtual StoreStatus KeepRecord(const BoardSpec& board, const std::string& player, int64_t score,
                                   int64_t now_ms, const std::string& record) = 0;
    // The record kept for the player on the board (kNotFound: none).
    virtual StoreStatus FindRecord(const BoardSpec& board, const std::string& player,
                                   StoredRecord* found) = 0;
};

struct DealSubmission {
    BoardSpec board;
    std::string player;
    int64_t score = 0;  // the time achieved on the deal
    common::Deal deal{};
    int64_t now_ms = 0;
};

struct StoredDeal {
    int64_t id = 0;
    common::Deal deal{};
    int64_t plays = 0;       // distinct finished plays
    int64_t average_ms = 0;  // their average time, rounded
    int64_t best_ms = 0;
    std::string best_player;
    std::string first_player;
    int64_t first_ms = 0;
    int64_t last_ms = 0;
};

class DealStore {
  public:
    virtual ~DealStore() = default;
    virtual StoreStatus Submit(const DealSubmission& submission) = 0;
    // A deal chosen uniformly from those stored (`random` picks it), or none.
    virtual std::optional<StoredDeal> Pick(const BoardSpec& board, uint64_t random) = 0;
    virtual int64_t Count(const BoardSpec& board) = 0;
    // Where the submission's time stands among the deal's other players
    // (nobody when the deal is not stored); nullopt when the store failed.
    virtual std::optional<DealStanding> Standing(const DealSubmission& submission) = 0;
};

class GuestStore {
  public:
    virtual ~GuestStore() = default;
    // Stores `name` if no guest or player has it yet; kDuplicate when it is taken.
    virtual StoreStatus Reserve(const std::string& name, const std::string& platform,
                                const std::string& app, int64_t now_ms) = 0;
};

class Storage {
  public:
    virtual ~Storage() = default;
    virtual ScoreStore& Scores() = 0;
    virtual DealStore& Deals() = 0;
    virtual GuestStore& Guests() = 0;
};

}  // namespace pellumo::server
