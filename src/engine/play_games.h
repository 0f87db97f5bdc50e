// SPDX-License-Identifier: Apache-2.0
// The games platform's client as the game sees it: sign-in, the player,
// two screens, one's own leaderboard entry, score and achievement reports.
// The desktop speaks to pellumo-server's games service; a phone build puts
// the platform's own client behind the same calls (docs/android.md).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pellumo::engine {

// Every call returns at once; its answer comes later, on the main thread,
// from the frame's Poll(), never from inside the call itself.
class PlayGamesClient {
  public:
    using Done = std::function<void(bool success)>;
    // The local player's own entry on one leaderboard: success, then value.
    using Entry = std::function<void(bool success, int64_t value)>;

    virtual ~PlayGamesClient() = default;

    // Configuration: ask for an ID token at sign-in, log the client's own
    // traffic, make this client the one the game's social calls go to.
    virtual void Configure(bool requestIdToken) = 0;
    virtual void SetDebugLog(bool on) = 0;
    virtual void Activate() = 0;

    virtual void SignIn(Done done) = 0;
    virtual bool IsSignedIn() const = 0;
    // This installation has signed in before, so a sign-in needs no question
    // to the player (a phone's client signs in silently then).
    virtual bool HasSignedInBefore() const = 0;
    // Empty while signed out.
    virtual std::string PlayerId() const = 0;
    virtual std::string PlayerName() const = 0;

    virtual void ShowLeaderboards() = 0;
    virtual void ShowAchievements() = 0;

    virtual void LoadOwnEntry(const std::string& leaderboardId, Entry done) = 0;
    virtual void ReportScore(const std::string& leaderboardId, int64_t score, Done done) = 0;
    // Progress in per cent, 0 to 100.
    virtual void ReportProgress(const std::string& achievementId, double percent, Done done) = 0;

    // Delivers the answers that have arrived.
    virtual void Poll() = 0;
};

}  // namespace pellumo::engine
