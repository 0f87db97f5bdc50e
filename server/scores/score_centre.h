// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "server/scores/deal_book.h"
#include "server/scores/guest_book.h"
#include "server/scores/score_names.h"
#include "server/scores/standings.h"
#include "server/scores/storage.h"
#include "server/stores/rank_store.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// The score centre's services over a back end: its durable rows and its rank
// sets. Every back end is this with other stores under it. A rank store that
// is not Shared() sees only this process's writes: with several processes on
// one database, each needs a shared one.
class ScoreCentre : public Storage {
  public:
    ScoreCentre(std::unique_ptr<ScoreRows> rows, std::unique_ptr<RankStore> ranks)
        : rows_(std::move(rows)),
          ranks_(std::move(ranks)),
          names_(*rows_),
          standings_(*rows_, *ranks_, names_),
          deals_(*rows_, names_),
          guests_(*rows_, names_) {}

    ScoreStore& Scores() override { return standings_; }
    DealStore& Deals() override { return deals_; }
    GuestStore& Guests() override { return guests_; }

    ScoreRows& rows() { return *rows_; }
    RankStore& ranks() { return *ranks_; }

  private:
    std::unique_ptr<ScoreRows> rows_;
    std::unique_ptr<RankStore> ranks_;
    ScoreNames names_;
    Standings standings_;
    DealBook deals_;
    GuestBook guests_;
};

}  // namespace pellumo::server
