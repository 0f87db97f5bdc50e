// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace pellumo::services {

// What app services, advertising and the game controller ask of the
// score-centre client (`MyScoreCenter`) and of the Play Games client. The
// online clients implement it; until they exist `SignedOutOnline` answers
// for them, and a test may put its own in their place.
class OnlineSeams {
  public:
    virtual ~OnlineSeams() = default;
    // `MainCameraController.IsScoreSentToGooglePlay`: results go to Play
    // Games rather than to the score centre.
    virtual bool IsScoreSentToGooglePlay() const = 0;
    // `MyDeze.StartupGooglePlayServiceDo`: the Play Games sign-in.
    virtual void StartupGooglePlayServiceDo() = 0;
    // `MyScoreCenter.CheckUserLogin`: the score centre's log-in and catch-up.
    virtual void CheckUserLogin() = 0;
    // The one-time log-ins after the connection has held: the Play Games
    // sign-in when results go there, and the score centre's check.
    virtual void StartOnlineLogins() {
        if (IsScoreSentToGooglePlay()) StartupGooglePlayServiceDo();
        CheckUserLogin();
    }
    // `MyScoreCenter.GetTotalWinCountToReport` and `GetBestScorePast`.
    virtual int32_t GetTotalWinCountToReport() const = 0;
    virtual int32_t GetBestScorePast() const = 0;
    // `MyScoreCenter.GetUserName`: the name the player goes by, or "-".
    virtual std::string GetUserName() const = 0;
};

// A player signed in nowhere, over the settings of `engine`: results go to
// the score centre, the Play Games sign-in fails (and logs so), and the
// counts are what the settings keep from earlier runs, as the client's
// offline load reads them.
class SignedOutOnline : public OnlineSeams {
  public:
    explicit SignedOutOnline(const engine::Engine& engine) : engine_(engine) {}
    bool IsScoreSentToGooglePlay() const override { return false; }
    void StartupGooglePlayServiceDo() override;
    void CheckUserLogin() override {}
    int32_t GetTotalWinCountToReport() const override;
    int32_t GetBestScorePast() const override;
    // The registered name ("username") when it is longer than one
    // character, else the stored guest name when it looks like one, else "-".
    std::string GetUserName() const override;

  private:
    const engine::Engine& engine_;
};

}  // namespace pellumo::services
