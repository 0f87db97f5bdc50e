// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/score_protocol.h"
#include "server/base/clock.h"
#include "server/http/query.h"
#include "server/http/service_module.h"
#include "server/scores/daily_deal.h"
#include "server/scores/storage.h"

namespace pellumo::server {

inline constexpr std::string_view kSucceeded = common::kScoreSucceeded;
inline constexpr int64_t kPageRows = 10;

// The score tables of one product, named the way the game names them
// (common::ScoreTableName).
struct ScoreCatalogue {
    BoardSpec best_time;   // kind 1, lower is better
    BoardSpec completion;  // kind 2, higher is better
    BoardSpec deals;       // kind 3, the deals of finished games
    // The times of kind 1 that came with a move record which replayed: a
    // board of its own, which no request names, so only a replay writes it.
    BoardSpec verified_time;

    static ScoreCatalogue ForProduct(std::string_view product);
    // Kinds 1 and 2, or null.
    const BoardSpec* Leaderboard(std::string_view table) const;
};

// What the optional move record of a submission came to.
struct RecordCheck {
    bool sent = false;
    bool verified = false;
    std::string why;    // for a record sent and refused
    std::string bytes;  // the decoded record of a verified time
};

// Replays the "record" of a submission to `board` claiming `score`.
RecordCheck CheckMoveRecord(const Query& q, const BoardSpec& board, const BoardSpec& best_time,
                            int64_t score);

// The score centre: uAddScore, uAddGame, uGetScore, uGetTopScores, uGetGame
// and uGetRecord (common/score_protocol.h).
class ScoreService final : public ServiceModule {
  public:
    ScoreService(Storage& storage, ScoreCatalogue catalogue, std::string score_key, Clock clock,
                 std::function<uint64_t()> random);

    void Register(httplib::Server& http) override;

    Reply AddScore(const Query& query);
    Reply AddGame(const Query& query);
    Reply GetScore(const Query& query);
    Reply GetTopScores(const Query& query);
    Reply GetGame(const Query& query);
    // The move record of a player's fastest replayed time, for watching.
    Reply GetRecord(const Query& query);

    // The daily deal, drawn and its run tokens signed with `secret`; off
    // until this is called (before the routes are registered).
    void EnableDailyDeal(std::string secret) {
        daily_secret_ = std::move(secret);
        open_daily_ = std::make_unique<OpenDailyDeals>(daily_secret_);
    }
    Reply DailyDeal(const Query& query);
    Reply AddDaily(const Query& query);
    Reply GetDaily(const Query& query);
    // The board of deal `deal`: every player's first run of it.
    BoardSpec DailyBoard(int64_t deal) const;

  private:
    const BoardSpec* OrderedLeaderboard(const Query& q, Reply* refusal) const;
    bool SignatureMatches(std::string_view name, std::string_view score,
                          std::string_view hash) const;

    Storage& storage_;
    ScoreCatalogue catalogue_;
    std::string score_key_;
    Clock clock_;
    std::function<uint64_t()> random_;
    std::string daily_secret_;
    std::unique_ptr<OpenDailyDeals> open_daily_;  // with the daily deal only

    std::string RunToken(const std::string& player, int64_t deal, int64_t issued_ms) const;
    // The token of a missed deal played unranked: signed apart, so that no
    // uAddDaily takes it for a run token.
    std::string PracticeToken(const std::string& player, int64_t deal, int64_t issued_ms) const;
    // The player's streak as their daily boards show it at deal `current`.
    std::optional<Streak> StreakOf(const std::string& player, int64_t current);
};

}  // namespace pellumo::server
