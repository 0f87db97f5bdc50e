// Questions about the board around play: the hint display, the count of
// removable pairs, and the check for an empty board after every removal.
#include "board/qipan.h"
#include "session/mydeze.h"

namespace pellumo {

void MyDeze::SelectAllRemainingSameQizi() {
    if (!qiziKenbo || !Board()) return;
    // The marks of the hint alone: the state of play stays as it is.
    const rules::Transition hint = rules::Hint(Play(), false);
    for (const rules::Effect& e : hint.effects)
        if (e.kind == rules::EffectKind::Circle || e.kind == rules::EffectKind::HintTint)
            PlayEffect(e);
}

void MyDeze::onHint(int, bool bFinishGame) {
    if (!IsPlayingRealGame()) return;
    if (!bFinishGame) moveRecorder.Hinted(PlayTime());
    ApplyPlay(rules::Hint(std::move(Play()), bFinishGame));
}

int MyDeze::GetCountOfSeekMatchableQizi() {
    if (!Board()) return 0;
    for (auto& q : Board()->arrayQizi) q->bMatched = false;
    return rules::CountRemovablePairs(MakeBoardView(), static_cast<int>(Board()->arrayQizi.size()));
}

bool MyDeze::SeekMatchableQizi(bool, bool, bool) {
    // Under the tap rule every live face-up tile can still go, so the board
    // never reaches a dead end.
    bHintFoundPairs = true;
    return true;
}

bool MyDeze::CanHintOne() const {
    return play.left.hintOne > 0 && _GameStage == _PlayingGame;
}

int MyDeze::GetRemaingQiziCount() const {
    if (!Board()) return 0;
    int n = 0;
    for (const auto& q : Board()->arrayQizi)
        if (q->bActive && q->iPosition != -1) ++n;
    return n;
}

void MyDeze::CheckIfIsGameFinished() {
    if (GetRemaingQiziCount() > 0) {
        NoticeEnd();
        return;
    }
    bGameTotallyCompleted = true;
    FinishGame(false);
}

}  // namespace pellumo
