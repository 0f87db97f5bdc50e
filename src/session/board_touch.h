// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/math.h"
#include "session/mydeze_fwd.h"
#include "session/touch_drag.h"

namespace pellumo::session {

// The pointer state machine on the controller's board: presses pick a tile,
// drags only record a run (nothing slides on screen in this game), releases
// without a drag are taps, which the board's rules judge. It keeps the press
// and its run (`TouchDrag`). Defined in session/mydeze_touch.cpp.
class BoardTouch {
  public:
    explicit BoardTouch(MyDeze& game) : game_(game) {}

    // Once a frame, while the scene is active and no dialog is open.
    void Update();
    const TouchDrag& Drag() const { return touch_; }
    // Which device the pointer is (the drag threshold is the device's).
    void SetDevice(bool isPad) { touch_.SetDevice(isPad); }
    CCQizi* GetTouchedVisibleQizi() const;
    void FixMovingQizi();
    void ResetArrayOfMovingQizi();

  private:
    void ccTouchBegan();
    void ccTouchMoved();
    void ProcessTouchEnd();
    engine::Vec2 MyInputPosition() const;
    engine::Vec3 toWorld(engine::Vec2 v) const;
    void SetArrayOfMovingQizi(CCQizi* qizi, int iDirection);
    bool FinishMovingQiziArray();
    CCQizi* GetMatchedMovingQizi() const;
    void MoveBackMovingQizi();

    MyDeze& game_;
    TouchDrag touch_;
};

}  // namespace pellumo::session
