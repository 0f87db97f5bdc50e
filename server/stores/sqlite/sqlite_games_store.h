// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/stores/games_store.h"
#include "server/stores/sqlite/sqlite_db.h"

namespace pellumo::server {

// The games service's players, entries and progress in a SQLite file of their
// own. One connection behind a lock: a player sends a handful of requests per
// won game.
class SqliteGamesStore final : public GamesStore {
  public:
    static std::unique_ptr<SqliteGamesStore> Open(const std::string& path, bool wal,
                                                  std::string* error);

    bool InsertPlayer(GamesPlayer& player) override;
    std::optional<GamesPlayer> FindPlayer(const std::string& token_hash) override;
    bool RenamePlayer(int64_t id, const std::string& name) override;
    bool PutScoreIfBetter(const std::string& board, int64_t player, int64_t value,
                          bool lower_is_better) override;
    std::vector<GamesEntry> Top(const std::string& board, bool lower_first, int count) override;
    std::optional<GamesEntry> Own(const std::string& board, bool lower_first,
                                  int64_t player) override;
    std::optional<int64_t> Progress(const std::string& achievement, int64_t player) override;
    bool RaiseProgress(const std::string& achievement, int64_t player, int64_t percent) override;

  private:
    explicit SqliteGamesStore(std::unique_ptr<sqlite::Database> db) : db_(std::move(db)) {}

    std::mutex mutex_;
    std::unique_ptr<sqlite::Database> db_;
};

}  // namespace pellumo::server
