// SPDX-License-Identifier: Apache-2.0
// The house advertisements speak the player's language, as every other
// text of the game does.
#include <gtest/gtest.h>

#include "services/house_ads.h"
#include "ui/localization.h"

namespace {

using pellumo::services::HouseCreativeAt;

TEST(HouseAdTexts, ComeFromTheLanguageFiles) {
    struct Case {
        const char* language;
        const char* firstHeadline;
    };
    for (const Case c : {Case{"en", "Try the daily challenge!"}, Case{"zh-CHS", "试试每日挑战！"},
                         Case{"zh-CHT", "試試每日挑戰！"}}) {
        SCOPED_TRACE(c.language);
        pellumo::Localizer language;
        language.Load(PELLUMO_LANG_DIR, c.language);
        EXPECT_EQ(HouseCreativeAt(0, language).headline, c.firstHeadline);
        // Every promotion has its own texts in every language.
        for (int k = 0; k < 4; ++k) {
            EXPECT_FALSE(HouseCreativeAt(k, language).headline.empty());
            EXPECT_NE(HouseCreativeAt(k, language).body, HouseCreativeAt(k + 1, language).body);
        }
        EXPECT_EQ(HouseCreativeAt(4, language).headline, HouseCreativeAt(0, language).headline);
    }
}

}  // namespace
