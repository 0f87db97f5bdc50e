// SPDX-License-Identifier: Apache-2.0
// The resources of the games service, named the same in the game and in
// pellumo-server: they come from the one configuration file both read.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace pellumo::common {

struct GamesIds {
    std::string bestTime = "CgkI8pellumoEAIQAQ";  // lower is better
    std::string winCount = "CgkI8pellumoEAIQAg";  // higher is better
    // For 100, 200, 300, 400 and 500 won games.
    std::array<std::string, 5> achievements{"CgkI8pellumoEAIQAw", "CgkI8pellumoEAIQBA",
                                            "CgkI8pellumoEAIQBQ", "CgkI8pellumoEAIQBg",
                                            "CgkI8pellumoEAIQBw"};
};

inline constexpr size_t kGamesIdLength = 18;

class Config;

// Reads games_best_time, games_won_games and games_achievement_1 to _5 over
// the defaults. Returns an error text (an identifier of the wrong shape, or
// two the same), or empty; on error `ids` is left as it was.
std::string ReadGamesIds(const Config& config, GamesIds& ids);
std::vector<std::string> GamesIdKeys();

}  // namespace pellumo::common
