// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellumo::server {

// Where the games service keeps its players, leaderboard entries and
// achievement progress. Rows in, rows out: which score is better and who may
// write what are the service's rules. Keeping the better of two values is one
// conditional write, never a read and then a write: two submissions of one
// player at once, on two threads or two server processes, must not leave the
// worse one.

struct GamesPlayer {
    int64_t id = 0;
    std::string name;
    std::string token_hash;  // SHA-256 of the bearer token; the token is never stored
};

struct GamesEntry {
    int64_t player = 0;
    std::string name;
    int64_t value = 0;
    int64_t rank = 0;  // 1 for the best
};

class GamesStore {
  public:
    virtual ~GamesStore() = default;

    // Sets player.id; false when nothing was stored.
    virtual bool InsertPlayer(GamesPlayer& player) = 0;
    virtual std::optional<GamesPlayer> FindPlayer(const std::string& token_hash) = 0;
    virtual bool RenamePlayer(int64_t id, const std::string& name) = 0;

    // Stores `value` unless the stored one is at least as good: lower where
    // `lower_is_better`, higher otherwise. False only when the store failed;
    // a value kept out by a better one is no failure.
    virtual bool PutScoreIfBetter(const std::string& board, int64_t player, int64_t value,
                                  bool lower_is_better) = 0;
    // The first `count` entries, best first; `lower_first` for boards where
    // the lower value is the better one.
    virtual std::vector<GamesEntry> Top(const std::string& board, bool lower_first, int count) = 0;
    virtual std::optional<GamesEntry> Own(const std::string& board, bool lower_first,
                                          int64_t player) = 0;

    virtual std::optional<int64_t> Progress(const std::string& achievement, int64_t player) = 0;
    // Stores `percent` unless the stored one is at least as high; false only
    // when the store failed.
    virtual bool RaiseProgress(const std::string& achievement, int64_t player, int64_t percent) = 0;
};

}  // namespace pellumo::server
