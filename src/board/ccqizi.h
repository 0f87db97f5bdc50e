// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/node.h"

namespace pellumo {

// One tile on the board: its identity, its place, its play state, and its
// own animation (the scale pulse and timed straight moves).
class CCQizi {
  public:
    engine::Node* gameObjectQizi = nullptr;
    engine::Node* qiziFaceSprite = nullptr;
    engine::Node* qiziBaseSprite = nullptr;
    // The shape drawn on the tile beside its tint, so that no state reads
    // by colour alone; the board keeps it in step (`Qipan::UpdateCues`).
    engine::Node* cueMark = nullptr;

    int iColor = 0;
    int iOrder = 0;
    int iSub = 0;
    int iPosition = 0;
    int iArrayIndex = 0;
    bool bActive = false;
    bool bOrderVisible = false;
    bool bSelected = false;
    bool bHinted = false;
    bool bMatched = false;
    int iXMove = 0, iYMove = 0;
    float iCXMove = 0, iCYMove = 0;
    float fScale = 1.f;
    float fBig = 1.2f;
    float fTimeTotal = 0;
    bool bScaledUp = false;
    float fMoveTime = 0;
    float fMoveTime_current = 0;
    engine::Vec3 positionMoveFrom, positionMoveTo;
    bool bNeedHide = false;
    // The player asked for less motion: no pulse (the selection's colour
    // stays the cue), and the face fades in instead of turning over.
    bool bReduceMotion = false;

    // Returns true while the tile is animating.
    bool Update(float dt);
    // Whether what it does now is only the slow pulse of a selected or
    // hinted tile, which reads as well at fewer frames.
    bool OnlyPulsing() const;

    void moveTo(engine::Vec3 v, float t) { StartMove(v, t, false); }
    void moveToAndHide(engine::Vec3 v, float t) { StartMove(v, t, true); }
    void setPosition(engine::Vec3 p1);
    engine::Vec3 GetPosition() const;
    void SetToBackDirectly();
    void SetToFrontDirectly();
    bool IsFaceUp() const;
    // Whether the tile is drawn with a hint's mark: the hinted pulse, or the
    // selection tint on a tile that is not the selected one (what a hint
    // paints on every other tile of the current kind).
    bool ShowsHintMark() const;
    void TurnFront();
    void SetToSelectedColor(bool b);
    void SetToRed(bool b);
    void SetScale(float fScaleQizi);
    float CurrentScale() const;
    void RotateQizi(bool) {}
    void Show(bool shown);
    bool IsShown() const;
    bool SameKind(const CCQizi& other) const {
        return iColor == other.iColor && iOrder == other.iOrder;
    }

  private:
    void StartMove(engine::Vec3 v, float t, bool hide);
    float flipTime_ = -1;  // the face's flip-up animation, seconds in
};

}  // namespace pellumo
