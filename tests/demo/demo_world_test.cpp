// SPDX-License-Identifier: Apache-2.0
// The game playing itself on the real controllers: the fixed deal, one
// removal every 2 s by the tap rule, stopping, and the end of a demo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/high_scores.h"
#include "storage/saved_game_file.h"
#include "support/game_world.h"

namespace {

namespace fs = std::filesystem;
using pellumo::CCQizi;
using pellumo::MyDeze;
using pellumo::testing::GameWorld;

// One step of the world's clock, and the tolerance for the moments measured below.
constexpr double kFrame = 1.0 / 60.0;

class DemoTest : public ::testing::Test {
  protected:
    MyDeze& g() { return w.Game(); }
    bool ButtonEnabled(const std::string& name) {
        const auto* b = w.Bar().Find(name);
        return b && w.Bar().IsEnabled(*b);
    }

    // Runs the row reveal to its end; returns the moment play began.
    double RunReveal() {
        for (int i = 0; i < 120 && g().Session().revealStep != 0; ++i) w.Frame();
        EXPECT_TRUE(g().Session().revealStep == 0);
        return g().Session()._tPuzzleStartTime;
    }
    // Starts a demo as the menu does, and lets it begin.
    double StartDemoAndReveal() {
        g().demo().CheckToDemo();
        return RunReveal();
    }
    double Now() const { return w.engine.WallTime(); }
    void AdvanceTo(double t) {
        while (Now() + kFrame / 2 < t) w.Frame();
    }
    std::vector<std::string> Messages() { return w.Shell().TakeRequestedMessages(); }

    GameWorld w;
};

TEST_F(DemoTest, DealIsTheFixedTableAndTheHoleIsMade) {
    const auto& table = pellumo::session::DemoPlayer::DemoDealTable();
    struct Row {
        int k, natural, cell;
    };
    for (Row r : {Row{0, 110, 137}, Row{1, 86, 106}, Row{2, 48, 6}, Row{143, 4, 52}}) {
        EXPECT_EQ(table[r.k][0], r.natural) << r.k;
        EXPECT_EQ(table[r.k][1], r.cell) << r.k;
    }
    for (int k = 0; k < 144; ++k) EXPECT_EQ(table[table[k][0]][1], k);

    g().demo().CheckToDemo();
    EXPECT_EQ(w.Board().QiziAt(110)->iPosition, 1);
    EXPECT_EQ(w.Board().QiziAt(0)->iPosition, 138);
    // Only the first row is revealed at once; the rest wait face down.
    for (const auto& q : w.Board().arrayQizi) EXPECT_EQ(q->IsFaceUp(), q->iPosition <= 12);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_TRUE(g().Session().bDemo && g().Session().bDemoStarted);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Demo will start"});
    RunReveal();
    EXPECT_EQ(w.LiveCount(), 106);
    EXPECT_NE(g().Session().qiziKenbo, nullptr);
}

TEST_F(DemoTest, RefusedWhileARealGameIsInPlay) {
    w.StartPlaying();
    w.PlayOneStep();
    Messages();
    g().demo().CheckToDemo();
    EXPECT_TRUE(w.Played("bloop5.wav"));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please finish the current game first."});
    EXPECT_FALSE(g().Session().bDemo || g().Session().bDemoStarted);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_EQ(g().Session().play.step, 1);
    EXPECT_EQ(w.LiveCount(), 105);
}

TEST_F(DemoTest, OtherCopiesGoFirstInListOrderThenTheCurrentTileEveryTwoSeconds) {
    const double begin = StartDemoAndReveal();
    CCQizi* current = g().Session().qiziKenbo;
    ASSERT_NE(current, nullptr);
    std::vector<CCQizi*> expected;
    for (const auto& q : w.Board().arrayQizi)
        if (q.get() != current && q->bActive && q->SameKind(*current)) expected.push_back(q.get());
    ASSERT_GE(expected.size(), 1u);
    expected.push_back(current);

    std::vector<CCQizi*> removed;
    std::vector<double> when;
    while (removed.size() < expected.size() && Now() < begin + 20) {
        const int before = g().Session().play.step;
        w.Frame();
        if (g().Session().play.step == before) continue;
        ASSERT_EQ(g().Session().play.step, before + 1);
        for (CCQizi* q : expected)
            if (!q->bActive && std::find(removed.begin(), removed.end(), q) == removed.end())
                removed.push_back(q);
        when.push_back(Now() - begin);
    }
    EXPECT_EQ(removed, expected);
    ASSERT_EQ(when.size(), expected.size());
    for (size_t k = 0; k < when.size(); ++k) EXPECT_NEAR(when[k], 0.6 + 2.0 * k, kFrame) << k;
    // The kind done, the next current tile is drawn and the demo goes on.
    EXPECT_NE(g().Session().qiziKenbo, nullptr);
    EXPECT_NE(g().Session().qiziKenbo, current);
}

TEST_F(DemoTest, StoppingCancelsTheRemovalAlreadyScheduled) {
    const double begin = StartDemoAndReveal();
    AdvanceTo(begin + 0.1);
    Messages();
    g().demo().CheckToDemo();
    // A fresh deal takes the demo's board, as New makes it.
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    EXPECT_FALSE(g().Session().bDemoStarted);
    EXPECT_FALSE(g().Session().bDemo);
    EXPECT_EQ(Messages(), std::vector<std::string>{"_AUTO_CANCEL"});
    w.Advance(5);
    EXPECT_EQ(g().Session().play.step, 0);
    EXPECT_EQ(w.LiveCount(), 144);
    EXPECT_TRUE(ButtonEnabled("Start"));
}

TEST_F(DemoTest, StoppedDuringTheRevealItNeverBeginsPlay) {
    g().demo().CheckToDemo();
    w.Advance(0.2);
    g().demo().CheckToDemo();
    w.Advance(5);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_ChangingLayout);
    EXPECT_EQ(w.LiveCount(), 144);
    EXPECT_EQ(g().Session().play.step, 0);
}

