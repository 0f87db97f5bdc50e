// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/app_links.h"
#include "services/product.h"

namespace pellumo::services {
namespace {

// Checks the pure text functions behind the links and the share message, with no world or engine
// around them. An installer's package name becomes a store name, and the store name together with
// the product's facts becomes a rating link, so the two tables have to agree on the spelling of
// the stores. The page links hang on the web base and come out empty without one. The share text
// is put together from completions, best time and localized sentences, with a hashtag that may
// have to give way to a length limit counted in characters.
TEST(StoreName, InstallerTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"com.android.vending", "Google Play"},
        {"com.amazon.venezia", "Amazon Appstore"},
        {"com.sec.android.app.samsungapps", "Samsung Galaxy Apps"},
        {"com.huawei.appmarket", "Huawei"},
        {"com.xiaomi.market", "Xiaomi"},
        {"com.oppo.market", "Oppo"},
        {"com.lenovo.leos.appstore", "Lenovo"},
        {"com.asus.appmarket", "Asus"},
        {"com.nvidia.nvgamestore", "Nvidia"},
        {"com.zing.zalo", "Zalo"},
        {"com.microsoft.windowsstore", "Windows Store"},
        {"com.apple.appstore", "Apple App Store"},
        {"", "No Store"},
        {"com.example.sideload", "No Store"},
        {"com.android.vending ", "No Store"},  // near misses are unknown installers
        {"COM.ANDROID.VENDING", "No Store"},
    };
    for (const auto& [installer, store] : cases)
        EXPECT_EQ(GetStoreName(installer), store) << installer;
}

// Filled by position: package name, web base, the App Store's host and id, and the number used by
// the redirect page. An empty web base makes the facts those of an offline game.
RatingLinkFacts Facts(std::string webBase = "http://127.0.0.1:8746") {
    return {"com.pellumo.game", std::move(webBase), "apps.apple.com", "1000000023", 23};
}

TEST(RatingLink, EveryStore) {
    // Most links carry the package name, Apple's its host and numeric id instead. "No Store" is a
    // name of its own that leads to the redirect page, whereas a name the table does not know
    // gives no link.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Google Play", "market://details?id=com.pellumo.game"},
        {"Amazon Appstore", "amzn://apps/android?p=com.pellumo.game"},
        {"Samsung Galaxy Apps", "samsungapps://ProductDetail/com.pellumo.game"},
        {"Huawei", "appmarket://details?id=com.pellumo.game"},
        {"Xiaomi", "miui://details?id=com.pellumo.game"},
        {"Oppo", "oppomarket://details?id=com.pellumo.game"},
        {"Lenovo", "lenovoappstore://details?id=com.pellumo.game"},
        {"Asus", "asusappstore://details?id=com.pellumo.game"},
        {"Nvidia", "nvidiashield://details?id=com.pellumo.game"},
        {"Zalo", "zalo://store/apps/details?id=com.pellumo.game"},
        {"Windows Store", "ms-windows-store://pdp/?ProductId=com.pellumo.game"},
        {"Apple App Store", "itms-apps://apps.apple.com/app/id1000000023"},
        {"No Store", "http://127.0.0.1:8746/goto/?23"},
        {"Some Other Store", ""},
        {"", ""},
    };
    for (const auto& [store, link] : cases)
        EXPECT_EQ(GetGameRatingLink(store, Facts()), link) << store;
}

TEST(RatingLink, UnknownInstallerGoesToTheRedirectPage) {
    // Runs both steps in a row: the unknown installer becomes "No Store", and that becomes the
    // redirect page.
    EXPECT_EQ(GetGameRatingLink(GetStoreName("org.fdroid.fdroid"), Facts()),
              "http://127.0.0.1:8746/goto/?23");
    // Offline (no web base) the redirect has nowhere to point.
    EXPECT_EQ(GetGameRatingLink("No Store", Facts("")), "");
}

TEST(MakersPages, FollowTheWebBase) {
    EXPECT_EQ(HomePageLink("https://pellumo.example"), "https://pellumo.example/");
    EXPECT_EQ(HelpPageLink("https://pellumo.example"),
              "https://pellumo.example/help/kenbo-index.htm");
    EXPECT_EQ(RedirectLink("https://pellumo.example", 23), "https://pellumo.example/goto/?23");
    // Without a base the whole link is empty; a bare "/" or "/goto/?23" would be handed on as if
    // it were a page.
    EXPECT_EQ(HomePageLink(""), "");
    EXPECT_EQ(HelpPageLink(""), "");
    EXPECT_EQ(RedirectLink("", 23), "");
}

