// SPDX-License-Identifier: Apache-2.0
#include "board/ccqizi.h"

#include <algorithm>
#include <cmath>

#include "board/board_math.h"

namespace pellumo {
namespace {
// Runs one tile's animations and switches its look. Setters such as StartMove and TurnFront only
// record a start, and Update then advances the pulse, the move and the face turn independently,
// reporting whether the tile still needs frames. Nearly every access checks the node pointers
// first, so a tile without nodes can still be called.
constexpr float kFlipSeconds = 0.25f;
constexpr float kFadeSeconds = 0.15f;
}  // namespace

bool CCQizi::Update(float dt) {
    bool animating = false;
    if ((bSelected || bHinted || bMatched) && !bReduceMotion) {
        const float speed = (bSelected || bHinted) ? 3.f : 6.f;
        fTimeTotal += dt;
        // The scale swings between fScale and fBig * fScale: with 1 and 1.2, a sine of -0.5 gives
        // 1.1.
        float s = fScale +
                  std::min(std::fabs(std::sin(speed * fTimeTotal)), 1.f) * (fBig * fScale - fScale);
        SetScale(s);
        if (!(bSelected || bHinted) && fTimeTotal > 1.5f) bMatched = false;
        bScaledUp = true;
        animating = true;
    } else if (bScaledUp) {
        // Runs once after the pulse stops, so that the tile does not stay enlarged and the next
        // pulse starts from rest.
        SetScale(fScale);
        bScaledUp = false;
        fTimeTotal = 0;
    }
    // An enlarged tile overlaps its neighbours, so it is lifted a layer until it is back to size.
    if (gameObjectQizi) gameObjectQizi->layer = bScaledUp ? 1 : 0;

    if (fMoveTime > 0) {
        fMoveTime_current += dt;
        float f = std::clamp(fMoveTime_current / fMoveTime, 0.f, 1.f);
        setPosition(positionMoveFrom + (positionMoveTo - positionMoveFrom) * f);
        if (fMoveTime_current >= fMoveTime) {
            // A zero fMoveTime marks that no move is running. Hiding waits until here so the whole
            // move is seen.
            fMoveTime = 0;
            if (bNeedHide) Show(false);
        }
        animating = true;
    }

    if (flipTime_ >= 0 && qiziFaceSprite && bReduceMotion) {
        flipTime_ += dt;
        const float f = std::min(flipTime_ / kFadeSeconds, 1.f);
        qiziFaceSprite->shown = true;
        qiziFaceSprite->tint.a = f;
        if (f >= 1.f) flipTime_ = -1;
        animating = true;
    } else if (flipTime_ >= 0 && qiziFaceSprite) {
        flipTime_ += dt;
        float f = std::min(flipTime_ / kFlipSeconds, 1.f);
        // Squash across the middle of the turn, then open up with the face.
        float w = std::fabs(std::cos(f * 3.14159265f));
        // At the halfway point the width is zero, so the face appears without a visible jump.
        if (f >= 0.5f) qiziFaceSprite->shown = true;
        if (f >= 1.f) {
            flipTime_ = -1;
            w = 1.f;
        }
        if (qiziBaseSprite) qiziBaseSprite->widthFactor = w;
        qiziFaceSprite->widthFactor = w;
        animating = true;
    }
    return animating;
}

// A matched tile's faster pulse does not count here, so Qipan::Update gives it the full frame
// rate.
bool CCQizi::OnlyPulsing() const {
    return (bSelected || bHinted) && fMoveTime <= 0 && flipTime_ < 0;
}

// Starts from where the tile is now, so a new move replaces a running one without a jump. A time
// of zero or less changes nothing, and Update can divide by fMoveTime.
void CCQizi::StartMove(engine::Vec3 v, float t, bool hide) {
    if (t <= 0) return;
    fMoveTime = t;
    positionMoveTo = v;
    positionMoveFrom = GetPosition();
    fMoveTime_current = 0;
    bNeedHide = hide;
}

void CCQizi::setPosition(engine::Vec3 p1) {
    if (gameObjectQizi) gameObjectQizi->SetWorldPosition(p1);
}

engine::Vec3 CCQizi::GetPosition() const {
    return gameObjectQizi ? gameObjectQizi->WorldPosition() : engine::Vec3{};
}

void CCQizi::SetToBackDirectly() {
    flipTime_ = -1;
    // A fade cut short leaves the face partly transparent, so its alpha is restored.
    if (qiziFaceSprite) qiziFaceSprite->tint.a = 1.f;
    if (qiziFaceSprite) qiziFaceSprite->shown = false;
}

void CCQizi::SetToFrontDirectly() {
    flipTime_ = -1;
    if (qiziFaceSprite) qiziFaceSprite->tint.a = 1.f;
    if (qiziFaceSprite) qiziFaceSprite->shown = true;
}

bool CCQizi::IsFaceUp() const {
    return qiziFaceSprite && qiziFaceSprite->shown;
}

// The face is hidden at once, and Update brings it back; flipTime_ at 0 or more means a turn is
// running.
void CCQizi::TurnFront() {
    if (!qiziFaceSprite) return;
    qiziFaceSprite->shown = false;
    flipTime_ = 0;
}

void CCQizi::SetToSelectedColor(bool b) {
    if (qiziBaseSprite) qiziBaseSprite->tint = b ? board::kSelectedTint : board::kNormalTint;
}

// The tint comparison is exact and works because SetToSelectedColor copies the same constant.
bool CCQizi::ShowsHintMark() const {
    if (!bActive || !IsShown()) return false;
    return bHinted ||
           (!bSelected && qiziBaseSprite && qiziBaseSprite->tint == board::kSelectedTint);
}

void CCQizi::SetToRed(bool) {
    if (qiziBaseSprite) qiziBaseSprite->tint = board::kRedTint;
}

void CCQizi::SetScale(float s) {
    if (gameObjectQizi) gameObjectQizi->scale = s;
}

float CCQizi::CurrentScale() const {
    return gameObjectQizi ? gameObjectQizi->scale : 0.f;
}

void CCQizi::Show(bool shown) {
    if (gameObjectQizi) gameObjectQizi->shown = shown;
}

bool CCQizi::IsShown() const {
    return gameObjectQizi && gameObjectQizi->shown;
}

}  // namespace pellumo
