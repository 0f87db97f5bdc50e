// SPDX-License-Identifier: Apache-2.0
// What the games screens read from the games service's replies, and the lines
// they show for a leaderboard.
#include <gtest/gtest.h>

#include <string>

#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "ui/localization.h"

namespace pellumo::online {
namespace {

using E = GamesBoardEntry;

TEST(GamesScreens, TopRepliesAreReadOnlyWhenWhollyWellFormed) {
    struct Case {
        const char* what;
        // A line of the top holds rank, player id, name and value; the own line holds the word
        // own, rank, name and value, and must come last. Every line ends in a line break, which is
        // how a reply cut short is noticed: "650" could otherwise pass for a whole value.
        std::string body;
        // No value means the reply was turned down as a whole, even if some of its lines were
        // good. An empty list is a different result: a valid board that has no entries.
        std::optional<GamesBoardList> list;
    } cases[] = {
        {"empty board", "", GamesBoardList{}},
        {"top and own", "1\t7\tguest1\t61000\n2\t9\tLin\t65000\nown\t2\tLin\t65000\n",
         GamesBoardList{{E{1, "guest1", 61000}, E{2, "Lin", 65000}}, E{2, "Lin", 65000}}},
        {"own only", "own\t40\t林\t5\n", GamesBoardList{{}, E{40, "林", 5}}},
        {"more rows than asked for are dropped", "1\t1\ta\t1\n2\t2\tb\t2\n3\t3\tc\t3\n",
         GamesBoardList{{E{1, "a", 1}, E{2, "b", 2}}, std::nullopt}},
        {"last line cut short", "1\t7\tguest1\t61000\n2\t9\tLin\t650", std::nullopt},
        {"an error page", "<html>Internal Server Error</html>\n", std::nullopt},
        {"too few fields", "1\t7\tguest1\n", std::nullopt},
        {"too many fields", "1\t7\tguest1\t5\t6\n", std::nullopt},
        {"rank not a number", "first\t7\tguest1\t5\n", std::nullopt},
        {"rank zero", "0\t7\tguest1\t5\n", std::nullopt},
        {"negative value", "1\t7\tguest1\t-5\n", std::nullopt},
        {"value out of range", "1\t7\tguest1\t99999999999999999999\n", std::nullopt},
        {"value with blanks", "1\t7\tguest1\t 5\n", std::nullopt},
        {"no player id", "1\t\tguest1\t5\n", std::nullopt},
        {"empty name", "1\t7\t\t5\n", std::nullopt},
        {"control character in a name", "1\t7\tgu\x1b[2Jest\t5\n", std::nullopt},
        {"a line after the own entry", "own\t2\tLin\t6\n1\t7\tguest1\t5\n", std::nullopt},
        {"two own entries", "own\t2\tLin\t6\nown\t2\tLin\t6\n", std::nullopt},
        {"binary garbage", std::string("\x01\xff\t\x00\t\xfe\n", 7), std::nullopt},
    };
    // The 2 is the number of rows asked for, so three good lines give the first two and are no
    // error.
    for (const auto& c : cases) EXPECT_EQ(ParseTopReply(c.body, 2), c.list) << c.what;
}

TEST(GamesScreens, AchievementRepliesAreReadOnlyWhenWhollyWellFormed) {
    using Rows = std::vector<GamesAchievementRow>;
    struct Case {
        const char* what;
        std::string body;
        // An empty reply is turned down here, whereas for a top list it means an empty board. A
        // row has exactly two fields, an identifier and a percentage from 0 to 100, so 101 and -1
        // both reject the reply.
        std::optional<Rows> rows;
    } cases[] = {
        {"two", "CgkI0000000000001\t100\nCgkI0000000000002\t50\n",
         Rows{{"CgkI0000000000001", 100}, {"CgkI0000000000002", 50}}},
        {"nothing at all", "", std::nullopt},
        {"over 100", "a\t101\n", std::nullopt},
        {"negative", "a\t-1\n", std::nullopt},
        {"not a number", "a\tfifty\n", std::nullopt},
        {"no identifier", "\t5\n", std::nullopt},
        {"no line break", "a\t5", std::nullopt},
        {"a top list instead", "1\t7\tguest1\t5\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseAchievementsReply(c.body), c.rows) << c.what;
}

TEST(GamesScreens, TheOwnEntryIsPickedOutInTheTopOrSetApartBelowIt) {
    // Values are turned into text by the caller's function. The # shows in the expected rows where
    // it was used; the dash for a missing entry does not pass through it.
    auto text = [](int64_t v) { return "#" + std::to_string(v); };
    using R = GamesBoardRow;
    struct Case {
        const char* what;
        GamesBoardList list;
        // The first flag marks the player's own row, the second one that is set apart below the
        // top. An own entry found in the top is marked in place and not repeated. One with the
        // same rank and value but another name gets a row of its own, and a player without an
        // entry gets a "You" row with a dash, on an empty board too.
        std::vector<R> rows;
    } cases[] = {
        {"own among the top",
         {{E{1, "a", 10}, E{2, "me", 20}}, E{2, "me", 20}},
         {R{"1", "a", "#10", false, false}, R{"2", "me", "#20", true, false}}},
        {"own below the top",
         {{E{1, "a", 10}}, E{9, "me", 90}},
         {R{"1", "a", "#10", false, false}, R{"9", "me", "#90", true, true}}},
        {"someone else of the same name and rank is not the player",
         {{E{1, "me", 10}}, E{1, "other", 10}},
         {R{"1", "me", "#10", false, false}, R{"1", "other", "#10", true, true}}},
        {"no entry of the player's own",
         {{E{1, "a", 10}}, std::nullopt},
         {R{"1", "a", "#10", false, false}, R{"", "You", "-", true, true}}},
        {"an empty board",
         {},
         {R{"", "No scores yet", "", false, false}, R{"", "You", "-", true, true}}},
    };
    const Localizer keys;  // no table: every text shows as its key
    for (const auto& c : cases) EXPECT_EQ(BoardRows(c.list, text, keys), c.rows) << c.what;
}

}  // namespace
}  // namespace pellumo::online
