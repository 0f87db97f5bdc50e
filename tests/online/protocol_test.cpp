// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "common/md5.h"
#include "online/score_protocol.h"

namespace pellumo::online {
namespace {

// Blanks go first and then each "Free", not just one: "FreeFree Go" leaves "Go". The number is the
// table's kind and is added at the end.
TEST(ScoreProtocol, TableNamesDropBlanksAndFree) {
    EXPECT_EQ(common::ScoreTableName("Alpha Tiles Free", 1), "AlphaTiles_TB_1");
    EXPECT_EQ(common::ScoreTableName("Pellumo", 3), "Pellumo_TB_3");
    EXPECT_EQ(common::ScoreTableName("FreeFree Go", 2), "Go_TB_2");
}

// A blank becomes "+", so a real "+" has to be written as %2B or it would be read back as a blank.
// Text outside ASCII is escaped byte by byte in UTF-8, three bytes for each of the two characters
// here. The "-" stays, as the deal queries use it as their name.
TEST(ScoreProtocol, FormEscapesOnlyTheName) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"guest12345", "guest12345"},
        {"Lin Feng", "Lin+Feng"},
        {"a&b=c#d+e", "a%26b%3Dc%23d%2Be"},
        {"林峰", "%E6%9E%97%E5%B3%B0"},
        {"-", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormEscape(c.in), c.out) << c.in;
}

// The hash is taken over the plain name, with its blank, although the query carries the escaped
// one. Hashing "Lin+Feng" would give a different value. With an empty name and key only the
// score's digit is left to hash.
TEST(ScoreProtocol, HashIsMd5OfNameScoreKeyUnescaped) {
    EXPECT_EQ(SubmissionHash("Lin Feng", 187000, "k3y"), common::Md5Hex("Lin Feng187000k3y"));
    EXPECT_EQ(SubmissionHash("", 0, ""), "cfcd208495d565ef66e7dff9f98764da");  // MD5("0")
    EXPECT_EQ(SubmissionHash("a", 1, "b").size(), 32u);
}

// The queries are compared as whole strings, so a changed order of keys fails as well as a changed
// value. The last argument of AddScoreQuery decides on duplicates: 1 writes yes, 2 writes no.
TEST(ScoreProtocol, QueriesKeepTheirKeysInOrder) {
    const Signer best{"Pellumo_TB_1", "Lin Feng", "secret", "Pellumo"};
    const std::string hash = SubmissionHash("Lin Feng", 187000, "secret");
    EXPECT_EQ(AddScoreQuery(best, "ASC", 187000, 1),
              "tb=Pellumo_TB_1&order=ASC&name=Lin+Feng&score=187000&allowdupliatedscore=yes&hash=" +
                  hash + "&app=Pellumo");
    const Signer count{"Pellumo_TB_2", "Lin Feng", "secret", "Pellumo"};
    EXPECT_EQ(AddScoreQuery(count, "DESC", 5, 2),
              "tb=Pellumo_TB_2&order=DESC&name=Lin+Feng&score=5&allowdupliatedscore=no&hash=" +
                  SubmissionHash("Lin Feng", 5, "secret") + "&app=Pellumo");
    const Signer deal{"Pellumo_TB_3", "-", "secret", "Pellumo"};
    // The encoded deal goes in as it is: its closing "=" is not escaped, unlike one in a name.
    EXPECT_EQ(AddGameQuery(deal, 90000, "MAkxCTI="),
              "tb=Pellumo_TB_3&order=ASC&name=-&score=90000&game=MAkxCTI=&hash=" +
                  SubmissionHash("-", 90000, "secret") + "&app=Pellumo");
    EXPECT_EQ(GetScoreQuery("Pellumo_TB_2", "a b", 0), "tb=Pellumo_TB_2&name=a+b&timeflag=alltime");
    EXPECT_EQ(GetTopScoresQuery("Pellumo_TB_1", "ASC", 20, 2, "x&y"),
              "tb=Pellumo_TB_1&order=ASC&fromindex=20&timeflag=daily&name=x%26y");
    EXPECT_EQ(GetGameQuery("Pellumo_TB_3"), "tb=Pellumo_TB_3");
    // Never the key itself.
    EXPECT_EQ(AddScoreQuery(best, "ASC", 1, 1).find("secret"), std::string::npos);
}

// Only table 1 is ascending, because a lower time is better there. A period that isn't known, such
// as 7, falls back to the whole time.
TEST(ScoreProtocol, OrderAndPeriodWords) {
    EXPECT_STREQ(TableOrder(1), "ASC");
    EXPECT_STREQ(TableOrder(2), "DESC");
    EXPECT_STREQ(TableOrder(3), "DESC");
    EXPECT_EQ(TimeWord(0), "alltime");
    EXPECT_EQ(TimeWord(1), "weekly");
    EXPECT_EQ(TimeWord(2), "daily");
    EXPECT_EQ(TimeWord(7), "alltime");
}

