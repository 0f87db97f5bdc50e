// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/node.h"

using namespace pellumo::engine;

// Checks the geometry that drawing and tapping rest on: the camera's mapping between pixels and
// world units, and how a node's place, scale and visibility build up through its parents.
TEST(Camera, ScreenAndWorldConvertBothWays) {
    Camera c;
    c.orthographicSize = 5;
    c.SetScreen(1080, 1920, 420);
    Vec3 centre = c.ScreenToWorld(540, 960);
    EXPECT_FLOAT_EQ(centre.x, 0);
    EXPECT_FLOAT_EQ(centre.y, 0);
    Vec3 topLeft = c.ScreenToWorld(0, 0);
    // The size 5 is half the view's height, so 1920 pixels span 10 units; screen y grows downwards
    // and world y upwards.
    EXPECT_FLOAT_EQ(topLeft.y, 5);
    EXPECT_FLOAT_EQ(topLeft.x, -5.0f * 1080 / 1920);
    // At 192 pixels a unit, (1.25, -2.5) lands on pixel (780, 1440).
    Vec2 back = c.WorldToScreen({1.25f, -2.5f, -50});
    Vec3 again = c.ScreenToWorld(back.x, back.y);
    EXPECT_NEAR(again.x, 1.25f, 1e-5);
    EXPECT_NEAR(again.y, -2.5f, 1e-5);
}

TEST(Node, ChildrenFollowTheirParentsPlaceScaleAndVisibility) {
    Node root;
    Node* board = root.AddChild();
    board->localPosition = {0, 0, -50};
    Node* tile = board->AddChild();
    tile->localPosition = {2, 1, 0};
    tile->scale = 0.5f;
    Node* face = tile->AddChild(NodeKind::Sprite);
    face->localPosition = {1, 0, 0};
    // The tile's scale shrinks the face's offset: x is 2 + 0.5 * 1 = 2.5.
    EXPECT_EQ(face->WorldPosition(), (Vec3{2.5f, 1, -50}));
    EXPECT_FLOAT_EQ(face->WorldScale(), 0.5f);
    tile->SetWorldPosition({4, 4, -50});
    // The board's z of -50 is taken off again to get the local place.
    EXPECT_EQ(tile->localPosition, (Vec3{4, 4, 0}));
    tile->shown = false;
    EXPECT_FALSE(face->ShownInHierarchy());
    EXPECT_TRUE(board->RemoveChild(tile));
    // The child is already gone, so a second removal returns false.
    EXPECT_FALSE(board->RemoveChild(tile));
    EXPECT_TRUE(board->Children().empty());
}
