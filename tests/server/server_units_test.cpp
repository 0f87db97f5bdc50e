// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "server/base/periods.h"
#include "server/base/validation.h"
#include "server/http/forwarded_for.h"
#include "server/http/query.h"
#include "server/scores/score_service.h"

namespace pellumo::server {
namespace {

// Pins down the results of small server helpers: period boundaries, query parsing, the client
// address behind a proxy, name and score checks, and score table names. Tables pair inputs with
// expected results, and a loop feeds each row to the helper and streams its input on failure, so a
// broken row names itself. The tests share only the two constants below, both in milliseconds, and
// can run in any order.
constexpr int64_t kDay = 86'400'000;
// 2024-03-04 00:00:00 UTC, a Monday.
constexpr int64_t kMonday = 1'709'510'400'000;

TEST(Periods, CutAtMidnightAndMondayUtc) {
    struct Case {
        int64_t at;
        int64_t day_start;
        int64_t week_start;
    };
    // The rows sit on both sides of each boundary: kMonday opens a day and a week, while one
    // millisecond earlier still belongs to the week begun seven days before. Time 0 has a negative
    // week start, -259,200,000, so the rounding must go down, not towards zero.
    const Case cases[] = {
        {kMonday, kMonday, kMonday},
        {kMonday - 1, kMonday - kDay, kMonday - 7 * kDay},  // Sunday 23:59:59.999
        {kMonday + 3 * kDay + 5, kMonday + 3 * kDay, kMonday},
        {kMonday + 7 * kDay - 1, kMonday + 6 * kDay, kMonday},
        {kMonday + 7 * kDay, kMonday + 7 * kDay, kMonday + 7 * kDay},
        {0, 0, -3 * kDay},  // 1970-01-01 was a Thursday
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodStartMs(Period::kDaily, c.at), c.day_start) << c.at;
        EXPECT_EQ(PeriodStartMs(Period::kWeekly, c.at), c.week_start) << c.at;
        EXPECT_EQ(PeriodStartMs(Period::kAllTime, c.at), 0);
    }
    EXPECT_EQ(FormatUtc(kMonday), "2024-03-04 00:00:00");
    // Milliseconds are cut off, not rounded: 23:59:59.999 must not print as Monday.
    EXPECT_EQ(FormatUtc(kMonday - 1), "2024-03-03 23:59:59");
    // A leap day in a century year, which exists only because 2000 is divisible by 400.
    EXPECT_EQ(FormatUtc(951'782'400'000), "2000-02-29 00:00:00");
    EXPECT_EQ(ParsePeriod("weekly"), Period::kWeekly);
    EXPECT_FALSE(ParsePeriod("Weekly"));
}

TEST(Query, KeepsWhatTheGameSendsUnescaped) {
    // Pairs are split before escapes are decoded, so the %26 in name becomes a plain & instead of
    // starting a new key. Only the first = of a pair separates, which leaves the == at the end of
    // game intact.
    const auto q = Query::Parse("tb=A_TB_3&game=MAkx+Mg==&name=a+b%26c&flag&hash=");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Verbatim("game"), "MAkx+Mg==");  // padding and '+' survive
    EXPECT_EQ(q->Form("name"), "a b&c");
    EXPECT_EQ(q->Form("flag"), "");
    EXPECT_EQ(q->Form("hash"), "");
    EXPECT_FALSE(q->Has("absent"));
    EXPECT_EQ(QueryOfTarget("/goto/?23"), "23");
    EXPECT_EQ(QueryOfTarget("/health"), "");
}

TEST(Query, RefusesAmbiguousOrBrokenQueries) {
    // Keys are compared after decoding: %61 is "a", so the second row repeats a key. An escape
    // needs two hex digits, in a key as well as in a value.
    const std::pair<const char*, Query::Error> cases[] = {
        {"a=1&a=2", Query::Error::kDuplicateKey}, {"a=1&%61=2", Query::Error::kDuplicateKey},
        {"a=%4", Query::Error::kBadEscape},       {"a=%zz", Query::Error::kBadEscape},
        {"%=1", Query::Error::kBadEscape},
    };
    for (const auto& [text, expected] : cases) {
        // Reset for each row, so that an error left by the row before cannot pass for this one's.
        Query::Error error = Query::Error::kNone;
        EXPECT_FALSE(Query::Parse(text, &error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
    std::string many;
    // The <= makes one key more than the limit, and the numbering keeps them distinct so that no
    // duplicate is reported instead.
    for (size_t i = 0; i <= Query::kMaxKeys; ++i) many += "k" + std::to_string(i) + "=1&";
    Query::Error error = Query::Error::kNone;
    EXPECT_FALSE(Query::Parse(many, &error));
    EXPECT_EQ(error, Query::Error::kTooManyKeys);
}

TEST(TrustedProxies, BelieveOnlyTheLastAddressTheProxyAppended) {
    // Commas and blanks both separate entries, and an IPv4-mapped IPv6 address is reduced to its
    // IPv4 form, so it matches a peer given as 10.0.0.2.
    const auto proxies = TrustedProxies::Parse("10.0.0.1,  ::ffff:10.0.0.2 2001:db8::1", nullptr);
    ASSERT_TRUE(proxies);
    EXPECT_EQ(proxies->addresses(),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "2001:db8::1"}));
    const std::string line = "POST /x HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* peer;
        std::string headers;
        const char* client;
    };
    const Case cases[] = {
        {"10.0.0.1", "X-Forwarded-For: 198.51.100.7\r\n", "198.51.100.7"},
        {"10.0.0.2", "x-forwarded-for:198.51.100.7 , 203.0.113.9\r\n", "203.0.113.9"},
        {"2001:db8::1", "X-Forwarded-For: 2001:DB8:0::5\r\n", "2001:db8::5"},
        // Of several headers the proxy's own comes last.
        {"10.0.0.1", "X-Forwarded-For: 1.1.1.1\r\nX-Forwarded-For: 198.51.100.7\r\n",
         "198.51.100.7"},
        // Nobody else is believed.
        {"10.0.0.9", "X-Forwarded-For: 198.51.100.7\r\n", "10.0.0.9"},
        // Nothing usable: the request is the proxy's.
        {"10.0.0.1", "", "10.0.0.1"},
        {"10.0.0.1", "X-Forwarded-For: 198.51.100.7, unknown\r\n", "10.0.0.1"},
        {"10.0.0.1", "X-Forwarded-For: \r\n", "10.0.0.1"},
        {"10.0.0.1", "X-Forwarded-Fors: 198.51.100.7\r\n", "10.0.0.1"},
        // A header in the body is not a header.
        {"10.0.0.1", "\r\nX-Forwarded-For: 198.51.100.7", "10.0.0.1"},
    };
    for (const Case& c : cases) {
        const std::string head = line + c.headers + "\r\n";
        // Cuts at the first blank line, which also removes the last header's line ending, so
        // ClientOf has to read a final line without one. In the body row the cut drops the
        // forwarded header altogether.
        const std::string without_end = head.substr(0, head.find("\r\n\r\n"));
        EXPECT_EQ(proxies->ClientOf(c.peer, without_end), c.client) << c.headers;
    }
    std::string error;
    // One bad entry fails the whole list, whereas an empty list parses.
    EXPECT_FALSE(TrustedProxies::Parse("10.0.0.1, proxy.example.com", &error));
    EXPECT_EQ(error, "proxy.example.com is not an IP address");
    EXPECT_TRUE(TrustedProxies::Parse("", nullptr)->empty());
}

TEST(Validation, PlayerNames) {
    // Quotes and SQL punctuation are legal in a name. The NUL row passes its length, 4, because a
    // plain literal would end at the NUL and give the valid name "nul". The reserved word is found
    // inside a longer name.
    const std::pair<std::string, NameProblem> cases[] = {
        {"guest1234567890", NameProblem::kOk},
        {"-", NameProblem::kOk},
        {"Robert'); DROP TABLE players;--", NameProblem::kOk},
        {"100% \"quoted\"", NameProblem::kOk},
        {"\xe7\x8e\xa9\xe5\xae\xb6", NameProblem::kOk},  // 玩家
        {std::string(64, 'x'), NameProblem::kOk},
        {std::string(65, 'x'), NameProblem::kTooLong},
        {"", NameProblem::kEmpty},
        {"tab\there", NameProblem::kControlCharacter},
        {"line\nbreak", NameProblem::kControlCharacter},
        {"cr\rhere", NameProblem::kControlCharacter},
        {std::string("nul\0", 4), NameProblem::kControlCharacter},
        {"\xc3\x28", NameProblem::kNotUtf8},
        {"\xc0\xaf", NameProblem::kNotUtf8},      // overlong
        {"\xed\xa0\x80", NameProblem::kNotUtf8},  // surrogate
        {"\xe7\x8e", NameProblem::kNotUtf8},      // cut short
        {"NotFailedReally", NameProblem::kReservedWord},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(CheckPlayerName(name), expected) << name;
}

TEST(Validation, Scores) {
    // The upper bound is the largest 32-bit signed integer, although the result is 64 bits wide.
    // Signs and leading zeros are refused, and the 20-digit row would overflow even 64 bits, so it
    // must be refused, not wrapped.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"1", 1},           {"245000", 245000}, {"2147483647", 2147483647},
        {"2147483648", {}}, {"0", {}},          {"-5", {}},
        {"+5", {}},         {"05", {}},         {"5.0", {}},
        {"", {}},           {"1e3", {}},        {"99999999999999999999", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParsePositiveScore(text), expected) << text;
    EXPECT_TRUE(ConstantTimeEquals("same secret", "same secret"));
    EXPECT_FALSE(ConstantTimeEquals("same secret", "same secreT"));
    EXPECT_FALSE(ConstantTimeEquals("same secret", "same secret "));
    EXPECT_EQ(NormaliseMd5Hex("D41D8CD98F00B204E9800998ECF8427E"),
              "d41d8cd98f00b204e9800998ecf8427e");
    // One digit short, at 31; the next has the right length but a letter outside hex.
    EXPECT_FALSE(NormaliseMd5Hex("d41d8cd98f00b204e9800998ecf8427"));
    EXPECT_FALSE(NormaliseMd5Hex("g41d8cd98f00b204e9800998ecf8427e"));
}

TEST(ScoreCatalogue, NamesTablesAfterTheProduct) {
    // Blanks and the trailing "Free" are dropped from the product name.
    EXPECT_EQ(ScoreCatalogue::ForProduct("Alpha Tiles Free").best_time.name, "AlphaTiles_TB_1");
    const auto c = ScoreCatalogue::ForProduct("Pellumo");
    EXPECT_EQ(c.best_time.name, "Pellumo_TB_1");
    EXPECT_TRUE(c.best_time.lower_is_better);
    EXPECT_EQ(c.completion.name, "Pellumo_TB_2");
    EXPECT_FALSE(c.completion.lower_is_better);
    EXPECT_EQ(c.deals.name, "Pellumo_TB_3");
    // The deals table has a name but is no leaderboard, so looking it up gives null, which callers
    // must check for.
    EXPECT_EQ(c.Leaderboard("Pellumo_TB_3"), nullptr);
}

}  // namespace
}  // namespace pellumo::server
