// SPDX-License-Identifier: Apache-2.0
// No state of a tile reads by colour alone: the current tile wears its
// outline for as long as it is current, a selected or hinted tile its own
// shape, and the Time button says how many of the current kind are left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/qipan.h"
#include "support/game_world.h"
#include "ui/toolbar.h"

namespace {

using pellumo::CCQizi;
using pellumo::testing::GameWorld;

class TileCueTest : public ::testing::Test {
  protected:
    void SetUp() override { w.StartPlaying(); }
    CCQizi* Current() const { return w.Game().Session().qiziKenbo; }
    // The tiles whose drawn cue is `name`.
    std::vector<const CCQizi*> Wearing(const std::string& name) {
        w.Frame();  // the board draws cues in its own update
        std::vector<const CCQizi*> out;
        for (const auto& q : w.Board().arrayQizi)
            if (q->cueMark && q->cueMark->name == name) out.push_back(q.get());
        return out;
    }
    std::string Left() const { return w.Bar().kindLeftText; }
    GameWorld w;
};

TEST_F(TileCueTest, OnlyTheCurrentTileWearsTheOutlineAndTheCountFollowsTheTaps) {
    ASSERT_NE(Current(), nullptr);
    auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{Current()});
    EXPECT_EQ(Left(), std::to_string(others.size() + 1) + " more");
    // Long after the circle has gone the outline stays.
    w.Advance(3.0);
    EXPECT_EQ(w.Board().LiveCircles(), 0);
    EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{Current()});

    CCQizi* first = Current();
    for (size_t i = 0; i < others.size(); ++i) {
        w.Tap(others[i]);
        EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{first});
        EXPECT_EQ(Left(), std::to_string(others.size() - i) + " more");
        EXPECT_EQ(others[i]->cueMark, nullptr) << "a tile taken off wears nothing";
    }
    w.Tap(first);  // the last of its kind: the next current tile is drawn
    ASSERT_NE(Current(), first);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{Current()});
    EXPECT_EQ(first->cueMark, nullptr);
    EXPECT_EQ(Left(), std::to_string(w.OthersOfCurrentKind().size() + 1) + " more");
}

TEST_F(TileCueTest, HintedTilesWearTheirOwnShapeUntilTheNextRemoval) {
    const auto others = w.OthersOfCurrentKind();
    ASSERT_FALSE(others.empty());
    EXPECT_TRUE(Wearing("cue-hinted").empty());
    w.Game().coins().onClickUseHint(pellumo::iVanta_NotUseCoinByAskAllHint);
    const auto hinted = Wearing("cue-hinted");
    EXPECT_EQ(std::vector<const CCQizi*>(others.begin(), others.end()), hinted);
    EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{Current()});
    w.Tap(others.front());
    EXPECT_TRUE(Wearing("cue-hinted").empty());
}

TEST_F(TileCueTest, ASelectedTileWearsABarNotTheOutline) {
    CCQizi* t = nullptr;
    for (const auto& q : w.Board().arrayQizi)
        if (q->bActive && q->IsFaceUp() && q.get() != Current()) t = q.get();
    ASSERT_NE(t, nullptr);
    // What a drag that can slide does to the tile it starts on.
    w.Game().boardRules().SelectQiziByIndex(t->iArrayIndex, true, false);
    ASSERT_TRUE(t->bSelected);
    EXPECT_EQ(Wearing("cue-selected"), std::vector<const CCQizi*>{t});
    EXPECT_EQ(Wearing("cue-current"), std::vector<const CCQizi*>{Current()});
}

}  // namespace
