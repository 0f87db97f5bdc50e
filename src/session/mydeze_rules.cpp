// The tap rule of this game and what carries it out: removal steps with the
// step table, the current tile, the rule message and undo.
#include <algorithm>
#include <cmath>
#include <vector>

#include "board/qipan.h"
#include "engine/engine.h"
#include "rules/tap_rule.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// The removal effect: sparks flying out from the tile and fading, left to
// the engine to destroy five seconds later.
class MyFireBomb : public engine::Behaviour {
  public:
    MyFireBomb(engine::Vec3 at, float size) : at_(at), size_(size) {}
    ~MyFireBomb() override {
        if (root_ && engine()) E().world.RemoveChild(root_);
    }
    void Start() override {
        root_ = E().world.AddChild();
        root_->name = "MyFireBomb";
        root_->localPosition = at_;
        root_->layer = 20;
        for (int k = 0; k < kSparks; ++k) {
            engine::Node* s = root_->AddChild(engine::NodeKind::Rect);
            s->size = {size_ * 0.12f, size_ * 0.12f};
            s->tint =
                k % 2 ? engine::Color{1.f, 0.55f, 0.1f, 1} : engine::Color{1.f, 0.9f, 0.3f, 1};
        }
    }
    void Update(float dt) override {
        t_ += dt;
        if (!root_ || t_ > kSeconds) {
            if (root_) root_->shown = false;
            return;
        }
        const float f = t_ / kSeconds;
        int k = 0;
        for (const auto& s : root_->Children()) {
            const float a = static_cast<float>(k++) * 6.2831853f / kSparks;
            s->localPosition = {std::cos(a) * size_ * f, std::sin(a) * size_ * f, 0};
            s->tint.a = 1.f - f;
        }
        E().KeepAnimating();
    }

  private:
    static constexpr int kSparks = 12;
    static constexpr float kSeconds = 0.45f;
    engine::Vec3 at_;
    float size_;
    float t_ = 0;
    engine::Node* root_ = nullptr;
};

}  // namespace

int MyDeze::GetRemainingSameQiziCountFor(const CCQizi* qizi0) const {
    if (!qizi0 || !Board()) return 0;
    int n = 0;
    for (const auto& q : Board()->arrayQizi)
        if (q->bActive && q->bOrderVisible && CanRemoveTwoQizi(q.get(), qizi0)) ++n;
    return n;
}

CCQizi* MyDeze::GetNextQiziToTap() const {
    if (!qiziKenbo || !Board()) return nullptr;
    // Removed tiles are hidden, so a shown tile is a live one.
    for (const auto& q : Board()->arrayQizi)
        if (q.get() != qiziKenbo && q->IsShown() && q->bOrderVisible && q->iPosition > 0 &&
            q->SameKind(*qiziKenbo))
            return q.get();
    return qiziKenbo;
}

bool MyDeze::GetOneTouchMoveForNormalGame() {
    if (_GameStage != _PlayingGame) return false;
    return GetOneTouchMoveForNormalGame_ByTouchedQizi(GetTouchedVisibleQizi());
}

bool MyDeze::GetOneTouchMoveForNormalGame_ByTouchedQizi(CCQizi* t) {
    rules::TapFacts f;
    switch (
        rules::JudgeTap(rules::TapFactsFor(Play(), t ? t->iArrayIndex : -1, t && t->bSelected))) {
        case rules::TapOutcome::RemoveCurrent:
            return moveOneTouched.SetWith(_RemoveQiziType, iNetRoleRedBlack, t->iArrayIndex, -1, -1,
                                          false);
        case rules::TapOutcome::EndGameEarly:
            bHintFoundPairs = true;
            onHint(iNetRoleRedBlack, true);
            // The extra advertisement that follows comes with the advertising controller.
            return false;
        case rules::TapOutcome::ShowRule:
            ShowRuleForKenbo();
            return false;
        case rules::TapOutcome::Unselect:
            return moveOneTouched.SetWith(_UnSelectQiziType, iNetRoleRedBlack, t->iArrayIndex, -1,
                                          t->iArrayIndex, false);
        case rules::TapOutcome::RemoveSameKind:
            return moveOneTouched.SetWith(_RemoveQiziType, iNetRoleRedBlack, qiziKenbo->iArrayIndex,
                                          t->iArrayIndex, -1, false);
        case rules::TapOutcome::NoMove:
            break;
    }
    return false;
}

void MyDeze::DoMoveOnAMessage(const OneMove* move) {
    if (!move || !Board()) return;
    if (move->MessageType == _UnSelectQiziType) {
        ApplyPlay(rules::Unselect(std::move(Play()), move->iFromArrayIndex));
    } else if (move->MessageType == _RemoveQiziType) {
        qiziMoveFrom = Board()->QiziAt(move->iFromArrayIndex);
        qiziMoveTo = Board()->QiziAt(move->iToArrayIndex);
        RemoveTwoQizi(qiziMoveFrom, qiziMoveTo);
    }
}

void MyDeze::SelectQiziByIndex(int iArrayIndex, bool bSelect, bool) {
    if (_GameStage != _PlayingGame || !Board()) return;
    CCQizi* q = Board()->QiziAt(iArrayIndex);
    if (!q) return;
    if (bSelect) {
        if (selectedQizi && selectedQizi != q)
            SelectQiziByIndex(selectedQizi->iArrayIndex, false, false);
        selectedQizi = q;
        q->bSelected = true;
    } else {
        selectedQizi = nullptr;
        q->bSelected = false;
        q->SetToSelectedColor(false);
    }
}

void MyDeze::RemoveTwoQizi(CCQizi* qizi1, CCQizi* qizi2) {
    if (_GameStage != _PlayingGame || !Board()) return;
    CCQizi* gone = qizi2 ? qizi2 : qizi1;
    if (!gone) return;
    moveRecorder.Removed(gone->iPosition, PlayTime());
    ApplyPlay(rules::RemoveTile(std::move(Play()), gone->iArrayIndex, E().random),
              [this] { FixMovingQizi(); });
    saved_.SaveGameAfterStep();
}

void MyDeze::Explosion(engine::Vec3 p) {
    const Qipan* q = Board();
    const float size = q ? q->qizi_cy * q->fScaleQizi * 1.2f : 1.f;
    auto* bomb = E().Spawn<MyFireBomb>(engine::Vec3{p.x, p.y, p.z - 5}, size);
    E().DestroyAfter(bomb, 5.0);
}

void MyDeze::SelectNextQiziForKenbo() {
    if (!Board()) {
        qiziKenbo = nullptr;
        return;
    }
    ApplyPlay(rules::DrawCurrent(std::move(Play()), E().random));
}

void MyDeze::ShowRuleForKenbo() {
    ApplyPlay(rules::ShowRule(std::move(Play())));
}

bool MyDeze::CanEnableUndo() const {
    if (bIsAboutToPlayExtraAd || bDemoStarted || !IsPlayingRealGame()) return false;
    return rules::CanUndo(play);
}

void MyDeze::Undo() {
    Sound("click2.wav");
    if (!IsPlayingRealGame() || !CanEnableUndo()) return;
    moveRecorder.Undid(PlayTime());
    ApplyPlay(rules::Undo(std::move(Play())));
    saved_.SaveGameAfterStep();
}

void MyDeze::ShowUndoMessage() {
    if (!Shell()) return;
    Shell()->ShowInstantMessage(
        Format("{0}: {1}/{2}", NSLocalizedString("Undo"), TOTALUNDO - play.left.undo, TOTALUNDO));
}

}  // namespace pellumo
