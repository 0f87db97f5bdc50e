// SPDX-License-Identifier: Apache-2.0
#include "common/server_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf8.h"

namespace pellumo::common {
namespace {

// Pins down which text from a server may be shown and how it is shortened; the tests share no
// state. ShowableServerText folds runs of blanks into one space, trims the ends and cuts to a
// number of characters, but gives nullopt for malformed UTF-8, control characters or text without
// a letter. Names follow stricter rules: IsShowableName only accepts or refuses, while
// NameForPlace also shortens, with "?" for a name it can't take. The byte rules of IsValidUtf8 are
// tested last, on their own.
TEST(ServerText, WhatAPlaceShowsOfIt) {
    struct Case {
        const char* what;
        std::string text;
        size_t chars;
        std::optional<std::string> shown;
    } cases[] = {
        {"a message", "Wrong password", 40, "Wrong password"},
        {"blanks and line breaks", "  Wrong\r\n\tpassword \n", 40, "Wrong password"},
        {"cut with an ellipsis", "abcdefghij", 5, "abcd\xE2\x80\xA6"},
        {"exactly as long as the place", "abcde", 5, "abcde"},
        {"cut between characters, not bytes", "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF", 3,
         "\xE5\xAF\x86\xE7\xA0\x81\xE2\x80\xA6"},
        {"Chinese is letters", "\xE5\xAF\x86\xE7\xA0\x81", 10, "\xE5\xAF\x86\xE7\xA0\x81"},
        {"empty", "", 40, std::nullopt},
        {"blanks only", " \r\n ", 40, std::nullopt},
        {"a bare number", "1234567890123456789012345678901", 40, std::nullopt},
        {"symbols", "-- ! --", 40, std::nullopt},
        {"no UTF-8", "Wrong \xff\xfe password", 40, std::nullopt},
        {"an overlong form", "Wrong \xc0\x80", 40, std::nullopt},
        {"a surrogate", "Wrong \xed\xa0\x80", 40, std::nullopt},
        {"a cut-off character", "Wrong \xE5\xAF", 40, std::nullopt},
        {"a NUL", std::string("Wrong\0password", 14), 40, std::nullopt},
        {"an escape", "Wrong \x1b[2J", 40, std::nullopt},
        {"a C1 control", "Wrong \xC2\x85", 40, std::nullopt},
        {"no room", "Wrong", 0, std::nullopt},
    };
    // Room is counted in characters and the ellipsis takes one of them: ten letters in 5 places
    // become four letters and the ellipsis, while five letters stay whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShowableServerText(c.text, c.chars), c.shown);
    }
    // However long the text, what is shown is the place's length.
    const auto shown = ShowableServerText("x" + std::string(50'000'000, 'y'), 120);
    ASSERT_TRUE(shown);
    // Bytes this time: 119 one-byte letters, then the ellipsis, one character of three bytes.
    EXPECT_EQ(shown->size(), 119u + 3u);
}

TEST(ServerText, NamesAreTakenWholeOrNotAtAll) {
    EXPECT_TRUE(IsShowableName("guest0000000042", 64));
    EXPECT_TRUE(IsShowableName("\xE6\x9E\x97 Feng", 64));
    EXPECT_TRUE(IsShowableName(std::string(64, 'g'), 64));
    EXPECT_FALSE(IsShowableName(std::string(65, 'g'), 64));
    EXPECT_FALSE(IsShowableName("", 64));
    EXPECT_FALSE(IsShowableName("guest\xff\xfe\xc0\x80", 64));
    // Tab and line break count as blanks in a message but rule out a name.
    EXPECT_FALSE(IsShowableName("guest\t42", 64));
    EXPECT_FALSE(IsShowableName("guest\n42", 64));
}

TEST(ServerText, NamesAreCutToTheirPlace) {
    EXPECT_EQ(NameForPlace("007", 64, 24), "007");  // a name needs no letter
    EXPECT_EQ(NameForPlace("abcde", 64, 5), "abcde");
    EXPECT_EQ(NameForPlace("abcdef", 64, 5), "abcd\xE2\x80\xA6");
    // Three characters for two places leave one and the ellipsis; two fit uncut.
    EXPECT_EQ(NameForPlace("\xE6\x9E\x97\xE6\x9E\x97\xE6\x9E\x97", 64, 2),
              "\xE6\x9E\x97\xE2\x80\xA6");
    EXPECT_EQ(NameForPlace("\xE6\x9E\x97\xE6\x9E\x97", 64, 2), "\xE6\x9E\x97\xE6\x9E\x97");
    EXPECT_EQ(NameForPlace("B\xff\xfe", 64, 24), "?");
    EXPECT_EQ(NameForPlace("", 64, 24), "?");
    // Past the accepted length of 64 a name is replaced, not cut to its 24 places.
    EXPECT_EQ(NameForPlace(std::string(65, 'x'), 64, 24), "?");
}

TEST(ServerText, Utf8) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x80\x84"));   // past the first plane
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\x80"));
    // These three bytes would decode to U+002F, which fits in one.
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\xAF"));  // overlong
}

}  // namespace
}  // namespace pellumo::common
