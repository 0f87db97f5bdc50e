// SPDX-License-Identifier: Apache-2.0
#include "board/qipan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_world.h"

using pellumo::CCQizi;
using pellumo::Qipan;

namespace {

// Exercises a whole board in a test world: dealing, layout text, cell lookup, looks and the circle
// marker. SetUp sets the scale, deals and runs one frame, so every test starts from a laid-out
// board. A deal is held as two index tables, iRandomToNatural and iNaturalToRandom, that must stay
// inverse to each other; ResetQiziPosition then puts the tiles on the cells the deal gives them.
class QipanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        board = world.engine.Spawn<Qipan>();
        board->SetQiziScale();
        board->ZhunbeiKongPai();
        world.Frame();
    }
    // Lists the indices from count - 1 down to 0, each followed by a tab. This is a reversed deal,
    // so a text that was applied can be told from the sorted deal before it.
    std::string SortedText(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += std::to_string(count - 1 - i) + "\t";
        return s;
    }
    pellumo::testing::TestWorld world;
    Qipan* board = nullptr;
};

}  // namespace

TEST_F(QipanTest, SortedDealPutsTheKindsInOrder) {
    board->XiPai_Sort();
    board->ResetQiziPosition();
    auto at = [&](int cell) { return board->GetQiziFromPos(cell); };
    EXPECT_EQ(at(1)->iColor, 1);
    EXPECT_EQ(at(1)->iOrder, 1);
    EXPECT_EQ(at(1)->iSub, 1);
    // Four copies of each order come first, so cell 5 holds natural index 4, the first copy of
    // order 2.
    EXPECT_EQ(at(5)->iOrder, 2);
    EXPECT_EQ(at(5)->iSub, 1);
    EXPECT_EQ(at(144)->iColor, 4);
    EXPECT_EQ(at(144)->iOrder, 9);
    EXPECT_EQ(at(144)->iSub, 4);
    for (int k = 0; k < 144; ++k) EXPECT_EQ(board->arrayQizi[k]->iArrayIndex, k);
}

TEST_F(QipanTest, ShuffleGivesInversePermutations) {
    for (int round = 0; round < 20; ++round) {
        board->XiPai();
        std::vector<int> seen = board->iRandomToNatural;
        std::sort(seen.begin(), seen.end());
        for (int k = 0; k < 144; ++k) {
            // Once sorted, a permutation of 0 to 143 reads as its own indices; a repeated or lost
            // tile would shift an entry.
            EXPECT_EQ(seen[k], k);
            EXPECT_EQ(board->iRandomToNatural[board->iNaturalToRandom[k]], k);
        }
    }
}

TEST_F(QipanTest, LayoutTextIsUsedOnlyWhenValid) {
    board->XiPai_Sort();
    EXPECT_FALSE(board->XiPai_FromStringGame(SortedText(143)));
    EXPECT_EQ(board->iRandomToNatural[0], 0);
    std::string broken = SortedText(144);
    // The last match is the final entry, 0. Turning it into 9 repeats an earlier entry, so the
    // text is good until its very end and only a check made before any write leaves the deal
    // alone.
    broken.replace(broken.rfind("0\t"), 1, "9");  // a duplicate near the end
    EXPECT_FALSE(board->XiPai_FromStringGame(broken));
    for (int k = 0; k < 144; ++k) EXPECT_EQ(board->iRandomToNatural[k], k) << "changed early";
    // Numbers after the first 144 don't make the text invalid.
    EXPECT_TRUE(board->XiPai_FromStringGame(SortedText(144) + "1\t2\t3\t4\t5\t6\t"));
    EXPECT_EQ(board->iRandomToNatural[0], 143);
    EXPECT_EQ(board->iNaturalToRandom[143], 0);
}

TEST_F(QipanTest, CellLookupFindsOnlyLiveTilesOnTheBoard) {
    board->XiPai_Sort();
    board->ResetQiziPosition();
    // Cells run from 1 to 144, so 0 and 145 are the nearest numbers outside.
    EXPECT_EQ(board->GetQiziFromPos(0), nullptr);
    EXPECT_EQ(board->GetQiziFromPos(145), nullptr);
    CCQizi* q = board->GetQiziFromPos(7);
    ASSERT_NE(q, nullptr);
    q->bSelected = true;
    board->RemoveQizi(q);
    EXPECT_EQ(board->GetQiziFromPos(7), nullptr);
    EXPECT_EQ(q->iPosition, -1);
    EXPECT_FALSE(q->IsShown());
    EXPECT_FALSE(q->bSelected);
    // Removal keeps the tile object, so the same pointer can be checked once the reset makes it
    // active and shown again.
    board->ResetAllQiziActive();
    EXPECT_TRUE(q->bActive);
    EXPECT_TRUE(q->IsShown());
}

TEST_F(QipanTest, FlowerCopiesShowTheirOwnPictureButShareTheKind) {
    CCQizi* a = board->QiziAt(pellumo::board::NaturalIndex(4, 8, 1));
    CCQizi* b = board->QiziAt(pellumo::board::NaturalIndex(4, 8, 2));
    EXPECT_NE(a->qiziFaceSprite->sprite, b->qiziFaceSprite->sprite);
    // SameKind has to ignore iSub, or flower copies with different pictures could never match.
    EXPECT_TRUE(a->SameKind(*b));
}

TEST_F(QipanTest, BaseImageAndFaceColourCycleAndPersist) {
    std::vector<int> bases;
    for (int i = 0; i < 3; ++i) {
        board->OnClickChangeBackgroundColor();
        bases.push_back(board->GetCurrentBackgroundIndex());
    }
    // The index starts at 1 and wraps after 2, so three clicks return to it.
    EXPECT_EQ(bases, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(board->arrayQizi[0]->qiziBaseSprite->sprite, 45);
    pellumo::engine::Settings(world.engine.preferences)
        .SetSwitchValue(pellumo::_iSwitchTextColorIndex, 7);
    board->OnClickChangeTextColor();
    EXPECT_EQ(board->GetCurrentTextColorIndex(), 0);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(world.preferences.GetInt("key1073", -1), 0);
}

TEST_F(QipanTest, CircleMarkerIsSizedFromTheTileAndGoneAfterASecond) {
    // The tile is 1.3 high before scaling. The radius expected below is 0.65 of the drawn height:
    // 0.2 * 0.65 = 0.13.
    board->fScaleQizi = 0.2f / 1.3f;  // drawn tile height 0.2
    board->DrawCircleQiziPosition({1, 2, -50});
    world.Frame();
    ASSERT_EQ(board->LiveCircles(), 1);
    auto* marker = world.engine.Find<pellumo::DrawCircle>();
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->radius, 0.13f, 1e-5);
    // Fifty segments need 51 points, the last repeating the first to close the ring.
    ASSERT_EQ(marker->line->points.size(), 51u);
    EXPECT_EQ(marker->line->points.front().x, marker->line->points.back().x);
    EXPECT_FLOAT_EQ(marker->line->localPosition.z, -60.f);
    world.Advance(0.95);
    EXPECT_EQ(board->LiveCircles(), 1);
    world.Advance(0.1);
    EXPECT_EQ(board->LiveCircles(), 0);
}

TEST_F(QipanTest, DelayedCircleAppearsAfterItsDelay) {
    board->DrawCircleQiziIndexWithDelay(3, 1.0f);
    world.Advance(0.9);
    EXPECT_EQ(board->LiveCircles(), 0);
    // This reaches 1.1 s, past the delay but well within the marker's own one-second life.
    world.Advance(0.2);
    EXPECT_EQ(board->LiveCircles(), 1);
}
