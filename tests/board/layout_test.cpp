// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "board/qipan.h"
#include "support/test_world.h"

using pellumo::Qipan;

namespace {

// Checks how the board turns screen size, density and camera height into world units, places its
// cells and finds the tile under a point. Each test spawns its own board in a fresh world and
// calls SetQiziScale before it reads tile sizes or cell positions, since those depend on
// fScaleQizi. World y grows upward, while rows are numbered from the top.
class LayoutTest : public ::testing::Test {
protected:
    pellumo::testing::TestWorld world;
};

}  // namespace

TEST_F(LayoutTest, PhoneExampleIsLimitedByTheWidth) {
    auto& cam = world.engine.camera;
    // The screen is set before the spawn because iPhoneScale is read straight after it: 420 / 160
    // = 2.625.
    cam.SetScreen(1080, 1920, 420);
    cam.orthographicSize = 5;
    Qipan* q = world.engine.Spawn<Qipan>();
    EXPECT_FLOAT_EQ(q->iPhoneScale, 2.625f);
    // A toolbar panel that comes to exactly one world unit.
    q->panelToolbarHeight = 1920.f / (5 * 2.625f * 1.2f) - 1.f;
    EXPECT_NEAR(q->GetToolBarHeight(), 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(q->GetQipanCY_Full(), 10.f);
    // The view is 2 * 5 = 10 units high, so its width is 10 * 1080 / 1920 = 5.625.
    EXPECT_FLOAT_EQ(q->GetQipanCX(), 5.625f);
    // A banner of 90 at scale 2.625 is 236.25 pixels; at 192 pixels to the unit that is about
    // 1.2305.
    EXPECT_NEAR(q->GetBannerHeight(), 1.2305f, 1e-3);
    q->SetQiziScale();
    EXPECT_NEAR(q->fScaleQizi, (5.625f - 4) / 12, 1e-5);
}

TEST_F(LayoutTest, BannerHeightFollowsTheScreenHeight) {
    Qipan* q = world.engine.Spawn<Qipan>();
    struct Case {
        int height;
        float banner;
    } cases[] = {{400, 32}, {401, 50}, {720, 50}, {721, 90}, {1920, 90}};
    // Both limits belong to the lower step: 400 still gives 32 and 720 still gives 50.
    for (const auto& c : cases) {
        world.engine.camera.SetScreen(540, c.height, 160);
        EXPECT_EQ(q->GetBannerHeightOfScreen(), c.banner) << c.height;
    }
}

TEST_F(LayoutTest, CornerCellsSitHalfAPitchInsideTheBoard) {
    Qipan* q = world.engine.Spawn<Qipan>();
    q->SetQiziScale();
    const float cw = q->qizi_cx * q->fScaleQizi, ch = q->qizi_cy * q->fScaleQizi;
    auto c1 = q->GetPositionFromiPos(1), c144 = q->GetPositionFromiPos(144);
    // Twelve columns centred on x = 0 start at -6 * cw, so the first centre is at -5.5 * cw.
    EXPECT_NEAR(c1.x, -6 * cw + cw / 2, 1e-4);
    EXPECT_NEAR(c1.y, q->GetBoardTopLineY() - ch / 2, 1e-4);
    EXPECT_NEAR(c144.x, 6 * cw - cw / 2, 1e-4);
    EXPECT_NEAR(c144.y, q->GetBoardBottomLineY() + ch / 2, 1e-4);
    EXPECT_FLOAT_EQ(c1.z, -50.f);
    // The board fits between banner and toolbar, with the margins.
    const float H = q->GetQipanCY();
    // The toolbar takes its height from the bottom of the view, at -H / 2, and the banner from the
    // top, at H / 2.
    EXPECT_GE(q->GetBoardTopLineY(), -H / 2 + q->GetToolBarHeight());
    EXPECT_LE(q->GetBoardTopLineY(), H / 2 - q->GetBannerHeight());
    EXPECT_GE(q->GetBoardBottomLineY(), -H / 2 + q->GetToolBarHeight());
    EXPECT_GT(12 * cw, q->GetQipanCX() * 0.8f) << "the board should take most of the width";
}

TEST_F(LayoutTest, PickingOnEdgesBelongsToTheLeftAndLowerTile) {
    Qipan* q = world.engine.Spawn<Qipan>();
    q->SetQiziScale();
    q->ZhunbeiKongPai();  // sorted: tile k-1 on cell k
    const float cw = q->qizi_cx * q->fScaleQizi, ch = q->qizi_cy * q->fScaleQizi;
    auto c = q->GetPositionFromiPos(14);  // column 2, row 2
    auto at = [&](float dx, float dy) {
        // Tiles lie at z = -50 and the point at z = 0, so only x and y decide the hit. A miss
        // gives 0, which is no cell number.
        pellumo::CCQizi* t = q->GetQiziFromPosition({c.x + dx, c.y + dy, 0});
        return t ? t->iPosition : 0;
    };
    EXPECT_EQ(at(0, 0), 14);
    EXPECT_EQ(at(-cw / 2, 0), 14);  // own left edge
    EXPECT_EQ(at(0, -ch / 2), 14);  // own lower edge
    // The shared edges, taken exactly as the neighbours' own left and lower edges.
    auto right = q->GetPositionFromiPos(15), above = q->GetPositionFromiPos(2);
    auto pick = [&](float x, float y) { return q->GetQiziFromPosition({x, y, 0})->iPosition; };
    // Adding cw / 2 to c.x instead could round to either side of the shared edge and make the
    // result depend on the scale.
    EXPECT_EQ(pick(right.x - cw / 2, c.y), 15);
    EXPECT_EQ(pick(c.x, above.y - ch / 2), 2);
    q->RemoveQizi(q->GetQiziFromPos(15));
    // Three quarters of a pitch to the right lies inside cell 15, now empty; the tile on 14 must
    // not answer for it.
    EXPECT_EQ(at(cw * 0.75f, 0), 0);
    // The camera's conversion lands on the same cell.
    auto screen = world.engine.camera.WorldToScreen(c);
    world.engine.input.Move(screen.x, screen.y);
    ASSERT_NE(q->GetTouchedVisibleQizi(), nullptr);
    EXPECT_EQ(q->GetTouchedVisibleQizi()->iPosition, 14);
}