TEST_F(DemoTest, StoppedDemosStepsStayDeadUnderTheNextDemo) {
    const double first = StartDemoAndReveal();
    AdvanceTo(first + 0.1);
    g().demo().CheckToDemo();  // stop: a removal is due in 0.5 s, the next step in 1.9 s
    const int steps = g().Session().play.step;
    const double second = StartDemoAndReveal();
    EXPECT_EQ(g().Session().play.step, steps);
    // Only the new demo's own chain: removals at 0.6, 2.6 and 4.6 s.
    AdvanceTo(second + 4.7);
    EXPECT_EQ(g().Session().play.step, steps + 3);
}

TEST_F(DemoTest, EndConfirmedDuringADemoStopsIt) {
    const double begin = StartDemoAndReveal();
    AdvanceTo(begin + 3);
    g().onClickEndDo();
    const int steps = g().Session().play.step;
    EXPECT_FALSE(g().Session().bDemoStarted);
    w.Advance(5);
    EXPECT_EQ(g().Session().play.step, steps);
    // No half-cleared board and no clock of an earlier game: a fresh deal,
    // and the Demo button may be pressed again.
    EXPECT_EQ(w.LiveCount(), 144);
    EXPECT_TRUE(ButtonEnabled("Start"));
    EXPECT_EQ(w.Bar().clockText, pellumo::MyDeze::GetTimeScore(0));
    EXPECT_TRUE(ButtonEnabled("Demo"));
}

TEST(DemoName, FollowsWhetherADemoRunsInTheGamesLanguage) {
    GameWorld w;
    EXPECT_EQ(w.Game().demo().GetDemoName(true), "Stop Demo\u25B6");
    EXPECT_EQ(w.Game().demo().GetDemoName(false), "Demo");
    w.context.language.Set(*pellumo::Localization::Parse("Demo\t演示\n", "test").table);
    EXPECT_EQ(w.Game().demo().GetDemoName(false), "演示");
}

// A demo run to its end, on real files: rewarded, never saved, never a score.
TEST(DemoToTheEnd, FinishesAfter210SecondsWithACoinAndNoRecord) {
    const fs::path folder =
        fs::temp_directory_path() / ("pellumo-demo-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        GameWorld w(folder);
        MyDeze& g = w.Game();
        const int coins = g.coins().Coins();
        g.demo().CheckToDemo();
        for (int i = 0; i < 120 && g.Session().revealStep != 0; ++i) w.Frame();
        const double begin = g.Session()._tPuzzleStartTime;
        auto advanceTo = [&](double t) {
            while (w.engine.WallTime() + kFrame / 2 < t) w.Frame();
        };
        advanceTo(begin + 100);
        w.engine.SendFocus(false);
        w.engine.SendPause(true);
        EXPECT_FALSE(g.savedGame().IsSaved());
        advanceTo(begin + 210.5);
        EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
        EXPECT_EQ(w.LiveCount(), 1);
        advanceTo(begin + 210.7);
        EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
        EXPECT_EQ(w.LiveCount(), 0);
        EXPECT_EQ(g.Session().play.step, 106);
        EXPECT_EQ(g.coins().Coins(), coins + 1);
        EXPECT_FALSE(g.Session().bDemoStarted);
        w.Advance(3);
        EXPECT_FALSE(fs::exists(folder / pellumo::kSavedGameFileName));
        EXPECT_FALSE(fs::exists(folder / pellumo::kHighScoreFileName));
    }
    fs::remove_all(folder);
}

}  // namespace
