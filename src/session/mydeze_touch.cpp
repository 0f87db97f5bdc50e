// SPDX-License-Identifier: Apache-2.0
// The pointer state machine: presses pick a tile, drags only record a run
// (nothing slides on screen in this game), releases without a drag are taps.
#include "board/qipan.h"
#include "engine/engine.h"
#include "rules/pointer.h"
#include "session/board_touch.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

void session::BoardTouch::Update() {
    if (!game_.bSceneActive || !game_.NoDialog()) return;
    // A covered board is not to be played: a press under way is let go.
    if (game_.bPaused) {
        if (touch_.IsDown()) touch_.Lift();
        if (game_.E().input.pressed && !game_.E().input.overInterface) game_.Sound("bloop5.wav");
        return;
    }
    const auto& in = game_.E().input;
    // Reaching an interface element ends a press there, as a release would.
    if (in.overInterface) {
        if (!touch_.IsDown()) return;
    } else {
        // A press and its release can arrive in one frame (a quick click, a
        // fast tap): that is a tap, not nothing.
        if (in.pressed) ccTouchBegan();
        if (!in.released) {
            if (touch_.IsDown() && !in.pressed) ccTouchMoved();
            return;
        }
    }
    ProcessTouchEnd();
    touch_.Lift();
}

engine::Vec2 session::BoardTouch::MyInputPosition() const {
    return game_.E().input.pointer;
}

engine::Vec3 session::BoardTouch::toWorld(engine::Vec2 v) const {
    return game_.E().camera.ScreenToWorld(v.x, v.y, 0);
}

CCQizi* session::BoardTouch::GetTouchedVisibleQizi() const {
    return game_.Board() ? game_.Board()->GetTouchedVisibleQizi() : nullptr;
}

void session::BoardTouch::ccTouchBegan() {
    if (game_.bDemoStarted || game_.bDisplayingZhongzi) return;
    if (game_.saved_.IsSaved()) {
        game_.Sound("bloop5.wav");
        return;
    }
    touch_.Press(toWorld(MyInputPosition()), GetTouchedVisibleQizi());
}

void session::BoardTouch::ccTouchMoved() {
    if (!touch_.IsDown()) return;
    const engine::Vec2 offset = touch_.OffsetTo(toWorld(MyInputPosition()));
    const int direction = rules::DragDirection(offset.x, offset.y);
    if (!touch_.IsDrag(offset)) return;
    CCQizi* first = touch_.FirstTouched();
    if (first && !touch_.HasDragged()) {
        game_.boardRules().SetMovableDistanceForDirection(first, direction);
        if (game_.iMovableDistance[direction] > 0) SetArrayOfMovingQizi(first, direction);
    }
    if (first) touch_.MarkDragged();
}

void session::BoardTouch::SetArrayOfMovingQizi(CCQizi* qizi, int iDirection) {
    if (!qizi || !game_.Board()) return;
    if (touch_.Holds(qizi, iDirection)) return;
    ResetArrayOfMovingQizi();
    touch_.StartRun(qizi, iDirection);
    game_.boardRules().SelectQiziByIndex(qizi->iArrayIndex, true, false);
    const rules::BoardView view = game_.boardRules().MakeBoardView();
    int x = (qizi->iPosition - 1) % game_.XNUM + 1, y = (qizi->iPosition - 1) / game_.XNUM + 1;
    const int dx = iDirection == _iMovingToLeft ? -1 : iDirection == _iMovingToRight ? 1 : 0;
    const int dy = iDirection == _iMovingToUp ? -1 : iDirection == _iMovingToDown ? 1 : 0;
    for (x += dx, y += dy; view.Occupied(x, y); x += dx, y += dy)
        touch_.ExtendRun(game_.Board()->QiziAt(view.TileAt(x, y)));
}

void session::BoardTouch::ProcessTouchEnd() {
    if (FinishMovingQiziArray()) return;
    if (!game_.bDemo && game_.boardRules().GetOneTouchMoveForNormalGame()) {
        game_.boardRules().DoMoveOnAMessage(&game_.moveOneTouched);
        return;
    }
    game_.Sound("bloop5.wav");
}

bool session::BoardTouch::FinishMovingQiziArray() {
    if (!touch_.HasDragged()) {
        touch_.ForgetPress();
        return false;
    }
    if (touch_.Direction() != _iMovingStopped && touch_.IsMoving() && !GetMatchedMovingQizi())
        MoveBackMovingQizi();
    touch_.TakeDrag();
    return true;
}

CCQizi* session::BoardTouch::GetMatchedMovingQizi() const {
    const Qipan* board = game_.Board();
    const std::vector<CCQizi*>& run = touch_.Run();
    if (!board || run.empty() || !run.front()) return nullptr;
    const CCQizi* p = run.front();
    const int direction = touch_.Direction();
    const bool horizontal = direction == _iMovingToLeft || direction == _iMovingToRight;
    const int probes[2] = {horizontal ? _iMovingToUp : _iMovingToLeft,
                           horizontal ? _iMovingToDown : _iMovingToRight};
    const engine::Vec3 centre = board->GetPositionFromiPos(p->iPosition);
    for (int d : probes) {
        const bool vertical = d == _iMovingToUp || d == _iMovingToDown;
        const int n = vertical ? game_.YNUM - 1 : game_.XNUM - 1;
        const float pitch = game_.boardRules().PitchFor(d);
        // World y grows upwards, rows downwards.
        const float sx = d == _iMovingToLeft ? -1.f : d == _iMovingToRight ? 1.f : 0.f;
        const float sy = d == _iMovingToUp ? 1.f : d == _iMovingToDown ? -1.f : 0.f;
        for (int i = 1; i <= n; ++i) {
            engine::Vec3 probe{centre.x + sx * pitch * i, centre.y + sy * pitch * i,
                               Qipan::QIZI_HEIGHT};
            CCQizi* q = board->GetQiziFromPosition(probe);
            if (!q) continue;
            if (game_.boardRules().CanRemoveTwoQizi(q, p)) return q;
            break;
        }
    }
    return nullptr;
}

void session::BoardTouch::MoveBackMovingQizi() {
    game_.Sound("bloop5.wav");
    ResetArrayOfMovingQizi();
}

void session::BoardTouch::FixMovingQizi() {
    ResetArrayOfMovingQizi();
}

void session::BoardTouch::ResetArrayOfMovingQizi() {
    for (CCQizi* q : touch_.Run()) {
        if (!q || !game_.Board() || q->iPosition < 1) continue;
        engine::Vec3 at = game_.Board()->GetPositionFromiPos(q->iPosition);
        at.z = q->GetPosition().z;
        q->setPosition(at);
        q->iCXMove = q->iCYMove = 0;
    }
    touch_.ClearRun();
}

}  // namespace pellumo
