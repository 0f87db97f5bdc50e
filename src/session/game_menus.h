// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "session/mydeze_fwd.h"

namespace pellumo::session {

// The menus and scenes the toolbar and the dialogs open: More, the game
// menu and Info, the option, store, score and login scenes, the pages of
// the app services, and the registry of dialog commands (every code's one
// action). Defined in session/mydeze_toolbar.cpp.
class GameMenus {
  public:
    explicit GameMenus(MyDeze& game) : game_(game) {}

    // The registry of dialog commands: every code's one action.
    void RegisterDialogCommands();

    void onClickMore();
    void onClickGame();
    void OnClickInfo();
    std::string GetInfoString() const;
    // What this game knows of the player's record: the score centre's
    // figures with the games won here that it has not counted yet (after a
    // restart offline it knows none of them).
    int32_t KnownBestScore() const;
    int32_t KnownWinCount() const;
    // The best time as shown, "–" while there is none.
    std::string KnownBestScoreText() const;
    void onClickOption();
    void onClickStore();
    void onClickHelp();
    void onClickGotoHP();
    void onClickReviewThisProduct();
    void onClickShare();
    // The score and login scenes come with their own controllers; these
    // handlers load them when they are there.
    void onClickScore(int iForGooglePlay);
    void onClickLogin();
    // Opens the account screens whoever is signed in (the option scene's
    // Account button).
    void onClickGroup();
    std::string GetUserName() const;
    bool IsLoggedInAsRegisteredName() const;
    void SetGroupIndexText();

  private:
    void OnClickShowInfo();
    // The click, the scene, and the panels closed.
    void OpenScene(const char* name);

    MyDeze& game_;
    std::string txtGroup;
};

}  // namespace pellumo::session
