#pragma once

#include <cstdint>
#include <string>

#include "engine/preferences.h"

namespace pellumo::services {

// The operations of the score-centre client (`MyScoreCenter`) and of the
// Play Games client that app services, advertising and the game controller
// call, in one place. The score-centre client implements it; the offline
// stand-in below answers for a player who is signed in nowhere, for the
// services' own tests and a game built without the client.
class OnlineSeams {
  public:
    virtual ~OnlineSeams() = default;
    // `MainCameraController.IsScoreSentToGooglePlay`.
    virtual bool IsScoreSentToGooglePlay() const = 0;
    // `MyDeze.StartupGooglePlayServiceDo`: Play Games sign-in.
    virtual void StartupGooglePlayServiceDo() = 0;
    // `MyScoreCenter.CheckUserLogin`: welcome and catch-up after a sign-in.
    virtual void CheckUserLogin() = 0;
    // `MyScoreCenter.GetTotalWinCountToReport` and `GetBestScorePast`.
    virtual int32_t GetTotalWinCountToReport() const = 0;
    virtual int32_t GetBestScorePast() const = 0;
    // `MyScoreCenter.GetUserName`: the registered name, else the guest name,
    // else "-".
    virtual std::string GetUserName() = 0;
};

// The registered name ("username") when it is longer than one character,
// else the stored guest name ("guestusername") when it looks like one,
// else "-". Characters are counted, not bytes.
std::string StoredUserName(const engine::Preferences* prefs);
// Whether "username" holds a registered name (longer than one character).
bool HasRegisteredName(const engine::Preferences* prefs);
// Characters of a UTF-8 text.
size_t CharacterCount(const std::string& s);

// Signed in nowhere: results go nowhere, sign-in "fails" and logs so, the
// counts are what the settings keep from earlier runs (1068 and 1067), and
// the name is the stored one, asking no one for a guest name.
class OfflineSeams final : public OnlineSeams {
  public:
    explicit OfflineSeams(const engine::Preferences* prefs) : prefs_(prefs) {}
    bool IsScoreSentToGooglePlay() const override { return false; }
    void StartupGooglePlayServiceDo() override;
    void CheckUserLogin() override {}
    int32_t GetTotalWinCountToReport() const override;
    int32_t GetBestScorePast() const override;
    std::string GetUserName() override { return StoredUserName(prefs_); }

  private:
    const engine::Preferences* prefs_;
};

}  // namespace pellumo::services
