// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>

#include "session/time_score.h"
#include "support/game_world.h"

namespace {

using pellumo::MyDeze;
using pellumo::testing::GameWorld;

// Seconds are cut, not rounded, so 59999 ms still reads 0:59, and an hour field appears only from
// 3600000 ms on. A time below zero reads 0:00. The last row is the largest int32_t: its 2147483
// whole seconds make 596 hours, 31 minutes and 23 seconds.
TEST(TimeScore, TextForms) {
    struct Case {
        int32_t ms;
        const char* text;
    } cases[] = {
        {0, "0:00"},          {59999, "0:59"},           {187000, "3:07"}, {3599999, "59:59"},
        {3600000, "1:00:00"}, {3723000, "1:02:03"},      {-5, "0:00"},     {999, "0:00"},
        {600000, "10:00"},    {2147483647, "596:31:23"},
    };
    for (const auto& c : cases) EXPECT_EQ(MyDeze::GetTimeScore(c.ms), c.text) << c.ms;
}

// The arguments are seconds and the result is whole milliseconds, so 1.2345 s gives 1234. A
// negative difference comes back as it is, which callers must expect. Thirty days would be
// 2592000000 ms, more than an int32_t holds, so the result stops at 2147483647.
TEST(TimeScore, ElapsedTimeTruncatesAndSaturates) {
    EXPECT_EQ(pellumo::session::ElapsedMilliseconds(100.0, 101.2345), 1234);
    EXPECT_EQ(pellumo::session::ElapsedMilliseconds(100.0, 99.0), -1000);
    EXPECT_EQ(pellumo::session::ElapsedMilliseconds(0.0, 30.0 * 24 * 3600), 2147483647);
}

// With the clock set back the wall difference is -1000 ms, so the 2500 ms seen are taken; in the
// first row 1234 ms by the wall beat 1000 ms seen. Where neither is above zero the result is 1,
// not 0.
TEST(TimeScore, PlayTimeIsTheLongerOfTheWallClockAndTheTimeTheGameSaw) {
    struct Case {
        const char* name;
        double wallFrom, wallTo, seen;
        int32_t ms;
    } cases[] = {
        {"time away counts", 100.0, 101.2345, 1.0, 1234},
        {"clock set back", 100.0, 99.0, 2.5, 2500},
        {"clock set back before anything was seen", 1000.0, 400.0, 0.0, 1},
        {"no time at all", 100.0, 100.0, 0.0, 1},
        {"beyond 24.8 days by the wall clock", 0.0, 30.0 * 24 * 3600, 0.0, 2147483647},
        {"beyond 24.8 days seen", 100.0, 50.0, 30.0 * 24 * 3600, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pellumo::session::PlayMilliseconds(c.wallFrom, c.wallTo, c.seen), c.ms) << c.name;
}

// The time held is added to the longer of the two times since the resume: 1000 + max(-60000, 2000)
// gives 3000. The sum saturates as well, since 2147480000 + 3600000 would not fit an int32_t.
TEST(TimeScore, PlayTimeAfterAResumeCountsOnFromTheTimeHeld) {
    struct Case {
        const char* name;
        int32_t carried;
        double wallFrom, wallTo, seen;
        int32_t ms;
    } cases[] = {
        {"right at the resume", 90500, 100.0, 100.0, 0.0, 90500},
        {"wall and frames agree", 90500, 100.0, 105.0, 5.0, 95500},
        {"time away after the resume", 1000, 100.0, 160.0, 0.0, 61000},
        {"clock set back after the resume", 1000, 100.0, 40.0, 2.0, 3000},
        {"saturates", 2147480000, 0.0, 3600.0, 0.0, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            pellumo::session::PlayMilliseconds(c.wallFrom, c.wallTo, c.seen, 1000.f, c.carried),
            c.ms)
            << c.name;
}

TEST(Clock, AWallClockSetBackDuringPlayNeverShortensTheGame) {
    GameWorld w;
    w.StartPlaying();
    w.Advance(30);
    // The step back is larger than the 60 s played, so by the wall clock the game would end before
    // it began. The 1:00 expected below can only come from the time the game saw.
    w.engine.SetWallTime(w.engine.WallTime() - 600);
    w.Advance(30);
    EXPECT_EQ(w.Game().GetCurrentTimeString(), "1:00");
    w.Game().FinishGame(true);
    // Play began 0.45 s into StartPlaying's second.
    EXPECT_NEAR(w.Game().Session().iPuzzleScore, 60450, 50);
}

// The percentage is taken of 106 steps, so 10 steps give 1000 / 106 = 9.43. Comparing the text at
// two decimals keeps float rounding out of the test.
TEST(TimeScore, CompletionOfAGameEndedEarly) {
    struct Case {
        int steps;
        const char* shown;
    } cases[] = {{53, "50.00"}, {10, "9.43"}, {1, "0.94"}, {106, "100.00"}, {0, "0.00"}};
    for (const auto& c : cases) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f",
                      static_cast<double>(pellumo::session::Completion(c.steps)));
        EXPECT_STREQ(buf, c.shown) << c.steps;
    }
}

TEST(Clock, ShowsZeroThenCountsThenHoldsTheScore) {
    GameWorld w;
    EXPECT_EQ(w.Game().GetCurrentTimeString(), "0:00");
    w.StartPlaying();
    ASSERT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    w.Advance(62);
    EXPECT_EQ(w.Game().GetCurrentTimeString(), "1:02");
    // The label follows once a second, so it is at most a second behind.
    w.Advance(1);
    const std::string label = w.Bar().clockText;
    EXPECT_TRUE(label == "1:02" || label == "1:03") << label;
    w.Game().FinishGame(true);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    // Play began when the reveal ended, 0.45 s into StartPlaying's second.
    EXPECT_NEAR(w.Game().Session().iPuzzleScore, 63450, 50);
    EXPECT_EQ(w.Bar().clockText, "1:03");
    const std::string held = w.Game().GetCurrentTimeString();
    // Time goes on after the finish, but the string must not: from here it shows the score, not a
    // running clock.
    w.Advance(5);
    EXPECT_EQ(w.Game().GetCurrentTimeString(), held);
    // The date depends on when the test runs, so only its length is checked.
    EXPECT_EQ(w.Game().Session().strDateFinished.size(), std::string("yyyy/MM/dd HH:mm:ss").size());
}

// Ending by the button picks the other sound and sets bHintFoundPairs; a finish with the demo
// flags set leaves one coin. Either way the stage changes and bDemoStarted is cleared.
TEST(FinishGame, WonAndEndedGamesDifferInSoundAndMessage) {
    struct Case {
        bool pressEnd;
        bool demo;
        const char* sound;
        int coins;
    } cases[] = {
        {false, false, "wingame.wav", 0},
        {true, false, "Qoz_End_Have_Pair.wav", 0},
        {false, true, "wingame.wav", 1},
    };
    for (const auto& c : cases) {
        GameWorld w;
        w.StartPlaying();
        w.Game().SetDemoFlags(c.demo, c.demo);
        w.Advance(2);
        w.Game().FinishGame(c.pressEnd);
        EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
        EXPECT_FALSE(w.Game().Session().bDemoStarted);
        if (c.pressEnd) {
            EXPECT_TRUE(w.Game().Session().bHintFoundPairs);
        }
        EXPECT_TRUE(w.Played(c.sound)) << c.sound;
        EXPECT_EQ(w.Game().coins().Coins(), c.coins);
        EXPECT_GT(w.Game().Session().iPuzzleScore, 1900);
    }
}

// The extra line belongs to the half itself: 53 of 106 steps is exactly 50.00% and already gets
// it.
TEST(GameOverNotice, CompletionWordingChangesAtHalf) {
    struct Case {
        int steps;
        const char* text;
    } cases[] = {
        {10, "Game Over\n\nCompletion: 9.43%"},
        {53, "Game Over\n\nWhat a pity\nCompletion: 50.00%"},
    };
    for (const auto& c : cases) {
        GameWorld w;
        w.Game().SetStepCount(c.steps);
        w.Game().ShowOhMyGod(0);
        ASSERT_EQ(w.Dialogs().size(), 1u);
        EXPECT_EQ(w.Dialogs().front()->txtDialogMessage, c.text);
    }
}

}  // namespace
