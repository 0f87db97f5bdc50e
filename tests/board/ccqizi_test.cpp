// SPDX-License-Identifier: Apache-2.0
#include "board/ccqizi.h"

#include <gtest/gtest.h>

#include <cmath>

using pellumo::CCQizi;
using pellumo::engine::Node;
using pellumo::engine::NodeKind;

namespace {

// Drives a single tile by hand through Update, with chosen time steps, to check its pulse and its
// moves. The fixture builds just the nodes the tile draws with, a parent holding a base and a face
// sprite, and gives it a rest scale of 1 that the pulse tests compare against.
struct Tile {
    Tile() {
        q.gameObjectQizi = root.AddChild();
        q.qiziBaseSprite = q.gameObjectQizi->AddChild(NodeKind::Sprite);
        q.qiziFaceSprite = q.gameObjectQizi->AddChild(NodeKind::Sprite);
        q.fScale = 1;
        q.SetScale(1);
    }
    Node root;
    CCQizi q;
};

}  // namespace

TEST(TilePulse, SelectedSwingsBetweenRestAndOnePointTwo) {
    Tile t;
    t.q.bSelected = true;
    const float quarter = static_cast<float>(M_PI / 6);  // |sin(3t)| = 1
    t.q.Update(quarter);
    EXPECT_NEAR(t.q.CurrentScale(), 1.2f, 1e-4);
    // A second quarter brings 3t to pi, where the sine is zero, so the scale is back at rest.
    t.q.Update(quarter);
    EXPECT_NEAR(t.q.CurrentScale(), 1.0f, 1e-4);
    t.q.bSelected = false;
    // The first update after deselecting must clear the pulse clock too, or the next selection
    // would start mid-swing.
    t.q.Update(0.01f);
    EXPECT_FLOAT_EQ(t.q.CurrentScale(), 1.f);
    EXPECT_EQ(t.q.fTimeTotal, 0.f);
    EXPECT_FALSE(t.q.bScaledUp);
}

TEST(TilePulse, MatchedStopsAfterOneAndAHalfSeconds) {
    Tile t;
    t.q.bMatched = true;
    float elapsed = 0;
    // The 3 s bound ends the loop even if the pulse never stops.
    while (t.q.bMatched && elapsed < 3) {
        t.q.Update(1.f / 60);
        elapsed += 1.f / 60;
    }
    EXPECT_NEAR(elapsed, 1.5f, 0.02f);
    EXPECT_NE(t.q.CurrentScale(), 1.f);  // still scaled on the frame it stopped
    t.q.Update(1.f / 60);
    EXPECT_FLOAT_EQ(t.q.CurrentScale(), 1.f);
}

TEST(TileMove, MovesInAStraightLineAndStopsExactlyOnTarget) {
    Tile t;
    t.q.setPosition({0, 0, -50});
    t.q.moveTo({3, 0, -50}, 0.3f);
    t.q.Update(0.15f);
    EXPECT_NEAR(t.q.GetPosition().x, 1.5f, 1e-5);
    // The steps add up to 0.35 s, past the 0.3 s duration, so the position must be held at the
    // target.
    t.q.Update(0.2f);
    EXPECT_EQ(t.q.GetPosition(), (pellumo::engine::Vec3{3, 0, -50}));
    EXPECT_EQ(t.q.fMoveTime, 0.f);
}

TEST(TileMove, HidesOnTheFrameTheMoveCompletesAndZeroDurationDoesNothing) {
    Tile t;
    t.q.moveToAndHide({1, 1, -50}, 0.1f);
    t.q.Update(0.05f);
    EXPECT_TRUE(t.q.IsShown());
    // Doubling 0.05f gives exactly 0.1f, so reaching the duration counts as complete without
    // passing it.
    t.q.Update(0.05f);
    EXPECT_FALSE(t.q.IsShown());
    Tile u;
    u.q.setPosition({2, 2, -50});
    u.q.moveTo({5, 5, -50}, 0);
    u.q.Update(1);
    EXPECT_EQ(u.q.GetPosition(), (pellumo::engine::Vec3{2, 2, -50}));
}
