// SPDX-License-Identifier: Apache-2.0
// The controller's side of the state of play: the value read from the board
// before a move, and the effects of a move played on the board, the dialogs
// and the sounds.
#include "board/qipan.h"
#include "rules/reachability.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

// Turns the live board into the value the rules work on, and turns a rule's answer back into
// changes on the board. Play() refills the shared play member from the tiles and the current and
// selected pointers on each call, leaving its other members alone. A rule takes that state and
// returns a Transition, which ApplyPlay() stores before handing its effects, in order, to
// PlayEffect(). Because the next Play() reads the tiles again, an effect must write its result
// into them or the change is lost.
rules::PlayState& MyDeze::Play() const {
    Qipan* board = Board();
    const size_t n = board ? board->arrayQizi.size() : 0;
    play.tiles.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const CCQizi& q = *board->arrayQizi[k];
        play.tiles[k] = {q.iPosition, rules::KindKey(q.iColor, q.iOrder), q.bActive,
                         q.bOrderVisible};
    }
    play.current = qiziKenbo ? qiziKenbo->iArrayIndex : -1;
    play.selected = selectedQizi ? selectedQizi->iArrayIndex : -1;
    play.playing = _GameStage == _PlayingGame;
    return play;
}

void MyDeze::ApplyPlay(rules::Transition t, const std::function<void()>& afterRemoval) {
    // Callers move play into the rule, so it may hold nothing usable until this assignment. It has
    // to come before the loop, as the effects for removing and selecting look up their tile in the
    // new state.
    play = std::move(t.state);
    for (const rules::Effect& e : t.effects) {
        PlayEffect(e);
        // The hook runs in the middle of the list, straight after the Explode effect and before
        // the effects that follow it.
        if (e.kind == rules::EffectKind::Explode && afterRemoval) afterRemoval();
    }
    Qipan* board = Board();
    // Set after the loop because the effects change selectedQizi on the way: unselecting clears
    // it, for instance. The rule's state has the last word on both pointers.
    qiziKenbo = board ? board->QiziAt(play.current) : nullptr;
    selectedQizi = board ? board->QiziAt(play.selected) : nullptr;
    if (board) board->currentTile = play.current;
    ShowCurrentTime();
}

void MyDeze::PlayEffect(const rules::Effect& e) {
    using K = rules::EffectKind;
    Qipan* board = Board();
    CCQizi* q = board ? board->QiziAt(e.tile) : nullptr;
    switch (e.kind) {
        case K::Sound:
            // Clip names are literals, so the view ends where the text does.
            Sound(e.sound.data());
            break;
        case K::Explode:
            if (q) rules_.Explosion(q->GetPosition());
            break;
        case K::Remove:
            if (!q) break;
            // The pointer is dropped before the tile goes, so nothing run by the removal finds a
            // removed tile still selected.
            if (selectedQizi == q) selectedQizi = nullptr;
            board->RemoveQizi(q);
            // Play() reads this flag back as faceUp, so it must end up as the rule left it.
            q->bOrderVisible = play.tiles[e.tile].faceUp;
            break;
        case K::Select:
            // Only a draw selects: the record keeps which tile it drew.
            if (play.Valid(e.tile)) moveRecorder.Drew(play.tiles[e.tile].cell);
            rules_.SelectQiziByIndex(e.tile, true, false);
            break;
        case K::Unselect:
            rules_.SelectQiziByIndex(e.tile, false, false);
            break;
        case K::Circle:
            if (!q) break;
            if (e.delay > 0)
                board->DrawCircleQiziIndexWithDelay(e.tile, e.delay);
            else
                board->DrawCircleQiziPosition(q->GetPosition());
            break;
        case K::HintTint:
            if (q) q->SetToSelectedColor(true);
            break;
        case K::ClearHints:
            if (board) board->ResetAllQiziHinted();
            break;
        case K::ResetLive:
            if (!board) break;
            for (auto& tile : board->arrayQizi) {
                if (!tile->bActive) continue;
                tile->bMatched = false;
                tile->SetToSelectedColor(false);
                tile->SetScale(board->fScaleQizi);
                // Each of these calls also clears selectedQizi. ApplyPlay() sets it again from
                // play.selected once the effects are done.
                rules_.SelectQiziByIndex(tile->iArrayIndex, false, false);
            }
            break;
        case K::Restore:
            if (!q) break;
            q->Show(true);
            q->bSelected = false;
            q->bMatched = true;
            // Makes the tile live for the next Play(). Its cell is not touched here; that is the
            // Place effect's work.
            q->bActive = true;
            q->SetToSelectedColor(true);
            break;
        case K::Place:
            if (!q) break;
            // Both are needed: iPosition is the cell the rules read, setPosition moves the drawn
            // tile there.
            q->iPosition = e.cell;
            q->setPosition(board->GetPositionFromiPos(e.cell));
            break;
        case K::FaceUp:
            if (!q) break;
            q->SetToFrontDirectly();
            q->bOrderVisible = true;
            break;
        case K::RuleMessage:
            ShowMessage(NSLocalizedString("Remove the same first and then remove this one"));
            break;
        case K::UndoMessage:
            rules_.ShowUndoMessage();
            break;
        case K::HintMessage:
            ShowOhMyGod(0);
            break;
        case K::NoticeEnd:
            NoticeEnd();
            break;
        case K::Won:
            // Set before FinishGame() so that code run from there sees a completed game. Ending
            // early leaves the flag as it was.
            bGameTotallyCompleted = true;
            FinishGame(false);
            break;
        case K::FinishEarly:
            FinishGame(true);
            break;
    }
}

}  // namespace pellumo
