// SPDX-License-Identifier: Apache-2.0
#include "online/play_games_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include "board/qipan.h"
#include "common/config.h"
#include "engine/preferences.h"

namespace pellumo::online {
namespace {

using P = AchievementProgress;

// Achievement i covers the won games from 100 * i + 1 to 100 * (i + 1), and its percentage is
// capped at 100. For 499 the first four are full and the last has 499 - 400 = 99. Achievements at
// 0 percent are left out, so 300 lists three and not four. Above 500 nothing changes, and a
// negative count counts as none.
TEST(PlayGamesRules, AchievementProgressFromWonGames) {
    struct Case {
        int64_t won;
        std::vector<P> reports;
    } cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {99, {{0, 99}}},
        {100, {{0, 100}}},
        {250, {{0, 100}, {1, 100}, {2, 50}}},
        {300, {{0, 100}, {1, 100}, {2, 100}}},
        {499, {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 99}}},
        {500, {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}},
        {560, {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}},
        {100000, {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}},
        {-3, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(AchievementProgressFor(c.won), c.reports) << c.won;
}

// Never stored counts as chosen, the same as 1, while 0 and 2 both send results elsewhere. Being
// signed in is needed in every case: the choice alone sends nothing to Play Games.
TEST(PlayGamesRules, ResultsGoThereOnlyWhenChosenAndSignedIn) {
    struct Case {
        std::optional<int> stored1070;  // nullopt: never stored
        bool signedIn;
        bool toPlayGames;
    } cases[] = {
        {std::nullopt, true, true},
        {std::nullopt, false, false},
        {1, true, true},
        {1, false, false},
        {0, true, false},
        {0, false, false},
        {2, true, false},
    };
    for (const auto& c : cases) {
        engine::Preferences prefs;
        // A case without a value leaves the fresh preferences untouched, since a stored 0 means
        // something different from no entry at all.
        if (c.stored1070) pellumo::engine::Settings(&prefs).SetSwitchValue(1070, *c.stored1070);
        EXPECT_EQ(ResultsGoToPlayGames(pellumo::engine::Settings(&prefs), c.signedIn),
                  c.toPlayGames)
            << c.stored1070.value_or(-1) << " signed in " << c.signedIn;
    }
    // Settings can also be made without any preferences behind them, and the rule must still
    // answer.
    EXPECT_FALSE(ResultsGoToPlayGames(pellumo::engine::Settings(), false));
}

// Unlike the rule for results, an unset switch is not enough here: it needs a sign-in from before.
// A stored 1 signs in even if the last attempt failed, and 0 or 2 keeps the game from signing in
// whatever happened before.
TEST(PlayGamesRules, SignInAtStartWhenChosenOrSignedInBeforeAndNotSwitchedAway) {
    struct Case {
        std::optional<int> stored1070;
        bool signedInBefore;
        bool signIn;
    } cases[] = {
        {std::nullopt, false, false},  // never asked for: the score centre, as before
        {std::nullopt, true, true},    // signed in from the score scene last time
        {1, false, true},              // chosen in the options, sign-in failed then
        {1, true, true},
        {0, true, false},  // switched to the score centre since
        {0, false, false},
        {2, true, false},
    };
    for (const auto& c : cases) {
        engine::Preferences prefs;
        if (c.stored1070) pellumo::engine::Settings(&prefs).SetSwitchValue(1070, *c.stored1070);
        EXPECT_EQ(SignInToPlayGamesAtStart(pellumo::engine::Settings(&prefs), c.signedInBefore),
                  c.signIn)
            << c.stored1070.value_or(-1) << " before " << c.signedInBefore;
    }
}

TEST(PlayGamesRules, ReadyNeedsBothAnswersWithSuccessAndIsSaidOnce) {
    using B = StandingAnswers;
    struct Step {
        B::Board board;
        bool success;
        bool ready;
    };
    // Each step holds the answer given and what Answer must return for it. Either order completes
    // the pair, and a failure on one board leaves it incomplete. Two successes for the best time
    // are still one board, so the fifth run never gets ready. In the last run the third answer
    // comes after ready was returned and must not return it again.
    const std::vector<std::vector<Step>> runs = {
        {{B::kBestTime, true, false}, {B::kWinCount, true, true}},
        {{B::kWinCount, true, false}, {B::kBestTime, true, true}},
        {{B::kBestTime, true, false}, {B::kWinCount, false, false}},
        {{B::kBestTime, false, false}, {B::kWinCount, true, false}},
        {{B::kBestTime, true, false}, {B::kBestTime, true, false}},
        {{B::kBestTime, true, false}, {B::kWinCount, true, true}, {B::kWinCount, true, false}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        // A new object for each run, because answers are remembered and would otherwise leak into
        // the next run.
        StandingAnswers answers;
        for (size_t s = 0; s < runs[r].size(); ++s)
            EXPECT_EQ(answers.Answer(runs[r][s].board, runs[r][s].success), runs[r][s].ready)
                << "run " << r << " step " << s;
    }
    StandingAnswers again;
    again.Answer(B::kBestTime, true);
    again.Answer(B::kWinCount, true);
    // Reset forgets both the answers and that ready was already said, so a later load can report
    // it again, but only after two new successes.
    again.Reset();
    EXPECT_FALSE(again.Answer(B::kBestTime, true));
    EXPECT_TRUE(again.Answer(B::kWinCount, true));
}

// ReadGamesIds returns an empty text when all is well and an error text otherwise. An empty
// configuration is fine and keeps the built-in identifiers. Refused are a value of five letters,
// one with a quote in it, and one already used by another board.
TEST(PlayGamesRules, IdentifiersComeFromTheConfigurationWhenWellShaped) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"games_best_time = AbCdEfGhIjKlMnOpQr\n", true},
        {"games_best_time = short\n", false},
        {"games_won_games = AbCdEfGhIjKlMnOp'r\n", false},
        {"games_achievement_3 = CgkI8pellumoEAIQAQ\n", false},  // the best-time board's
    };
    for (const auto& c : cases) {
        common::Config config;
        // The text must parse in every case, so a refusal below comes from the check of the
        // identifiers and not from the parser.
        ASSERT_TRUE(config.Parse(c.text).ok()) << c.text;
        PlayGamesIds ids;
        const PlayGamesIds before = ids;
        EXPECT_EQ(common::ReadGamesIds(config, ids).empty(), c.ok) << c.text;
        if (!c.ok) {
            // A refused configuration must leave the identifier that was there before.
            EXPECT_EQ(ids.bestTime, before.bestTime) << c.text;
        }
    }
    // The table only shows that a good value is accepted. This shows that it also replaces the
    // built-in one.
    common::Config config;
    ASSERT_TRUE(config.Parse("games_best_time = AbCdEfGhIjKlMnOpQr\n").ok());
    PlayGamesIds ids;
    ASSERT_EQ(common::ReadGamesIds(config, ids), "");
    EXPECT_EQ(ids.bestTime, "AbCdEfGhIjKlMnOpQr");
}

}  // namespace
}  // namespace pellumo::online
