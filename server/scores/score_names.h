// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/base/flat_tables.h"
#include "server/stores/score_rows.h"

namespace pellumo::server {

// The ids of boards and players, remembered once read. An id never changes
// once given, so what is remembered stays true whoever else writes the same
// rows; what is not known yet is asked of the rows.
class ScoreNames {
  public:
    explicit ScoreNames(ScoreRows& rows) : rows_(rows) {}

    StoreStatus FindBoard(const std::string& name, int64_t* id);
    StoreStatus EnsureBoard(const std::string& name, bool lower_is_better, int64_t* id);
    StoreStatus FindPlayer(const std::string& name, int64_t* id);
    // The player's id, 0 when there is no such player yet; nullopt when the
    // rows cannot say.
    std::optional<int64_t> PlayerOrZero(const std::string& name);
    // A player a write created by name.
    void Learn(const std::string& name, int64_t id);
    // Names in the order of `ids`.
    StoreStatus Names(const std::vector<int64_t>& ids, std::vector<std::string>* names);

  private:
    ScoreRows& rows_;
    std::mutex boards_mutex_;
    std::map<std::string, int64_t> boards_;
    std::shared_mutex players_mutex_;
    NameTable player_ids_;
    std::unordered_map<int64_t, std::string> player_names_;
};

}  // namespace pellumo::server
