#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellumo::server {

// Where the games service keeps its players, leaderboard entries and
// achievement progress. Rows in, rows out: which score is better and who may
// write what are the service's rules.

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

// What a write "if still as read" did.
enum class GamesWrite { kWritten, kChanged, kError };

class GamesStore {
  public:
    virtual ~GamesStore() = default;

    // Sets player.id; false when nothing was stored.
    virtual bool InsertPlayer(GamesPlayer& player) = 0;
    virtual std::optional<GamesPlayer> FindPlayer(const std::string& token_hash) = 0;
    virtual bool RenamePlayer(int64_t id, const std::string& name) = 0;

    virtual std::optional<int64_t> Score(const std::string& board, int64_t player) = 0;
    // Writes `value` only if the stored one is still `expected` (nullopt:
    // none is stored); kChanged otherwise, and the caller reads again. So two
    // servers raising the same player's score at once cannot undo each other.
    virtual GamesWrite PutScore(const std::string& board, int64_t player, int64_t value,
                                std::optional<int64_t> expected) = 0;
    // The first `count` entries, best first; `lower_first` for boards where
    // the lower value is the better one.
    virtual std::vector<GamesEntry> Top(const std::string& board, bool lower_first, int count) = 0;
    virtual std::optional<GamesEntry> Own(const std::string& board, bool lower_first,
                                          int64_t player) = 0;

    virtual std::optional<int64_t> Progress(const std::string& achievement, int64_t player) = 0;
    // As PutScore.
    virtual GamesWrite PutProgress(const std::string& achievement, int64_t player, int64_t percent,
                                   std::optional<int64_t> expected) = 0;
};

}  // namespace pellumo::server
