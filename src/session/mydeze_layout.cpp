// SPDX-License-Identifier: Apache-2.0
// A screen of a new size (a resized or maximised window): the toolbar, the
// tile scale and every tile on the board, the end-of-game display and the
// certificate are laid out again for it, as at scene start.
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/mydeze.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

void PlaceOnCell(const Qipan& board, CCQizi& q, float depthOffset) {
    engine::Vec3 at = board.GetPositionFromiPos(q.iPosition);
    at.z += depthOffset;
    q.setPosition(at);
    q.fScale = board.fScaleQizi;
    q.SetScale(board.fScaleQizi);
}

}  // namespace

void MyDeze::OnScreenResized() {
    Qipan* board = Board();
    if (!board) return;
    if (toolbar_.Bar()) toolbar_.Bar()->FitScreen();
    board->SetQiziScale();
    for (auto& q : board->arrayQizi)
        if (q->iPosition >= 1 && q->iPosition <= TNUM) PlaceOnCell(*board, *q, 0);
    endDisplay_.FitScreen();
}

void session::EndOfGameDisplay::FitScreen() {
    const Qipan* board = game_.context().board;
    if (!board) return;
    for (auto& q : arrayQiziZhongzi) PlaceOnCell(*board, *q, 0);
    // Fill tiles in flight end where they were going; the rest stand one
    // step behind the character, as the display puts them.
    for (auto& q : arrayQiziFa)
        if (q->fMoveTime <= 0) PlaceOnCell(*board, *q, 1);
    if (boardScore && boardScore->shown) {
        // Drawn again for the new tile size; the date stays the game's.
        const std::string date = text_iCert6Time ? text_iCert6Time->text : std::string();
        ShowCertification(true);
        if (text_iCert6Time && !date.empty()) text_iCert6Time->text = date;
    }
}

}  // namespace pellumo
