// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/math.h"
#include "rules/one_move.h"
#include "rules/reachability.h"
#include "session/mydeze_fwd.h"

namespace pellumo::session {

// The rules of play on the controller's board: the kind test and the
// reachability rule read through a `rules::BoardView` (session/mydeze_reach.cpp),
// the tap rule and what carries it out, removal steps, the current tile and
// undo (session/mydeze_rules.cpp), and the hints and the check for an empty
// board (session/mydeze_hints.cpp). The state they read and change is the
// controller's session state and its board; they keep none of their own.
class BoardRules {
  public:
    explicit BoardRules(MyDeze& game) : game_(game) {}

    // ---------------------------------------------------------------- reach
    rules::BoardView MakeBoardView() const;
    bool CanRemoveTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanRemoveTwoQiziByXY(float x1, float y1, float x2, float y2) const;
    bool CanMatchTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanMatchFromQizi1ToQizi2(const CCQizi* qiziFrom, const CCQizi* qiziTo);
    // Works out how far `qizi` may slide in `iDirection` (the session's
    // `iMovableDistance`).
    void SetMovableDistanceForDirection(const CCQizi* qizi, int iDirection);
    CCQizi* GetLastQiziAtDirection(CCQizi* qizi, int iDirection) const;
    CCQizi* GetNextQiziAtDirectionByiPosition(int iPos0, int iDirection) const;
    float PitchFor(int iDirection) const;

    // ---------------------------------------------------------------- taps, removals, undo
    // The tile a player clearing the current kind taps next: the first other
    // live tile of that kind in list order, else the current tile itself;
    // none without a current tile. The demo, the driver and the tests all
    // play through this.
    CCQizi* GetNextQiziToTap() const;
    int GetRemainingSameQiziCountFor(const CCQizi* qizi0) const;
    // The move a release on the board makes, into the controller's move in hand.
    bool GetOneTouchMoveForNormalGame();
    void DoMoveOnAMessage(const OneMove* move);
    void SelectQiziByIndex(int iArrayIndex, bool bSelect, bool bForever);
    void RemoveTwoQizi(CCQizi* qizi1, CCQizi* qizi2);
    void SelectNextQiziForKenbo();
    void ShowRuleForKenbo();
    // The sparks of a removal at `p`; the rule message of an undo.
    void Explosion(engine::Vec3 p);
    void ShowUndoMessage();
    bool CanEnableUndo() const;
    void Undo();

    // ---------------------------------------------------------------- hints, the end of the board
    void SelectAllRemainingSameQizi();
    void onHint(int iRedBlack, bool bFinishGame);
    int GetCountOfSeekMatchableQizi();
    bool SeekMatchableQizi(bool bRotateQizi, bool bResetColor, bool bReturnOnceFoundMatched);
    bool CanHintOne() const;
    int GetRemaingQiziCount() const;
    void CheckIfIsGameFinished();

  private:
    CCQizi* GetNextQiziAtDirection(const CCQizi* qizi, int iDirection) const;
    bool GetOneTouchMoveForNormalGame_ByTouchedQizi(CCQizi* touchedQizi);

    MyDeze& game_;
};

}  // namespace pellumo::session
