// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "board/ccqizi.h"
#include "engine/math.h"
#include "rules/pointer.h"
#include "rules/reachability.h"

namespace pellumo::session {

// What the pointer is doing on the board, kept apart from the state of play
// as a puzzle keeps its interface's state beside its game's: whether a press
// is down and has dragged, where it began and on which tile, and the run of
// tiles a drag picked out with its direction. The game controller reads the
// pointer and decides; this only remembers.
class TouchDrag {
  public:
    // A press at `where` (world units) on `touched`, or on no tile.
    void Press(engine::Vec3 where, CCQizi* touched) {
        bMouseDown = true;
        bMoved = false;
        initialTouchPosition = where;
        qiziMovingFirstTouched = touched;
    }
    // The press is over, by a release or by reaching the interface.
    void Lift() { bMouseDown = bMoved = false; }
    bool IsDown() const { return bMouseDown; }
    bool HasDragged() const { return bMoved; }
    void MarkDragged() { bMoved = true; }
    // The drag was taken: the press goes on, but is no longer a drag.
    void TakeDrag() { bMoved = false; }
    CCQizi* FirstTouched() const { return qiziMovingFirstTouched; }
    // How far the pointer is from where the press began.
    engine::Vec2 OffsetTo(engine::Vec3 p) const {
        return {p.x - initialTouchPosition.x, p.y - initialTouchPosition.y};
    }
    // Whether an offset is a drag rather than a trembling tap, on this device.
    bool IsDrag(engine::Vec2 offset) const {
        return rules::PassesDragThreshold(offset.x, offset.y, fTouchDistance, biPad);
    }
    void SetDevice(bool isPad) { biPad = isPad ? 1 : 0; }

    // --- the run a drag picked out ---------------------------------------------
    // The run starting at `tile` towards `direction` is the one held now.
    bool Holds(const CCQizi* tile, int direction) const {
        return !arrayQiziMoving.empty() && arrayQiziMoving.front() == tile &&
               iCurrMovingDirection == direction;
    }
    void StartRun(CCQizi* tile, int direction) {
        iCurrMovingDirection = direction;
        qiziMoving = tile;
        arrayQiziMoving = {tile};
    }
    void ExtendRun(CCQizi* tile) { arrayQiziMoving.push_back(tile); }
    const std::vector<CCQizi*>& Run() const { return arrayQiziMoving; }
    int Direction() const { return iCurrMovingDirection; }
    // A run is on its way: some tile was picked out and not yet let go.
    bool IsMoving() const { return qiziMoving != nullptr; }
    void ClearRun() {
        arrayQiziMoving.clear();
        iCurrMovingDirection = _iMovingStopped;
        qiziMoving = nullptr;
    }
    // A release without a drag: no run and no first tile any more (the run's
    // tiles stay listed until they are put back).
    void ForgetPress() {
        qiziMoving = nullptr;
        iCurrMovingDirection = _iMovingStopped;
        qiziMovingFirstTouched = nullptr;
    }

  private:
    bool bMouseDown = false;
    bool bMoved = false;
    engine::Vec3 initialTouchPosition;
    CCQizi* qiziMovingFirstTouched = nullptr;
    float fTouchDistance = 2.f;
    int biPad = 0;
    int iCurrMovingDirection = _iMovingStopped;
    CCQizi* qiziMoving = nullptr;
    std::vector<CCQizi*> arrayQiziMoving;
};

}  // namespace pellumo::session
