// SPDX-License-Identifier: Apache-2.0
#include "storage/deal_code.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "record_fixtures.h"

namespace pellumo {
namespace {

// Checks the two text forms of a deal: both must give back the same row, or nothing when the text
// is not a whole deal. Sorted supplies a deal with tile i at place i, whose encoding can be worked
// out by hand, and MakeRecord supplies a dealt one. The refusal tests start from good codes and
// spoil them in different ways.
TileRow Sorted() {
    TileRow deal{};
    for (int i = 0; i < kRecordTiles; ++i) deal[i] = i;
    return deal;
}

TEST(DealCode, SortedDealIsTheIndicesEachFollowedByATab) {
    std::string expected;
    for (int i = 0; i < kRecordTiles; ++i) expected += std::to_string(i) + "\t";
    std::string encoded = EncodeDeal(Sorted());
    EXPECT_EQ(common::Base64Decode(encoded), expected);
    EXPECT_EQ(encoded.substr(0, 8), "MAkxCTIJ");  // "0\t1\t2\t"
    EXPECT_EQ(DecodeDeal(encoded), Sorted());
}

TEST(DealCode, RoundTripsTheDealOfASavedGame) {
    TileRow dealt = testing::MakeRecord(10, 3).dealt;
    EXPECT_EQ(DecodeDeal(EncodeDeal(dealt)), dealt);
}

TEST(DealCode, RefusesWhatIsNotADeal) {
    std::string sorted = common::Base64Decode(EncodeDeal(Sorted())).value();
    std::string repeated = sorted;
    // Tile 0 is a single digit, so this puts a second 1 in its place without moving another byte.
    // The number of tiles stays right and only the repeat is wrong.
    repeated[0] = '1';  // "1\t1\t..." repeats a tile
    const std::string cases[] = {
        "",
        "not base64!",
        EncodeDeal(Sorted()).substr(1),
        common::Base64Encode(repeated),
        common::Base64Encode(sorted.substr(0, sorted.size() / 2)),
        common::Base64Encode("hello"),
    };
    for (const std::string& encoded : cases) {
        SCOPED_TRACE(encoded);
        EXPECT_FALSE(DecodeDeal(encoded));
    }
}

// A shared challenge's code opens the same deal, and nothing but a whole
// deal's code opens any.
TEST(DealCode, AChallengeCodeGivesBackItsDealAndOnlyAWholeDealHasOne) {
    const TileRow dealt = testing::MakeRecord(10, 3).dealt;
    const std::string code = ChallengeCode(dealt);
    // At six bits a character, 192 characters carry 144 bytes without padding. The alphabet
    // checked next has - and _ where plain base64 has + and /.
    EXPECT_EQ(code.size(), 192u);
    EXPECT_EQ(
        code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << code;
    EXPECT_EQ(DealOfChallengeCode(code), dealt);
    EXPECT_EQ(DealOfChallengeCode(ChallengeCode(Sorted())), Sorted());
    TileRow twice = Sorted();
    twice[1] = 0;
    std::string plus = code;
    // The length is still 192, so the refusal has to come from the alphabet.
    plus[0] = '+';
    const std::string bad[] = {"",   code.substr(1),       code + "A",
                               plus, ChallengeCode(twice), std::string(192, '=')};
    for (const std::string& b : bad) EXPECT_FALSE(DealOfChallengeCode(b)) << b;
}

}  // namespace
}  // namespace pellumo
