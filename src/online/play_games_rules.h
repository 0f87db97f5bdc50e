// SPDX-License-Identifier: Apache-2.0
// The games platform's rules that need no client: where results go, the achievement progress a win
// count earns and when the player's standing counts as loaded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/games_ids.h"
#include "engine/settings.h"

namespace pellumo::online {

using PlayGamesIds = common::GamesIds;

// Results go to the games platform when the player chose it (the setting
// 1070, 1 when never stored) and is signed in there.
bool ResultsGoToPlayGames(engine::Settings settings, bool signedIn);

// Whether the one-time log-ins at start sign in to the games platform: the
// player chose it in the options (1070 stored as 1), or has signed in there
// before and not chosen the score centre since. Asked before anyone is
// signed in, unlike where results go.
bool SignInToPlayGamesAtStart(engine::Settings settings, bool signedInBefore);

struct AchievementProgress {
    int index;    // 0 to 4
    int percent;  // 1 to 100
    bool operator==(const AchievementProgress&) const = default;
};

// One full achievement per hundred won games, then the part of the next
// hundred; nothing beyond the fifth.
std::vector<AchievementProgress> AchievementProgressFor(int64_t wonGames);

// The player's standing is loaded when both leaderboards answered with
// success; a failed answer does not count. Says "ready" once.
class StandingAnswers {
  public:
    enum Board { kBestTime = 0, kWinCount = 1 };
    void Reset() { got_ = {false, false}, told_ = false; }
    // True exactly when this answer completes the pair for the first time.
    bool Answer(Board board, bool success);

  private:
    std::array<bool, 2> got_{false, false};
    bool told_ = false;
};

}  // namespace pellumo::online
