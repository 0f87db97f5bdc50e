// SPDX-License-Identifier: Apache-2.0
// `GameCenterController`, the older leaderboard controller: two leaderboards
// of its own, named by the score centre's preference keys, reported one
// score at a time, with counters of its own. It runs only where a scene
// carries it, and the game's scenes do not: the score centre's Play Games
// half reports the same results to the configured leaderboards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/behaviour.h"

namespace pellumo {
class Localizer;
class MainCameraController;
namespace engine {
class PlayGamesClient;
}
}  // namespace pellumo

namespace pellumo::online {

class GameCenterController : public engine::Behaviour {
  public:
    // The shell may be missing.
    GameCenterController(const Localizer& language, engine::PlayGamesClient* client,
                         MainCameraController* shell = nullptr);
    ~GameCenterController() override;
    void Start() override;

    const std::string strLeaderboardScore = "grp.pavo3d.leaderboard.totalscore";
    const std::string strLeaderboardWinCount = "grp.pavo3d.leaderboard.wincount";
    int64_t iUnreportedBestScore = 0;
    int64_t iUnreportedCompletion = 0;
    int64_t iBestTimePast = 0;
    int64_t iWinCountPast = 0;
    // `App.IsInternetConnected()`; offline without it.
    std::function<bool()> isInternetConnected;

    void ReportTimeScoreDirectly(int64_t score);
    void ReportCountScore(int64_t score);
    void ReportCountScoreDirectly(int64_t iWinCountTotal);
    void ReportScore(int64_t score, const std::string& leaderboardID);
    void onClickLeaderboardButton();
    int32_t GetTotalWinCountToReport() const;
    int32_t GetBestScorePast() const;
    bool HaveUnreportedScore() const;

  private:
    // The first (the player's own) score of a leaderboard.
    void LoadLeaderboard(const std::string& leaderboardID);
    void LoadBothLeaderboards();
    void Message(const std::string& text);

    const Localizer& language_;
    engine::PlayGamesClient* client_;
    MainCameraController* shell_;
};

}  // namespace pellumo::online
