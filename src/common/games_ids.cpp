// SPDX-License-Identifier: Apache-2.0
#include "common/games_ids.h"

#include <cctype>
#include <set>

#include "common/config.h"
#include "common/text.h"

namespace pellumo::common {

namespace {

// Overlays configured resource identifiers on the ones passed in and checks the result.
// ReadGamesIds works on a copy and assigns it back only when every identifier passed.
bool WellShaped(const std::string& id) {
    if (id.size() != kGamesIdLength) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

std::vector<std::string> GamesIdKeys() {
    std::vector<std::string> keys{"games_best_time", "games_won_games"};
    for (int k = 1; k <= 5; ++k) keys.push_back("games_achievement_" + std::to_string(k));
    return keys;
}

std::string ReadGamesIds(const Config& config, GamesIds& ids) {
    GamesIds next = ids;
    // The slots must follow the order of GamesIdKeys, since both are indexed by the same i.
    std::vector<std::string*> slots{&next.bestTime, &next.winCount};
    for (auto& a : next.achievements) slots.push_back(&a);
    const auto keys = GamesIdKeys();
    std::set<std::string> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto v = config.Get(keys[i])) *slots[i] = std::string(Trim(*v));
        if (!WellShaped(*slots[i])) return keys[i] + " must be 18 letters, digits, '-' or '_'";
        // Defaults count too: setting games_best_time to the default win count identifier, with
        // games_won_games absent, fails at games_won_games.
        if (!seen.insert(*slots[i]).second) return keys[i] + " names a resource already named";
    }
    ids = next;
    return {};
}

}  // namespace pellumo::common
