// SPDX-License-Identifier: Apache-2.0
// A stored move record watched on the real controllers: the board goes
// through the very states the replay went through, step for step, at the
// record's pace, and watching earns nothing and reports nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/game_world.h"
#include "support/test_seed.h"
#include "support/won_games.h"

namespace {

using namespace pellumo;
using pellumo::testing::GameWorld;

struct Seen {
    std::vector<std::pair<int, bool>> tiles;  // cell and live, by natural index
    int current = -1;
    int step = 0;
    bool operator==(const Seen&) const = default;
};

Seen Of(const rules::PlayState& s) {
    Seen seen{{}, s.current, s.step};
    for (const rules::PlayTile& t : s.tiles) seen.tiles.push_back({t.live ? t.cell : -1, t.live});
    return seen;
}

TEST(Watching, TheBoardGoesThroughTheReplaysStatesStepForStep) {
    const unsigned seed = pellumo::testing::TestSeed("Watching.StepForStep");
    pellumo::testing::WonGame game =
        pellumo::testing::WinDeal(pellumo::testing::ShuffledDeal(seed), seed, 300);
    // An undo and a hint along the way, each taken back as a player would.
    auto& steps = game.record.steps;
    // A removal that draws nothing after it: taken back and made again, it
    // leaves the record as it was (the first such one; never a draw itself).
    size_t k = 1;
    while (steps[k].kind != rules::StepKind::Remove || steps[k + 1].kind == rules::StepKind::Draw)
        ++k;
    const rules::RecordStep again = steps[k];
    steps.insert(steps.begin() + static_cast<long>(k) + 1,
                 {{rules::StepKind::Undo, 0, 300}, again, {rules::StepKind::Hint, 0, 300}});
    game.score += 900;

    std::map<size_t, Seen> replayed;
    ASSERT_TRUE(rules::ReplayMoveRecord(
                    game.record, game.score,
                    [&](size_t step, const rules::PlayState& s) { replayed[step] = Of(s); })
                    .verified);

    GameWorld w;
    MyDeze& g = w.Game();
    const int coins = g.coins().Coins();
    std::map<size_t, Seen> watched;
    std::vector<double> at;
    g.demo().onWatchedStep = [&](size_t step) {
        watched[step] = Of(g.Play());
        at.push_back(w.engine.Time());
    };
    ASSERT_TRUE(g.demo().StartWatching(game.record));
    for (int i = 0; i < 60 * 600 && g.demo().IsWatching(); ++i) w.Frame();
    EXPECT_FALSE(g.demo().IsWatching());
    ASSERT_EQ(watched.size(), replayed.size());
    for (const auto& [step, seen] : replayed) EXPECT_TRUE(watched[step] == seen) << "step " << step;
    // The record's pace: each step its 300 ms after the one before, to the frame.
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.3, 1.5 / 60) << i;
    EXPECT_TRUE(g.Session().bGameTotallyCompleted);
    EXPECT_EQ(g.coins().Coins(), coins) << "watching earns no coin";
}

TEST(Watching, ARecordThatDoesNotReplayIsNotWatched) {
    pellumo::testing::WonGame game =
        pellumo::testing::WinDeal(pellumo::testing::ShuffledDeal(3), 3, 300);
    game.record.steps.pop_back();
    GameWorld w;
    EXPECT_FALSE(w.Game().demo().StartWatching(game.record));
    EXPECT_FALSE(w.Game().demo().IsWatching());
}

}  // namespace
