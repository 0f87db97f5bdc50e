// SPDX-License-Identifier: Apache-2.0
#include "online/daily_protocol.h"

#include <gtest/gtest.h>

#include "common/base64.h"

namespace pellumo::online {
namespace {

// Fills the deal so that each tile index holds its own number, 0, 1, 2 and so on, which gives a
// complete deal without a shuffle. Tests use this text both inside the ticket and as the expected
// value.
std::string SortedDealText() {
    common::Deal deal{};
    for (int i = 0; i < common::kDealTiles; ++i) deal[static_cast<size_t>(i)] = i;
    return common::FormatDealText(deal);
}

TEST(DailyProtocol, QueriesCarryTheirKeysInOrderAndTheOptionalOnesLast) {
    const Signer s{"", "li ming", "key", "Pellumo"};
    // The hash is taken from the raw name with its space, although the query carries the name as
    // li+ming. The signed number goes into it as well, so an expected hash has to be made with the
    // same -300 as the query.
    const std::string hash = SubmissionHash("li ming", -300, "key");
    EXPECT_EQ(DailyDealQuery(s, -300, std::nullopt),
              "name=li+ming&offset=-300&app=Pellumo&hash=" + hash);
    // A deal number is appended after the hash, and the hash is the same one as without it.
    EXPECT_EQ(DailyDealQuery(s, -300, 8),
              "name=li+ming&offset=-300&app=Pellumo&hash=" + hash + "&deal=8");
    // Here the score takes the place that the offset had in the hash. The record has to be
    // percent-encoded because a bare + in a query reads as a space: a+b/c= becomes a%2Bb%2Fc%3D,
    // while the space in the name becomes +.
    EXPECT_EQ(AddDailyQuery(s, 61000, "10.5.ab", "a+b/c="),
              "name=li+ming&score=61000&token=10.5.ab&app=Pellumo&hash=" +
                  SubmissionHash("li ming", 61000, "key") + "&record=a%2Bb%2Fc%3D");
    // A run whose moves are not all known goes without the key, as an older game sends it.
    EXPECT_EQ(AddDailyQuery(s, 61000, "10.5.ab", ""),
              "name=li+ming&score=61000&token=10.5.ab&app=Pellumo&hash=" +
                  SubmissionHash("li ming", 61000, "key"));
    EXPECT_EQ(GetDailyQuery(12, "li ming"), "deal=12&name=li+ming");
}

TEST(DailyProtocol, ATicketIsTakenOnlyWhole) {
    // The deal travels as Base64 under the game key, and the parser hands back the decoded text,
    // so the expectation below compares with the plain deal.
    const std::string game = common::Base64Encode(SortedDealText());
    const std::string good =
        "_kolt_succeeded_\ndeal\t12\ntoken\t12.1799.abcdef\ngame\t" + game + "\n";
    const auto ticket = ParseDailyTicket(good);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->deal, 12);
    EXPECT_EQ(ticket->token, "12.1799.abcdef");
    EXPECT_EQ(ticket->dealText, SortedDealText());
    // Each body breaks one rule and must give no ticket at all: no success line, no game, deal 0,
    // a deal that is no number, an empty token, a game that decodes to two tiles only, a game that
    // is not Base64, and a token of 65 characters.
    const std::string bad[] = {
        "Failed: no daily deal for that date",
        "_kolt_succeeded_\ndeal\t12\ntoken\t12.1799.abcdef\n",
        "_kolt_succeeded_\ndeal\t0\ntoken\tt\ngame\t" + game + "\n",
        "_kolt_succeeded_\ndeal\tx\ntoken\tt\ngame\t" + game + "\n",
        "_kolt_succeeded_\ndeal\t12\ntoken\t\ngame\t" + game + "\n",
        "_kolt_succeeded_\ndeal\t12\ntoken\tt\ngame\t" + common::Base64Encode("0\t1\t") + "\n",
        "_kolt_succeeded_\ndeal\t12\ntoken\tt\ngame\t!!!\n",
        "_kolt_succeeded_\ndeal\t12\ntoken\t" + std::string(65, 'a') + "\ngame\t" + game + "\n",
    };
    for (const std::string& body : bad) EXPECT_FALSE(ParseDailyTicket(body)) << body;
}

TEST(DailyProtocol, EachAnswerToARunSaysWhatBecomesOfIt) {
    struct Case {
        // False stands for a request that got no answer at all; status and body then carry
        // nothing.
        bool transfer;
        int status;
        std::string body;
        DailyVerdict verdict;
    };
    // The order counts, since cases 0 and 2 are read again by index below. A "Failed:" text with a
    // 400 or 403 settles the run, while a 500, a page that is not the service's own, or a success
    // reply that lacks keys or puts rank 9 in a total of 5 leaves it to be sent again.
    const Case cases[] = {
        {true, 200, "_kolt_succeeded_\nrank\t2\ntotal\t5\nfaster_than\t75\nstreak\t3\n",
         DailyVerdict::Ranked},
        {true, 400, "Failed: this deal is ranked once for each player", DailyVerdict::NotRanked},
        {true, 400, "Failed: this deal is closed", DailyVerdict::Refused},
        {true, 400, "Failed: the move record does not replay", DailyVerdict::Refused},
        {true, 403, "Failed: wrong hash", DailyVerdict::Refused},
        {true, 500, "Failed: the server could not store or read this, try again",
         DailyVerdict::Retry},
        {false, 0, "", DailyVerdict::Retry},
        {true, 502, "<html>bad gateway</html>", DailyVerdict::Retry},
        {true, 200, "_kolt_succeeded_\nrank\t9\ntotal\t5\nfaster_than\t75\nstreak\t3\n",
         DailyVerdict::Retry},
        {true, 200, "_kolt_succeeded_\nrank\t1\n", DailyVerdict::Retry},
        {true, 200, "<html>a portal's page</html>", DailyVerdict::Retry},
    };
    for (const Case& c : cases) {
        const DailyOutcome out = ParseDailyOutcome(c.transfer, c.status, c.body);
        EXPECT_EQ(out.verdict, c.verdict) << c.body;
    }
    const DailyOutcome ranked = ParseDailyOutcome(true, 200, cases[0].body);
    EXPECT_EQ(ranked.rank, 2);
    EXPECT_EQ(ranked.total, 5);
    EXPECT_EQ(ranked.fasterThan, 75);
    EXPECT_EQ(ranked.streak, 3);
    // The reason is what follows "Failed: ", without that prefix.
    EXPECT_EQ(ParseDailyOutcome(true, 400, cases[2].body).why, "this deal is closed");
}

TEST(DailyProtocol, ThePageAroundThePlayer) {
    // After the row count comes one line with all the rows, parted by a carriage return, with tabs
    // between their fields. Of the five fields only the rank, name and score reach a DailyRow. The
    // keys follow on lines of their own.
    const std::string body =
        "rows\t2\n1\tann\t61000\t2027-01-10 10:00:00\t1799\r2\tbo\t70000\t2027-01-10 "
        "11:00:00\t1800\nrank\t2\nscore\t70000\ntotal\t4\nfaster_than\t67\nstreak\t5\n";
    const auto page = ParseDailyPage(body, 10);
    ASSERT_TRUE(page);
    // The body does not name its deal; the 10 is the number given to the parser.
    EXPECT_EQ(page->deal, 10);
    EXPECT_EQ(page->rows, (std::vector<DailyRow>{{1, "ann", 61000}, {2, "bo", 70000}}));
    EXPECT_EQ(page->rank, 2);
    EXPECT_EQ(page->total, 4);
    EXPECT_EQ(page->fasterThan, 67);
    EXPECT_EQ(page->streak, 5);
    EXPECT_FALSE(ParseDailyPage("rows\t0\n\nrank\t0\nscore\t0\ntotal\t0\n", 10))
        << "no share or streak";
    // The share is a percentage, so 101 rejects the whole page. The blank line after the count is
    // the row line of a board with no rows.
    EXPECT_FALSE(ParseDailyPage(
        "rows\t0\n\nrank\t0\nscore\t0\ntotal\t0\nfaster_than\t101\nstreak\t0\n", 10));
    EXPECT_FALSE(page->freezes) << "an older server tells none";
    // Told after the last key: read where sensible, else nothing.
    const struct {
        const char* tail;
        std::optional<int32_t> freezes;
    } freezes[] = {{"freezes\t2\n", 2},
                   {"freezes\t0\n", 0},
                   {"freezes\t3\n", std::nullopt},
                   {"freezes\t-1\n", std::nullopt},
                   {"freezes\tmany\n", std::nullopt}};
    // An unusable freezes value costs only itself: with 3, -1 or a word the page is still read,
    // its streak is still 5, and freezes is left empty. Only 2 and 0 come through as numbers.
    for (const auto& f : freezes) {
        const auto told = ParseDailyPage(body + f.tail, 10);
        ASSERT_TRUE(told) << f.tail;
        EXPECT_EQ(told->freezes, f.freezes) << f.tail;
        EXPECT_EQ(told->streak, 5) << f.tail;
    }
}

TEST(DailyProtocol, TheShareLineGivesTheNumberTimeHintsAndStreakOnly) {
    EXPECT_EQ(ResultShareLine(DailyShareTitle(412), "2:07", "0 hints", "streak 9"),
              "Pellumo #412 \u00B7 2:07 \u00B7 0 hints \u00B7 streak 9");
    // An empty streak takes its separator dot with it, so the line does not end in a dangling one.
    EXPECT_EQ(ResultShareLine(DailyShareTitle(412), "2:07", "1 hint", ""),
              "Pellumo #412 \u00B7 2:07 \u00B7 1 hint");
    // The last argument, a link or a code, goes on a second line, and without it there is no line
    // break.
    EXPECT_EQ(
        ResultShareLine(DailyShareTitle(412), "2:07", "1 hint", "", "http://h/play/?deal=412"),
        "Pellumo #412 \u00B7 2:07 \u00B7 1 hint\nhttp://h/play/?deal=412");
    EXPECT_EQ(ResultShareLine("Pellumo challenge", "0:58", "3 hints", "", "Challenge code: AbC"),
              "Pellumo challenge \u00B7 0:58 \u00B7 3 hints\nChallenge code: AbC");
}

}  // namespace
}  // namespace pellumo::online
