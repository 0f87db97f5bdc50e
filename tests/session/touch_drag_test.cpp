// SPDX-License-Identifier: Apache-2.0
// The pointer's state alone: what a press, a drag and a run remember, and
// what each way of ending them forgets.
#include "session/touch_drag.h"

#include <gtest/gtest.h>

namespace pellumo::session {
namespace {

TEST(TouchDrag, APressRemembersWhereAndOnWhatUntilItIsLifted) {
    TouchDrag t;
    CCQizi tile;
    EXPECT_FALSE(t.IsDown());
    t.Press({1, 2, 0}, &tile);
    EXPECT_TRUE(t.IsDown());
    EXPECT_FALSE(t.HasDragged());
    EXPECT_EQ(t.FirstTouched(), &tile);
    const engine::Vec2 d = t.OffsetTo({4, -1, 7});
    EXPECT_FLOAT_EQ(d.x, 3.f);
    EXPECT_FLOAT_EQ(d.y, -3.f);
    t.MarkDragged();
    EXPECT_TRUE(t.HasDragged());
    t.Lift();
    EXPECT_FALSE(t.IsDown());
    EXPECT_FALSE(t.HasDragged());
    // A new press starts undragged, whatever the last one did.
    t.MarkDragged();
    t.Press({0, 0, 0}, nullptr);
    EXPECT_FALSE(t.HasDragged());
    EXPECT_EQ(t.FirstTouched(), nullptr);
}

TEST(TouchDrag, ADragNeedsMoreThanTheTouchDistanceAndTwiceThatOnAPad) {
    struct Case {
        bool pad;
        engine::Vec2 offset;
        bool drag;
    };
    for (const Case c :
         {Case{false, {0, 0}, false}, Case{false, {2, 0}, false}, Case{false, {2.01f, 0}, true},
          Case{false, {0, -2.5f}, true}, Case{true, {3, 3}, false}, Case{true, {-4.5f, 0}, true}}) {
        SCOPED_TRACE(testing::Message() << c.pad << " " << c.offset.x << "," << c.offset.y);
        TouchDrag t;
        t.SetDevice(c.pad);
        EXPECT_EQ(t.IsDrag(c.offset), c.drag);
    }
}

TEST(TouchDrag, ARunHoldsItsTilesAndDirectionUntilCleared) {
    TouchDrag t;
    CCQizi a, b, c;
    EXPECT_FALSE(t.IsMoving());
    EXPECT_EQ(t.Direction(), _iMovingStopped);
    t.StartRun(&a, _iMovingToLeft);
    t.ExtendRun(&b);
    t.ExtendRun(&c);
    EXPECT_TRUE(t.IsMoving());
    EXPECT_EQ(t.Run(), (std::vector<CCQizi*>{&a, &b, &c}));
    EXPECT_TRUE(t.Holds(&a, _iMovingToLeft));
    EXPECT_FALSE(t.Holds(&a, _iMovingToRight));
    EXPECT_FALSE(t.Holds(&b, _iMovingToLeft));
    // A release without a drag lets go of the run's head and the first
    // tile; the listed tiles wait to be put back.
    t.Press({0, 0, 0}, &a);
    t.ForgetPress();
    EXPECT_FALSE(t.IsMoving());
    EXPECT_EQ(t.Direction(), _iMovingStopped);
    EXPECT_EQ(t.FirstTouched(), nullptr);
    EXPECT_EQ(t.Run().size(), 3u);
    t.ClearRun();
    EXPECT_TRUE(t.Run().empty());
    EXPECT_FALSE(t.Holds(&a, _iMovingToLeft));
}

}  // namespace
}  // namespace pellumo::session