TEST(GameCenterWording, EverySpellingBecomesPlayGames) {
    // Covers the spellings with a hyphen, a blank or neither, and the Chinese and Japanese names.
    // The row with two names back to back checks that the search goes on right behind a
    // replacement.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Log in Game-Center now.", "Log in Google Play Games now."},
        {"Game Center", "Google Play Games"},
        {"GameCenter and Game Center", "Google Play Games and Google Play Games"},
        {"登录游戏中心", "登录Google Play Games"},
        {"登入遊戲中心!", "登入Google Play Games!"},
        {"ゲームセンターとゲーム センター", "Google Play GamesとGoogle Play Games"},
        {"Game-CenterGame-Center", "Google Play GamesGoogle Play Games"},
        {"game center", "game center"},  // the match is exact
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ChangeGameCenterToGameCircle(in), out) << in;
}

// Plays the language table with two sentences. Other keys come back unchanged, as with a text that
// has no translation.
std::string English(std::string_view key) {
    if (key == "Succeeded and best score") return "Games completed: {0}, best time: {1}";
    if (key == "I love %@") return "I love {0}!";
    return std::string(key);
}

// The time format just puts "t" before the milliseconds, so 65000 can be recognised in the result
// as "t65000".
ShareFacts Share(int completions, int32_t best) {
    return {completions, best, English, [](int32_t ms) { return "t" + std::to_string(ms); }};
}

TEST(ShareText, WithAndWithoutCompletions) {
    struct Case {
        int completions;
        int32_t best;
        std::string text;
    };
    // Completions choose the sentence, and the best time matters only within the second one: zero
    // or less is shown as "^-^", so 3 completions with a best of 0 still give the full message.
    const std::vector<Case> cases = {
        {0, 0, "I love Pellumo!"},
        {0, 65000, "I love Pellumo!"},  // a best without a completion still says "love"
        {3, 65000, "Games completed: 3, best time: t65000\nPellumo"},
        {3, 0, "Games completed: 3, best time: ^-^\nPellumo"},
        {1, -5, "Games completed: 1, best time: ^-^\nPellumo"},
    };
    for (const auto& c : cases) {
        // The first switch adds the hashtag on a line of its own; the second, the length limit,
        // stays off here.
        EXPECT_EQ(GetTwitterMessage(Share(c.completions, c.best), false, false), c.text);
        EXPECT_EQ(GetTwitterMessage(Share(c.completions, c.best), true, false),
                  c.text + "\n#varnelo#");
    }
}

TEST(ShareText, HashtagLeftOutOnlyWhenTwitterWouldReach140) {
    // The text before the hashtag has `n` characters, CJK ones counting one
    // each; the hashtag has 9.
    auto facts = [](size_t n, bool cjk) {
        ShareFacts f = Share(0, 0);
        std::string text;
        for (size_t i = 0; i < n; ++i) text += cjk ? "中" : "x";
        // Captures the text by value, because the function is called after this local string is
        // gone.
        f.localize = [text](std::string_view key) {
            return key == "I love %@" ? text : std::string(key);
        };
        return f;
    };
    // The second round repeats the lengths with a character of three bytes in UTF-8. Counted in
    // bytes, 130 of them would make 390 and wrongly lose the hashtag.
    for (bool cjk : {false, true}) {
        EXPECT_EQ(
            GetTwitterMessage(facts(130, cjk), true, true).find("#varnelo#") != std::string::npos,
            true);  // 130 + 9 = 139
        // One character more: 131 + 9 = 140 reaches the limit, and that already counts as too
        // long.
        EXPECT_EQ(GetTwitterMessage(facts(131, cjk), true, true).find("#varnelo#"),
                  std::string::npos);
        EXPECT_EQ(GetTwitterMessage(facts(200, cjk), true, true).find("#varnelo#"),
                  std::string::npos);
        // Without the Twitter limit the hashtag always goes along.
        EXPECT_NE(GetTwitterMessage(facts(131, cjk), true, false).find("#varnelo#"),
                  std::string::npos);
        EXPECT_NE(GetTwitterMessage(facts(200, cjk), true, false).find("#varnelo#"),
                  std::string::npos);
    }
}

TEST(Product, NameWithoutBlanks) {
    EXPECT_EQ(GetThisAppNameNoBlank(), "Pellumo");
    // Three characters in five bytes, which is the difference the length limit above depends on.
    EXPECT_EQ(CharacterCount("a中b"), 3u);
}

}  // namespace
}  // namespace pellumo::services
