// SPDX-License-Identifier: Apache-2.0
// The desktop's games client: pellumo-server's games service over HTTP. The
// player this installation signed in as, and its bearer token, are kept in
// the preferences; every request but the first sign-in carries the token.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/play_games.h"

namespace pellumo::engine {
class Preferences;
}

namespace pellumo::online {

inline constexpr const char* kGamesPlayerKey = "games_player_id";
inline constexpr const char* kGamesNameKey = "games_player_name";
inline constexpr const char* kGamesTokenKey = "games_token";

// One entry of a leaderboard as the games service lists it.
struct GamesBoardEntry {
    int64_t rank = 0;
    std::string name;
    int64_t value = 0;
    bool operator==(const GamesBoardEntry&) const = default;
};

// The top of one leaderboard, best first, and the player's own entry when
// the player has one.
struct GamesBoardList {
    std::vector<GamesBoardEntry> top;
    std::optional<GamesBoardEntry> own;
    bool operator==(const GamesBoardList&) const = default;
};

// An achievement's identifier and the player's progress in per cent.
using GamesAchievementRow = std::pair<std::string, int>;

// The replies of /games/top (at most `maxRows` entries taken) and of
// /games/achievements; nothing when a reply is not of that shape.
std::optional<GamesBoardList> ParseTopReply(std::string_view body, size_t maxRows);
std::optional<std::vector<GamesAchievementRow>> ParseAchievementsReply(std::string_view body);

// The largest reply of /games/top: a row is under 300 bytes and a screen asks
// for a few hundred at most. Every other reply of the games service is a line
// or a few dozen and takes the HTTP client's default of 64 KiB.
inline constexpr size_t kGamesTopReplyLimit = 1024 * 1024;

// The two screens of the games service.
enum class GamesScreen { kLeaderboards, kAchievements };

class GamesServiceClient final : public engine::PlayGamesClient {
  public:
    // `serverUrl` empty: every call fails. `nameToUse` gives the name to sign
    // in with: the registered one when there is one, else the guest name.
    // What it does goes to `log` (the game's).
    GamesServiceClient(std::string serverUrl, engine::HttpClient* http, engine::Preferences* prefs,
                       const engine::Logger& log, std::function<std::string()> nameToUse);
    ~GamesServiceClient() override;

    void Configure(bool requestIdToken) override { idToken_ = requestIdToken; }
    void SetDebugLog(bool on) override { debugLog_ = on; }
    void Activate() override { active_ = true; }
    void SignIn(Done done) override;
    bool IsSignedIn() const override { return signedIn_; }
    std::string PlayerId() const override;
    std::string PlayerName() const override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void LoadOwnEntry(const std::string& leaderboardId, Entry done) override;
    void ReportScore(const std::string& leaderboardId, int64_t score, Done done) override;
    void ReportProgress(const std::string& achievementId, double percent, Done done) override;
    bool HasSignedInBefore() const override;
    // Answers ride on the HTTP client's Poll, which the frame loop runs.
    void Poll() override {}

    // What the screens show: the top `count` entries of a leaderboard with
    // the player's own, and the player's progress on every achievement.
    // Nothing when the request or its reply went wrong.
    void LoadTop(const std::string& leaderboardId, int count,
                 std::function<void(std::optional<GamesBoardList>)> done);
    void LoadAchievements(
        std::function<void(std::optional<std::vector<GamesAchievementRow>>)> done);
    // Opens a screen: the overlay that draws them, set by the game scene.
    std::function<void(GamesScreen)> showScreen;

    // What a screen asked for last ("leaderboards", "achievements"), for the
    // overlay and the driver.
    std::string lastScreenAsked;

  private:
    void Call(const std::string& what, engine::FormFields fields,
              std::function<void(const engine::HttpResponse&)> done,
              size_t replyLimit = engine::kDefaultReplyLimit);

    std::string url_;
    engine::HttpClient* http_;
    engine::Preferences* prefs_;
    const engine::Logger& log_;
    std::function<std::string()> nameToUse_;
    bool idToken_ = false, debugLog_ = false, active_ = false, signedIn_ = false;
};

}  // namespace pellumo::online
