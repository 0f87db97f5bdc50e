// The pointer state machine: presses pick a tile, drags only record a run
// (nothing slides on screen in this game), releases without a drag are taps.
#include "board/qipan.h"
#include "engine/engine.h"
#include "rules/pointer.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {}  // namespace

void MyDeze::Update(float) {
    if (!bSceneActive || !NoDialog()) return;
    const auto& in = E().input;
    // Reaching an interface element ends a press there, as a release would.
    if (in.overInterface) {
        if (!bMouseDown) return;
    } else {
        // A press and its release can arrive in one frame (a quick click, a
        // fast tap): that is a tap, not nothing.
        if (in.pressed) ccTouchBegan();
        if (!in.released) {
            if (bMouseDown && !in.pressed) ccTouchMoved();
            return;
        }
    }
    ProcessTouchEnd();
    bMouseDown = false;
    bMoved = false;
}

engine::Vec2 MyDeze::MyInputPosition() const {
    return E().input.pointer;
}

engine::Vec3 MyDeze::toWorld(engine::Vec2 v) const {
    return E().camera.ScreenToWorld(v.x, v.y, 0);
}

CCQizi* MyDeze::GetTouchedVisibleQizi() const {
    return Board() ? Board()->GetTouchedVisibleQizi() : nullptr;
}

void MyDeze::ccTouchBegan() {
    if (bDemoStarted || bDisplayingZhongzi) return;
    if (bTobrinGameSaved) {
        Sound("bloop5.wav");
        return;
    }
    bMouseDown = true;
    bMoved = false;
    initialTouchPosition = toWorld(MyInputPosition());
    qiziMovingFirstTouched = GetTouchedVisibleQizi();
}

void MyDeze::ccTouchMoved() {
    if (!bMouseDown) return;
    engine::Vec3 p = toWorld(MyInputPosition());
    const float dx = p.x - initialTouchPosition.x, dy = p.y - initialTouchPosition.y;
    const int direction = rules::DragDirection(dx, dy);
    if (!rules::PassesDragThreshold(dx, dy, fTouchDistance, biPad)) return;
    if (qiziMovingFirstTouched && !bMoved) {
        SetMovableDistanceForDirection(qiziMovingFirstTouched, direction);
        if (iMovableDistance[direction] > 0)
            SetArrayOfMovingQizi(qiziMovingFirstTouched, direction);
    }
    if (qiziMovingFirstTouched) bMoved = true;
}

void MyDeze::SetArrayOfMovingQizi(CCQizi* qizi, int iDirection) {
    if (!qizi || !Board()) return;
    if (!arrayQiziMoving.empty() && arrayQiziMoving.front() == qizi &&
        iCurrMovingDirection == iDirection)
        return;
    ResetArrayOfMovingQizi();
    iCurrMovingDirection = iDirection;
    qiziMoving = qizi;
    arrayQiziMoving = {qizi};
    SelectQiziByIndex(qizi->iArrayIndex, true, false);
    const rules::BoardView view = MakeBoardView();
    int x = (qizi->iPosition - 1) % XNUM + 1, y = (qizi->iPosition - 1) / XNUM + 1;
    const int dx = iDirection == _iMovingToLeft ? -1 : iDirection == _iMovingToRight ? 1 : 0;
    const int dy = iDirection == _iMovingToUp ? -1 : iDirection == _iMovingToDown ? 1 : 0;
    for (x += dx, y += dy; view.Occupied(x, y); x += dx, y += dy)
        arrayQiziMoving.push_back(Board()->QiziAt(view.TileAt(x, y)));
}

void MyDeze::ProcessTouchEnd() {
    if (FinishMovingQiziArray()) return;
    if (!bDemo && GetOneTouchMoveForNormalGame()) {
        DoMoveOnAMessage(&moveOneTouched);
        return;
    }
    Sound("bloop5.wav");
}

bool MyDeze::FinishMovingQiziArray() {
    if (!bMoved) {
        qiziMoving = nullptr;
        iCurrMovingDirection = _iMovingStopped;
        qiziMovingFirstTouched = nullptr;
        return false;
    }
    if (iCurrMovingDirection != _iMovingStopped && qiziMoving && !GetMatchedMovingQizi())
        MoveBackMovingQizi();
    bMoved = false;
    return true;
}

CCQizi* MyDeze::GetMatchedMovingQizi() const {
    const Qipan* board = Board();
    if (!board || arrayQiziMoving.empty() || !arrayQiziMoving.front()) return nullptr;
    const CCQizi* p = arrayQiziMoving.front();
    const bool horizontal =
        iCurrMovingDirection == _iMovingToLeft || iCurrMovingDirection == _iMovingToRight;
    const int probes[2] = {horizontal ? _iMovingToUp : _iMovingToLeft,
                           horizontal ? _iMovingToDown : _iMovingToRight};
    const engine::Vec3 centre = board->GetPositionFromiPos(p->iPosition);
    for (int d : probes) {
        const bool vertical = d == _iMovingToUp || d == _iMovingToDown;
        const int n = vertical ? YNUM - 1 : XNUM - 1;
        const float pitch = PitchFor(d);
        // World y grows upwards, rows downwards.
        const float sx = d == _iMovingToLeft ? -1.f : d == _iMovingToRight ? 1.f : 0.f;
        const float sy = d == _iMovingToUp ? 1.f : d == _iMovingToDown ? -1.f : 0.f;
        for (int i = 1; i <= n; ++i) {
            engine::Vec3 probe{centre.x + sx * pitch * i, centre.y + sy * pitch * i,
                               Qipan::QIZI_HEIGHT};
            CCQizi* q = board->GetQiziFromPosition(probe);
            if (!q) continue;
            if (CanRemoveTwoQizi(q, p)) return q;
            break;
        }
    }
    return nullptr;
}

void MyDeze::MoveBackMovingQizi() {
    Sound("bloop5.wav");
    ResetArrayOfMovingQizi();
}

void MyDeze::FixMovingQizi() {
    ResetArrayOfMovingQizi();
}

void MyDeze::ResetArrayOfMovingQizi() {
    for (CCQizi* q : arrayQiziMoving) {
        if (!q || !Board() || q->iPosition < 1) continue;
        engine::Vec3 at = Board()->GetPositionFromiPos(q->iPosition);
        at.z = q->GetPosition().z;
        q->setPosition(at);
        q->iCXMove = q->iCYMove = 0;
    }
    arrayQiziMoving.clear();
    iCurrMovingDirection = _iMovingStopped;
    qiziMoving = nullptr;
}

}  // namespace pellumo
