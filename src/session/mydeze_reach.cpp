// SPDX-License-Identifier: Apache-2.0
// The kind test and the reachability rule as operations of the controller:
// they read the live board through a `rules::BoardView` and change nothing but
// `iMovableDistance`.
#include <cmath>

#include "board/qipan.h"
#include "session/board_rules.h"
#include "session/mydeze.h"

namespace pellumo {

// Answers questions about the tiles on the board: whether two are of one kind, whether they can be
// matched, and how far or to which neighbour a direction leads. Each question about cells builds a
// new BoardView, so it sees the tiles as they stand at that moment and no view has to be kept up
// to date. Cells count from 1 to TNUM, and tiles that are inactive or outside that range are left
// out of the view. Directions run from 1 to 4, and the measured distances land in the game's
// iMovableDistance.
rules::BoardView session::BoardRules::MakeBoardView() const {
    rules::BoardView v;
    if (!game_.Board()) return v;
    for (const auto& q : game_.Board()->arrayQizi)
        if (q->bActive && q->iPosition >= 1 && q->iPosition <= game_.TNUM)
            v.Place(q->iArrayIndex, q->iPosition, rules::KindKey(q->iColor, q->iOrder));
    return v;
}

float session::BoardRules::PitchFor(int iDirection) const {
    const Qipan* q = game_.Board();
    if (!q) return 0;
    if (iDirection == _iMovingToLeft || iDirection == _iMovingToRight)
        return q->qizi_cx * q->fScaleQizi + q->GetIntervalCX();
    return q->qizi_cy * q->fScaleQizi + q->GetIntervalCY();
}

// Compares kind only, not whether the tiles are live or reachable; a tile also matches itself.
bool session::BoardRules::CanRemoveTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const {
    return qizi1 && qizi2 && qizi1->iColor == qizi2->iColor && qizi1->iOrder == qizi2->iOrder;
}

bool session::BoardRules::CanRemoveTwoQiziByXY(float x1, float y1, float x2, float y2) const {
    // The casts drop the fraction, so 3.9 becomes 3.
    return rules::LineOfSight(MakeBoardView(), static_cast<int>(x1), static_cast<int>(y1),
                              static_cast<int>(x2), static_cast<int>(y2));
}

bool session::BoardRules::CanMatchTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const {
    if (!qizi1 || !qizi2 || !qizi1->bActive || !qizi2->bActive) return false;
    return rules::CanMatchPair(MakeBoardView(), qizi1->iArrayIndex, qizi2->iArrayIndex);
}

bool session::BoardRules::CanMatchFromQizi1ToQizi2(const CCQizi* qiziFrom, const CCQizi* qiziTo) {
    if (!qiziFrom || !qiziTo || qiziFrom->iPosition < 1 || qiziTo->iPosition < 1) return false;
    // Refreshes all four distances for qiziFrom even when the match then fails. A call refused
    // above leaves the earlier distances standing.
    for (int d = 1; d <= 4; ++d) SetMovableDistanceForDirection(qiziFrom, d);
    return rules::CanMatchFrom(MakeBoardView(), qiziFrom->iPosition, qiziTo->iPosition);
}

void session::BoardRules::SetMovableDistanceForDirection(const CCQizi* qizi, int iDirection) {
    if (iDirection < 0 || iDirection > 4) return;
    // Cleared before the remaining checks, so a missing or misplaced tile leaves 0 and not an old
    // distance. Three free cells at a pitch of 22 store 66.
    game_.iMovableDistance[iDirection] = 0;
    if (!qizi || iDirection == 0 || qizi->iPosition < 1 || qizi->iPosition > game_.TNUM) return;
    game_.iMovableDistance[iDirection] =
        static_cast<float>(rules::FreeCells(MakeBoardView(), qizi->iPosition, iDirection)) *
        PitchFor(iDirection);
}

CCQizi* session::BoardRules::GetLastQiziAtDirection(CCQizi* qizi, int iDirection) const {
    if (!qizi || !game_.Board() || qizi->iPosition < 1) return qizi;
    int cell = rules::FrontOfRun(MakeBoardView(), qizi->iPosition, iDirection);
    CCQizi* front = game_.Board()->GetQiziFromPos(cell);
    // Falls back to the tile passed in, so a non-null tile never yields null.
    return front ? front : qizi;
}

CCQizi* session::BoardRules::GetNextQiziAtDirectionByiPosition(int iPos0, int iDirection) const {
    if (!game_.Board() || iPos0 < 1 || iPos0 > game_.TNUM) return nullptr;
    return game_.Board()->GetQiziFromPos(rules::NextTileBeyond(MakeBoardView(), iPos0, iDirection));
}

CCQizi* session::BoardRules::GetNextQiziAtDirection(const CCQizi* qizi, int iDirection) const {
    return qizi ? GetNextQiziAtDirectionByiPosition(qizi->iPosition, iDirection) : nullptr;
}

}  // namespace pellumo
