// SPDX-License-Identifier: Apache-2.0
#include "services/app_links.h"

#include <array>
#include <utility>

#include "services/product.h"
#include "ui/localization.h"

namespace pellumo::services {
namespace {

// Builds the outward links and the share text as pure string functions, with nothing kept between
// calls. An installer package is looked up in the first table to get a store name, and that name
// is then the key into the rating prefixes, so both tables must spell a store alike. Apple's store
// and the no-store name have no prefix and are handled in code after the second lookup. The page
// links come out empty without a web base, and the link opener in app_services.cpp does nothing
// with an empty link.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kInstallers{{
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
}};

// Stores whose rating page is a prefix followed by our package identifier.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kRatingPrefixes{{
    {"Google Play", "market://details?id="},
    {"Amazon Appstore", "amzn://apps/android?p="},
    {"Samsung Galaxy Apps", "samsungapps://ProductDetail/"},
    {"Huawei", "appmarket://details?id="},
    {"Xiaomi", "miui://details?id="},
    {"Oppo", "oppomarket://details?id="},
    {"Lenovo", "lenovoappstore://details?id="},
    {"Asus", "asusappstore://details?id="},
    {"Nvidia", "nvidiashield://details?id="},
    {"Zalo", "zalo://store/apps/details?id="},
    {"Windows Store", "ms-windows-store://pdp/?ProductId="},
}};

std::string Joined(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

}  // namespace

std::string GetThisAppNameNoBlank() {
    std::string name(kProductName);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

std::string GetStoreName(std::string_view installerPackage) {
    for (const auto& [package, store] : kInstallers)
        if (package == installerPackage) return std::string(store);
    return std::string(kNoStore);
}

std::string GetGameRatingLink(std::string_view storeName, const RatingLinkFacts& facts) {
    for (const auto& [store, prefix] : kRatingPrefixes)
        if (store == storeName) return Joined(prefix, facts.packageId);
    if (storeName == "Apple App Store")
        return "itms-apps://" + facts.appleHost + "/app/id" + facts.appleStoreId;
    if (storeName == kNoStore) return RedirectLink(facts.webBase, facts.productIndex);
    return {};
}

std::string HomePageLink(std::string_view webBase) {
    return webBase.empty() ? std::string() : Joined(webBase, "/");
}

std::string HelpPageLink(std::string_view webBase) {
    return webBase.empty() ? std::string() : Joined(webBase, "/help/kenbo-index.htm");
}

std::string RedirectLink(std::string_view webBase, int productIndex) {
    return webBase.empty() ? std::string()
                           : Joined(webBase, "/goto/?") + std::to_string(productIndex);
}

std::string ChangeGameCenterToGameCircle(std::string text) {
    return ChangeGameCenterTo(std::move(text), "Google Play Games");
}

std::string ChangeGameCenterTo(std::string text, std::string_view service) {
    static constexpr std::string_view kSpellings[] = {
        "Game Center", "Game-Center",    "GameCenter",     "游戏中心",
        "遊戲中心",    "ゲームセンター", "ゲーム センター"};
    // One full pass per spelling, matched exactly. The search offset steps by the length of the
    // new name, not the old one, because the text has already changed length at that point.
    for (std::string_view from : kSpellings) {
        // Searching on after the replacement, so that a spelling inside the
        // service's name could never be replaced again.
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + service.size()))
            text.replace(at, from.size(), service);
    }
    return text;
}

size_t CharacterCount(std::string_view utf8) {
    size_t n = 0;
    // UTF-8 continuation bytes start with the bits 10, so the two bytes C3 A9 of "é" count once:
    // C3 masks to C0 and is counted, A9 masks to 80 and is not.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string GetTwitterMessage(const ShareFacts& facts, bool bNeedSharpCode, bool bTwitter) {
    auto L = [&](std::string_view key) {
        return facts.localize ? facts.localize(key) : std::string(key);
    };
    const std::string name = L(kProductName);
    std::string text;
    if (facts.completions > 0) {
        // The smiley stands in when there is no best score or nobody supplied a formatter, so the
        // template still gets its second argument.
        const std::string best = facts.bestScore > 0 && facts.timeScoreText
                                     ? facts.timeScoreText(facts.bestScore)
                                     : std::string("^-^");
        text = Format(L("Succeeded and best score"), facts.completions, best);
        text += "\n" + name;
    } else {
        text = Format(L("I love %@"), name);
    }
    // Only a Twitter text can lose the hashtag. The tag has 9 characters: 130 characters of text
    // give 139 and keep it, 131 give 140 and drop it. The line break is not in the sum, and with
    // it the 130 case fills exactly 140.
    if (bNeedSharpCode && !(bTwitter && CharacterCount(text) + kShareHashtag.size() >= 140)) {
        text += "\n";
        text += kShareHashtag;
    }
    return text;
}

}  // namespace pellumo::services