// A reply is good when the request itself worked and "Failed" stands nowhere in the body, not just
// at its start. An empty body passes, so this test alone doesn't prove that a value came back.
TEST(ScoreProtocol, ReplyTest) {
    EXPECT_TRUE(IsReplyGood(true, "_kolt_succeeded_"));
    EXPECT_TRUE(IsReplyGood(true, ""));
    EXPECT_FALSE(IsReplyGood(true, "Failed: wrong hash"));
    EXPECT_FALSE(IsReplyGood(true, "rows\t1\nxFailedx"));
    EXPECT_TRUE(IsReplyGood(true, "failed"));  // the test is case-sensitive
    EXPECT_FALSE(IsReplyGood(false, "_kolt_succeeded_"));
}

// Two results must be kept apart: 0 means the player has nothing yet, -1 that the reply can't be
// used. Blanks around the number are dropped, and text after a further marker is ignored, so the
// ninth case gives 3. A number too big for 32 bits gives -1 and is not cut down.
TEST(ScoreProtocol, GetScoreValue) {
    struct Case {
        bool good;
        const char* body;
        int32_t value;
    } cases[] = {
        {true, "_kolt_succeeded_42", 42},
        {true, "_kolt_succeeded_ 7 \n", 7},
        {true, "_kolt_succeeded_0", 0},
        {true, "42", 0},  // no '_': 0, not -1
        {true, "", 0},
        {false, "_kolt_succeeded_42", -1},
        {true, "_kolt_succeeded_abc", -1},  // a number that does not parse tells nothing
        {true, "_kolt_succeeded_99999999999", -1},
        {true, "_kolt_succeeded_3_kolt_succeeded_", 3},
        {true, "_kolt_succeeded_-5", -1},  // no time or count is below 0
        {true, "  ", 0},
        {true, "\x01\xff\xfe garbage", -1},  // no text: nonsense, not "nothing yet"
    };
    for (const auto& c : cases) EXPECT_EQ(GetScoreValue(c.good, c.body), c.value) << c.body;
}

// Builds the five lines of a page: the row count, all rows on one line, then rank, score and
// total. The count is given apart from the rows so that a test can make the two disagree.
std::string Page(int n, const std::string& rows, const std::string& rank = "35",
                 const std::string& score = "187000", const std::string& total = "57") {
    return "rows\t" + std::to_string(n) + "\n" + rows + "\nrank\t" + rank + "\nscore\t" + score +
           "\ntotal\t" + total + "\n";
}

TEST(ScoreProtocol, TopScoresPage) {
    const std::string r1 = "1\tAnn\t90000\t2026-12-01 10:00:00\t1764583200";
    const std::string r2 = "2\tBo\t95000\t2026-12-01 10:00:00\t1764583200";
    auto page = ParseTopScoresPage(Page(2, r1 + "\r" + r2), 100);
    ASSERT_TRUE(page.parsed);
    EXPECT_EQ(page.rank, 35);
    EXPECT_EQ(page.score, 187000);
    EXPECT_EQ(page.total, 57);
    EXPECT_EQ(page.rows, (std::vector<std::string>{r1, r2}));

    // The count says how many rows are taken; rows past it, and empty ones, are not.
    page = ParseTopScoresPage(Page(1, r1 + "\r" + r2), 100);
    EXPECT_EQ(page.rows, std::vector<std::string>{r1});
    // The count claims five rows, but the line has two and a blank one between them. The blank is
    // skipped and the missing ones are no error.
    page = ParseTopScoresPage(Page(5, r1 + "\r \r" + r2), 100);
    EXPECT_EQ(page.rows, (std::vector<std::string>{r1, r2}));
    // The second argument is a limit of its own: the page has two rows and says so, yet one is
    // taken.
    page = ParseTopScoresPage(Page(2, r1 + "\r" + r2), 1);
    EXPECT_EQ(page.rows, std::vector<std::string>{r1});
    // A first line without a number field: no rows, the rest still read.
    page = ParseTopScoresPage("rows\n" + r1 + "\nrank\t3\nscore\t1\ntotal\t9\n", 100);
    EXPECT_TRUE(page.parsed);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.total, 9);
}

