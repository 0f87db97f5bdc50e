// The desktop's games client: pellumo-server's games service over HTTP. The
// player this installation signed in as, and its bearer token, are kept in
// the preferences; every request but the first sign-in carries the token.
#pragma once

#include <functional>
#include <string>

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
    // Answers ride on the HTTP client's Poll, which the frame loop runs.
    void Poll() override {}

    // What a screen asked for last ("leaderboards", "achievements"), for the
    // overlay and the driver.
    std::string lastScreenAsked;

  private:
    void Call(const std::string& what, engine::FormFields fields,
              std::function<void(const engine::HttpResponse&)> done);

    std::string url_;
    engine::HttpClient* http_;
    engine::Preferences* prefs_;
    const engine::Logger& log_;
    std::function<std::string()> nameToUse_;
    bool idToken_ = false, debugLog_ = false, active_ = false, signedIn_ = false;
};

}  // namespace pellumo::online
