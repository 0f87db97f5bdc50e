// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "rules/move_record.h"
#include "session/mydeze_fwd.h"

namespace pellumo::session {

// The game playing itself on the controller's board: the demo (a fixed deal,
// revealed and opened as a real game, then one removal every 2 s by the tap
// rule) and the watching of a stored move record at the pace it was played.
// Neither scores or earns a coin. It keeps the run count, so that the timed
// steps of a stopped run know they are not the running one's, and the record
// watched. Defined in session/mydeze_demo.cpp and session/mydeze_watch.cpp.
class DemoPlayer {
  public:
    explicit DemoPlayer(MyDeze& game) : game_(game) {}

    static const int (&DemoDealTable())[144][2];
    // The Demo button: starts a demo, or stops the one running.
    void CheckToDemo();
    void StopDemo();
    std::string GetDemoName(bool bDemoStarted0) const;
    // The next automatic step of the running demo or watched record, once
    // play has begun.
    void StartAutoMovingQiziForKenbo();

    // A stored move record played back on this board at its own pace.
    bool StartWatching(rules::MoveRecord record);
    bool IsWatching() const;
    // A watched record (running or at its end) rather than the demo deal.
    bool PlaysARecord() const { return bWatching; }
    // The watched game is over.
    void RecordOver() { bWatching = false; }
    // Called after each watched step that has a time, with its index.
    std::function<void(size_t)> onWatchedStep;

  private:
    void StartDemoGame();
    void BackSpriteKenbo(int iRun);
    CCQizi* GetOneSameQiziForKenbo() const;
    bool DemoStillRunning(int iRun) const;
    void WatchNext(int iRun);
    void WatchStep(int iRun);
    // Hands the draw that follows step `k` of the watched record, if any,
    // to the rules, so the board draws what the game drew.
    void GiveWatchedDraw(size_t k);

    MyDeze& game_;
    // Counts demo starts, so that the timed steps of a stopped demo know
    // they are not the running one's.
    int iDemoRun = 0;
    bool bWatching = false;
    rules::MoveRecord watched;
    size_t watchedStep = 0;
};

}  // namespace pellumo::session