// One bad number makes the whole page useless, even when the other lines are fine. A count that is
// there but no number is refused, unlike the count missing altogether, which only means no rows.
TEST(ScoreProtocol, TopScoresPagesThatTellNothing) {
    const char* bodies[] = {
        "",
        "rows\t1\nrow\nrank\t1\nscore\t1",  // four lines
        "rows\tmany\nrow\nrank\t1\nscore\t1\ntotal\t1\n",
        "rows\t1\nrow\nrank\tfirst\nscore\t1\ntotal\t1\n",
        "rows\t1\nrow\nrank\t1\nscore\t\ntotal\t1\n",
        "rows\t1\nrow\nrank\t1\nscore\t1\ntotal\t1e3\n",
        // Numbers no table has.
        "rows\t1\nrow\nrank\t-1\nscore\t1\ntotal\t1\n",
        "rows\t1\nrow\nrank\t1\nscore\t-1\ntotal\t1\n",
        "rows\t1\nrow\nrank\t1\nscore\t1\ntotal\t-1\n",
        "rows\t1\nrow\nrank\t1\nscore\t1\ntotal\t99999999999\n",
    };
    for (const char* b : bodies) EXPECT_FALSE(ParseTopScoresPage(b, 100).parsed) << b;
}

TEST(ScoreProtocol, ChallengeDeal) {
    std::string body = "_kolt_succeeded_\n";
    // Eight filler lines after the first put the score on line ten and the deal on line eleven.
    // The parser goes by these places, so leaving out the last line is enough to refuse the reply.
    for (int i = 1; i < 9; ++i) body += "label\t" + std::to_string(i) + "\n";
    auto deal = ParseChallengeDeal(body + "score\t187000\ngame\tMAkxCTI=\n");
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->score, 187000);
    EXPECT_EQ(deal->encodedDeal, "MAkxCTI=");
    EXPECT_FALSE(ParseChallengeDeal(body + "score\t187000\n"));  // ten lines
    EXPECT_FALSE(ParseChallengeDeal(body + "score\tslow\ngame\tMAkxCTI=\n"));
    // The label alone, without a tab and a value, gives no deal.
    EXPECT_FALSE(ParseChallengeDeal(body + "score\t1\ngame\n"));
    // A deal's average time is above 0.
    EXPECT_FALSE(ParseChallengeDeal(body + "score\t0\ngame\tMAkxCTI=\n"));
    EXPECT_FALSE(ParseChallengeDeal(body + "score\t-187000\ngame\tMAkxCTI=\n"));
}

// The two values must stand on the second and third lines in this order, and anything after them
// is ignored. A standing needs at least one player and a percentage from 0 to 100, both ends
// included. What breaks these bounds gives no standing at all, not a corrected one.
TEST(ScoreProtocol, DealStanding) {
    struct Case {
        const char* body;
        std::optional<DealStandingReply> read;
    } cases[] = {
        {"_kolt_succeeded_\nplayers\t12\nfaster_than\t73\n", DealStandingReply{12, 73}},
        {"_kolt_succeeded_\nplayers\t1\nfaster_than\t0", DealStandingReply{1, 0}},
        {"_kolt_succeeded_\nplayers\t2\nfaster_than\t100\nmore\t1\n", DealStandingReply{2, 100}},
        // An older server says only that it worked.
        {"_kolt_succeeded_", std::nullopt},
        {"Failed\nplayers\t12\nfaster_than\t73\n", std::nullopt},
        {"_kolt_succeeded_\nfaster_than\t73\nplayers\t12\n", std::nullopt},
        {"_kolt_succeeded_\nplayers\t0\nfaster_than\t0\n", std::nullopt},
        {"_kolt_succeeded_\nplayers\t12\nfaster_than\t101\n", std::nullopt},
        {"_kolt_succeeded_\nplayers\t12\nfaster_than\t-1\n", std::nullopt},
        {"_kolt_succeeded_\nplayers\tmany\nfaster_than\t7\n", std::nullopt},
        {"_kolt_succeeded_\nplayers\t99999999999\nfaster_than\t7\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDealStanding(c.body), c.read) << c.body;
}

// Each limit still belongs to the better medal: 240000 gives 0 and 240001 gives 1, and likewise at
// 360000 and 600000. With the scale of 1000 these are 240, 360 and 600 units. Above the last limit
// there is no medal, -1. A score of 0 or below gets 1, so it can't pass for a very fast game.
TEST(ScoreProtocol, MedalLimits) {
    struct Case {
        int32_t score, medal;
    } cases[] = {
        {1, 0},      {240000, 0},  {240001, 1}, {360000, 1}, {360001, 2},
        {600000, 2}, {600001, -1}, {0, 1},      {-5, 1},     {INT32_MAX, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(GetEmojiMedalIndex(c.score, 1000.f), c.medal) << c.score;
}

}  // namespace
}  // namespace pellumo::online
