// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "services/online_seams.h"
#include "services/services_config.h"
#include "ui/localization.h"

namespace pellumo {
class MainCameraController;
}  // namespace pellumo

namespace pellumo::services {

// The `App` component of the game scene: the connectivity watcher, with the
// one-time online log-in once the connection holds, and the outward links
// and sharing that the game controller's handlers (`onClickHelp`,
// `onClickGotoHP`, `onClickReviewThisProduct`, `onClickShare`) delegate to.
class AppServices : public engine::Behaviour {
  public:
    // The share texts are in the game's `language`. The shell tells of a
    // share; it may be missing in tests of the services alone.
    explicit AppServices(const Localizer& language, ServicesConfig config,
                         MainCameraController* shell = nullptr);
    ~AppServices() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override { isPaused = !hasFocus; }
    void OnApplicationPause(bool paused) override { isPaused = paused; }

    ServicesConfig config;
    bool isPaused = false;
    bool bLogginChecked = false;

    // --- connectivity ------------------------------------------------------
    // What the latest check found; offline until one succeeds.
    bool bInternetConnected = false;
    bool IsInternetConnected() const { return bInternetConnected; }
    static constexpr double kWaitWhenConnected = 10.0;
    static constexpr double kWaitWhenOffline = 1.0;
    // The score centre and Play Games, which the game sets up; nothing in
    // tests of the services alone.
    OnlineSeams* online = nullptr;
    // The one-time log-in; by default the score centre's and Play Games'.
    std::function<void()> startOnlineLogin;
    int checksSent = 0;   // for the driver and tests
    double lastWait = 0;  // the wait chosen after the latest cycle

    // --- store and links ---------------------------------------------------
    // The installer the configuration pretends, else the system's answer.
    std::string InstallerPackageName() const;
    std::string GetStoreName() const;  // logs the store
    std::string GetGameRatingLink() const;
    std::string HomePage() const;
    std::string HelpPage() const;
    void onClickReviewThisProduct();
    void onClickGotoHP();
    void onClickHelp();

    // --- sharing -------------------------------------------------------------
    // The best time's text ("m:ss"); the game controller supplies its own.
    std::function<std::string(int32_t)> timeScoreText;
    // The desktop has no share sheet: the text goes to the clipboard and the
    // player is told so. An Android share intent needs no word from us.
    bool tellWhenShared = true;
    std::string GetTwitterMessage(bool bNeedSharpCode, bool bTwitter) const;
    void onClickShare();

  private:
    engine::Engine* RunningEngine() const { return engine(); }
    void Click() const;
    void OpenLink(const std::string& url) const;
    const engine::Preferences* Prefs() const { return engine() ? E().preferences : nullptr; }
    const Localizer& language_;
    MainCameraController* shell_;
    void BeginCycle();
    void EndCycle();
    std::string lastError_;
};

}  // namespace pellumo::services
