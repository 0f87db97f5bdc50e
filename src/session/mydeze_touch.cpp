// The pointer state machine: presses pick a tile, drags only record a run
// (nothing slides on screen in this game), releases without a drag are taps.
#include "board/qipan.h"
#include "engine/engine.h"
#include "rules/pointer.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

void MyDeze::Update(float) {
    if (!bSceneActive || !NoDialog()) return;
    const auto& in = E().input;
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
    if (saved_.IsSaved()) {
        Sound("bloop5.wav");
        return;
    }
    touch_.Press(toWorld(MyInputPosition()), GetTouchedVisibleQizi());
}

void MyDeze::ccTouchMoved() {
    if (!touch_.IsDown()) return;
    const engine::Vec2 offset = touch_.OffsetTo(toWorld(MyInputPosition()));
    const int direction = rules::DragDirection(offset.x, offset.y);
    if (!touch_.IsDrag(offset)) return;
    CCQizi* first = touch_.FirstTouched();
    if (first && !touch_.HasDragged()) {
        SetMovableDistanceForDirection(first, direction);
        if (iMovableDistance[direction] > 0) SetArrayOfMovingQizi(first, direction);
    }
    if (first) touch_.MarkDragged();
}

void MyDeze::SetArrayOfMovingQizi(CCQizi* qizi, int iDirection) {
    if (!qizi || !Board()) return;
    if (touch_.Holds(qizi, iDirection)) return;
    ResetArrayOfMovingQizi();
    touch_.StartRun(qizi, iDirection);
    SelectQiziByIndex(qizi->iArrayIndex, true, false);
    const rules::BoardView view = MakeBoardView();
    int x = (qizi->iPosition - 1) % XNUM + 1, y = (qizi->iPosition - 1) / XNUM + 1;
    const int dx = iDirection == _iMovingToLeft ? -1 : iDirection == _iMovingToRight ? 1 : 0;
    const int dy = iDirection == _iMovingToUp ? -1 : iDirection == _iMovingToDown ? 1 : 0;
    for (x += dx, y += dy; view.Occupied(x, y); x += dx, y += dy)
        touch_.ExtendRun(Board()->QiziAt(view.TileAt(x, y)));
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
    if (!touch_.HasDragged()) {
        touch_.ForgetPress();
        return false;
    }
    if (touch_.Direction() != _iMovingStopped && touch_.IsMoving() && !GetMatchedMovingQizi())
        MoveBackMovingQizi();
    touch_.TakeDrag();
    return true;
}

CCQizi* MyDeze::GetMatchedMovingQizi() const {
    const Qipan* board = Board();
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
    for (CCQizi* q : touch_.Run()) {
        if (!q || !Board() || q->iPosition < 1) continue;
        engine::Vec3 at = Board()->GetPositionFromiPos(q->iPosition);
        at.z = q->GetPosition().z;
        q->setPosition(at);
        q->iCXMove = q->iCYMove = 0;
    }
    touch_.ClearRun();
}

}  // namespace pellumo
