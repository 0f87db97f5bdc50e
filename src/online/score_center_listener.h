// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace pellumo::online {

// What the score-centre client tells the game, through the one listener the
// game sets; a client without one tells nobody.
class ScoreCenterListener {
  public:
    virtual ~ScoreCenterListener() = default;
    // `MyDeze.ShowLoginGameCenterMessage(bForce)`: results wait for a log-in
    // (`force`: say so even when said before); `playGames` when the sign-in
    // asked for is Play Games' (the player chose it), else the score centre's.
    virtual void ShowLoginNotice(bool force, bool playGames) = 0;
    // `GetTableView(k).ReloadData()`: a page of table `kind` arrived. The
    // score scene draws its tables anew every frame, so it needs no word.
    virtual void TableLoaded(int /*kind*/) {}
};

}  // namespace pellumo::online
