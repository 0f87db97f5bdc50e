// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "server/scores/score_names.h"
#include "server/scores/storage.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// The challenge deals' rules over rows that only keep: a deal is stored on
// its first finished play; each distinct play (player and time) counts once
// towards its plays, its average and its best time; a pick is uniform over
// the board's deals.
class DealBook final : public DealStore {
  public:
    static constexpr int kMaxAttempts = 16;

    DealBook(ScoreRows& rows, ScoreNames& names) : rows_(rows), names_(names) {}

    StoreStatus Submit(const DealSubmission& submission) override;
    std::optional<StoredDeal> Pick(const BoardSpec& board, uint64_t random) override;
    int64_t Count(const BoardSpec& board) override;
    std::optional<DealStanding> Standing(const DealSubmission& submission) override;

    // The deal's counters after one more distinct play (`before` nullopt: its
    // first). best_player 0 stands for the player of this play.
    static DealRow AfterPlay(const std::optional<DealRow>& before, int64_t player, int64_t score,
                             int64_t now_ms);
    // The average time of the plays, rounded to the nearest ms.
    static int64_t AverageMs(const DealRow& row);

  private:
    ScoreRows& rows_;
    ScoreNames& names_;
};

}  // namespace pellumo::server
