// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "server/stores/games_store.h"
#include "server/stores/postgres/pg_db.h"

namespace pellumo::server {

// The games service's players, entries and progress in PostgreSQL.
class PgGamesStore final : public GamesStore {
  public:
    // Keeps a reference and does not own the pool, which must outlive the store.
    explicit PgGamesStore(pg::Pool& pool) : pool_(pool) {}

    // Sets player.id on success only.
    bool InsertPlayer(GamesPlayer& player) override;
    std::optional<GamesPlayer> FindPlayer(const std::string& token_hash) override;
    bool RenamePlayer(int64_t id, const std::string& name) override;
    // lower_is_better is not stored with the score, so a board needs the same direction on every
    // call.
    bool PutScoreIfBetter(const std::string& board, int64_t player, int64_t value,
                          bool lower_is_better) override;
    std::vector<GamesEntry> Top(const std::string& board, bool lower_first, int count) override;
    // lower_first must match the one given to Top for the two ranks to agree.
    std::optional<GamesEntry> Own(const std::string& board, bool lower_first,
                                  int64_t player) override;
    std::optional<int64_t> Progress(const std::string& achievement, int64_t player) override;
    bool RaiseProgress(const std::string& achievement, int64_t player, int64_t percent) override;

  private:
    pg::Pool& pool_;
};

}  // namespace pellumo::server
