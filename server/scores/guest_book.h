// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "server/scores/score_names.h"
#include "server/scores/storage.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// Guest names: one guest per name, and never the name of a player who has
// submitted scores already.
class GuestBook final : public GuestStore {
  public:
    GuestBook(ScoreRows& rows, ScoreNames& names) : rows_(rows), names_(names) {}

    StoreStatus Reserve(const std::string& name, const std::string& platform,
                        const std::string& app, int64_t now_ms) override;

  private:
    ScoreRows& rows_;
    ScoreNames& names_;
};

}  // namespace pellumo::server
