// SPDX-License-Identifier: Apache-2.0
// The tap rule of this game and what carries it out: removal steps with the
// step table, the current tile, the rule message and undo.
#include <algorithm>
#include <cmath>
#include <vector>

#include "board/qipan.h"
#include "engine/engine.h"
#include "rules/tap_rule.h"
#include "session/board_rules.h"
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
    // root_ is still null if Start() never ran, and the world can only be reached while there is
    // an engine.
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
    // Places the sparks from the elapsed time alone. At 0.225 s f is 0.5, so they stand halfway
    // out at half opacity; spark 3 of 12 has an angle of a quarter turn and so lies straight along
    // y.
    void Update(float dt) override {
        t_ += dt;
        if (!root_ || t_ > kSeconds) {
            // The effect is over after 0.45 s but the object lives on until its delayed
            // destruction, so the node is hidden meanwhile.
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
        // Asked for again on each update while the sparks fly; the early return above ends the
        // requests.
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

// Counts live, face-up tiles of the kind. qizi0 itself is included when it is one of them, so a
// result of 1 can mean that no partner is left.
int session::BoardRules::GetRemainingSameQiziCountFor(const CCQizi* qizi0) const {
    if (!qizi0 || !game_.Board()) return 0;
    int n = 0;
    for (const auto& q : game_.Board()->arrayQizi)
        if (q->bActive && q->bOrderVisible && CanRemoveTwoQizi(q.get(), qizi0)) ++n;
    return n;
}

// Gives the first shown, face-up tile in array order that matches the current one, or the current
// tile itself when there is no other. Null means there is no current tile or no board.
CCQizi* session::BoardRules::GetNextQiziToTap() const {
    if (!game_.qiziKenbo || !game_.Board()) return nullptr;
    // Removed tiles are hidden, so a shown tile is a live one.
    for (const auto& q : game_.Board()->arrayQizi)
        if (q.get() != game_.qiziKenbo && q->IsShown() && q->bOrderVisible && q->iPosition > 0 &&
            q->SameKind(*game_.qiziKenbo))
            return q.get();
    return game_.qiziKenbo;
}

bool session::BoardRules::GetOneTouchMoveForNormalGame() {
    if (game_._GameStage != _PlayingGame) return false;
    return GetOneTouchMoveForNormalGame_ByTouchedQizi(game_.touch_.GetTouchedVisibleQizi());
}

// Judges the tap and, for a removal or an unselect, only fills in moveOneTouched;
// DoMoveOnAMessage() carries such a move out. The early end and the rule message act at once and
// return false, as they leave no move to play. A tap on no tile is passed to the judge as index
// -1.
bool session::BoardRules::GetOneTouchMoveForNormalGame_ByTouchedQizi(CCQizi* t) {
    rules::TapFacts f;
    switch (rules::JudgeTap(
        rules::TapFactsFor(game_.Play(), t ? t->iArrayIndex : -1, t && t->bSelected))) {
        case rules::TapOutcome::RemoveCurrent:
            return game_.moveOneTouched.SetWith(_RemoveQiziType, game_.iNetRoleRedBlack,
                                                t->iArrayIndex, -1, -1, false);
        case rules::TapOutcome::EndGameEarly:
            game_.bHintFoundPairs = true;
            onHint(game_.iNetRoleRedBlack, true);
            // The extra advertisement that follows comes with the advertising controller.
            return false;
        case rules::TapOutcome::ShowRule:
            ShowRuleForKenbo();
            return false;
        case rules::TapOutcome::Unselect:
            return game_.moveOneTouched.SetWith(_UnSelectQiziType, game_.iNetRoleRedBlack,
                                                t->iArrayIndex, -1, t->iArrayIndex, false);
        case rules::TapOutcome::RemoveSameKind:
            // The current tile goes first and the touched one second, and RemoveTwoQizi() removes
            // the second. With current tile 7 and touched tile 12, tile 12 goes and 7 stays.
            return game_.moveOneTouched.SetWith(_RemoveQiziType, game_.iNetRoleRedBlack,
                                                game_.qiziKenbo->iArrayIndex, t->iArrayIndex, -1,
                                                false);
        case rules::TapOutcome::NoMove:
            break;
    }
    return false;
}

void session::BoardRules::DoMoveOnAMessage(const OneMove* move) {
    if (!move || !game_.Board()) return;
    if (move->MessageType == _UnSelectQiziType) {
        game_.ApplyPlay(rules::Unselect(std::move(game_.Play()), move->iFromArrayIndex));
    } else if (move->MessageType == _RemoveQiziType) {
        game_.qiziMoveFrom = game_.Board()->QiziAt(move->iFromArrayIndex);
        game_.qiziMoveTo = game_.Board()->QiziAt(move->iToArrayIndex);
        RemoveTwoQizi(game_.qiziMoveFrom, game_.qiziMoveTo);
    }
}

// Keeps selectedQizi and the tile's own bSelected in step, and does nothing outside a game in
// play. The last parameter is ignored.
void session::BoardRules::SelectQiziByIndex(int iArrayIndex, bool bSelect, bool) {
    if (game_._GameStage != _PlayingGame || !game_.Board()) return;
    CCQizi* q = game_.Board()->QiziAt(iArrayIndex);
    if (!q) return;
    if (bSelect) {
        // Unselects the previous tile first, so that it does not keep its bSelected flag. The
        // nested call takes the other branch and goes no deeper.
        if (game_.selectedQizi && game_.selectedQizi != q)
            SelectQiziByIndex(game_.selectedQizi->iArrayIndex, false, false);
        game_.selectedQizi = q;
        q->bSelected = true;
    } else {
        // Cleared whichever tile was named, even if another one was selected.
        game_.selectedQizi = nullptr;
        q->bSelected = false;
        q->SetToSelectedColor(false);
    }
}

// Despite taking two tiles it removes one: qizi2 when given, otherwise qizi1.
void session::BoardRules::RemoveTwoQizi(CCQizi* qizi1, CCQizi* qizi2) {
    if (game_._GameStage != _PlayingGame || !game_.Board()) return;
    CCQizi* gone = qizi2 ? qizi2 : qizi1;
    if (!gone) return;
    // Recorded before the move is applied. The effects may draw the next tile, which is recorded
    // too, or finish the game, which can hand the record on; both need this removal already in it.
    game_.moveRecorder.Removed(gone->iPosition, game_.PlayTime());
    game_.ApplyPlay(rules::RemoveTile(std::move(game_.Play()), gone->iArrayIndex, game_.E().random),
                    [this] { game_.touch_.FixMovingQizi(); });
    // Comes last so that the saved game and its moves both include this step.
    game_.saved_.SaveGameAfterStep();
}

void session::BoardRules::Explosion(engine::Vec3 p) {
    // Less motion: the tile simply goes, without sparks.
    if (game_.bReduceMotion) return;
    const Qipan* q = game_.Board();
    // 1.2 times the scaled tile height: a height of 50 at scale 1 lets the sparks fly 60.
    const float size = q ? q->qizi_cy * q->fScaleQizi * 1.2f : 1.f;
    auto* bomb = game_.E().Spawn<MyFireBomb>(engine::Vec3{p.x, p.y, p.z - 5}, size);
    game_.E().DestroyAfter(bomb, 5.0);
}

void session::BoardRules::SelectNextQiziForKenbo() {
    if (!game_.Board()) {
        // Without a board there is nothing to draw from, and a pointer to an old tile must not
        // remain.
        game_.qiziKenbo = nullptr;
        return;
    }
    game_.ApplyPlay(rules::DrawCurrent(std::move(game_.Play()), game_.E().random));
}

void session::BoardRules::ShowRuleForKenbo() {
    game_.ApplyPlay(rules::ShowRule(std::move(game_.Play())));
}

bool session::BoardRules::CanEnableUndo() const {
    if (game_.bIsAboutToPlayExtraAd || game_.bDemoStarted || !game_.IsPlayingRealGame())
        return false;
    // Reads the stored play without refreshing it through Play(), so its tiles are those of the
    // last refresh or move.
    return rules::CanUndo(game_.play);
}

void session::BoardRules::Undo() {
    // The click sounds even when the undo is then refused.
    game_.Sound("click2.wav");
    if (!game_.IsPlayingRealGame() || !CanEnableUndo()) return;
    // As with a removal, the step is recorded before its effects run and saved after them.
    game_.moveRecorder.Undid(game_.PlayTime());
    game_.ApplyPlay(rules::Undo(std::move(game_.Play())));
    game_.saved_.SaveGameAfterStep();
}

void session::BoardRules::ShowUndoMessage() {
    if (!game_.Shell()) return;
    // Shows undos used out of the total: with 5 allowed and 3 left it reads 2/5. When shown as an
    // effect, the count comes from the state ApplyPlay() has just stored.
    game_.Shell()->ShowInstantMessage(Format("{0}: {1}/{2}", game_.NSLocalizedString("Undo"),
                                             game_.TOTALUNDO - game_.play.left.undo,
                                             game_.TOTALUNDO));
}

}  // namespace pellumo
