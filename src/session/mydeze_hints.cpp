// SPDX-License-Identifier: Apache-2.0
// Questions about the board around play: the hint display, the count of
// removable pairs, and the check for an empty board after every removal.
#include "board/qipan.h"
#include "session/board_rules.h"
#include "session/mydeze.h"

namespace pellumo {

void session::BoardRules::SelectAllRemainingSameQizi() {
    if (!game_.qiziKenbo || !game_.Board()) return;
    // The marks of the hint alone: the state of play stays as it is.
    const rules::Transition hint = rules::Hint(game_.Play(), false);
    for (const rules::Effect& e : hint.effects)
        if (e.kind == rules::EffectKind::Circle || e.kind == rules::EffectKind::HintTint)
            game_.PlayEffect(e);
}

void session::BoardRules::onHint(int, bool bFinishGame) {
    if (!game_.IsPlayingRealGame()) return;
    if (!bFinishGame) game_.moveRecorder.Hinted(game_.PlayTime());
    game_.ApplyPlay(rules::Hint(std::move(game_.Play()), bFinishGame));
}

int session::BoardRules::GetCountOfSeekMatchableQizi() {
    if (!game_.Board()) return 0;
    for (auto& q : game_.Board()->arrayQizi) q->bMatched = false;
    return rules::CountRemovablePairs(MakeBoardView(),
                                      static_cast<int>(game_.Board()->arrayQizi.size()));
}

bool session::BoardRules::SeekMatchableQizi(bool, bool, bool) {
    // Under the tap rule every live face-up tile can still go, so the board
    // never reaches a dead end.
    game_.bHintFoundPairs = true;
    return true;
}

bool session::BoardRules::CanHintOne() const {
    return game_.play.left.hintOne > 0 && game_._GameStage == _PlayingGame;
}

int session::BoardRules::GetRemaingQiziCount() const {
    if (!game_.Board()) return 0;
    int n = 0;
    for (const auto& q : game_.Board()->arrayQizi)
        if (q->bActive && q->iPosition != -1) ++n;
    return n;
}

void session::BoardRules::CheckIfIsGameFinished() {
    if (GetRemaingQiziCount() > 0) {
        game_.NoticeEnd();
        return;
    }
    game_.bGameTotallyCompleted = true;
    game_.FinishGame(false);
}

}  // namespace pellumo
