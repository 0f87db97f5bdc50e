// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The rules of the outward links and the share text, as plain functions:
// which store installed us, where its rating page is, the makers' pages, the
// Play Games wording and the text a player shares.
namespace pellumo::services {

inline constexpr std::string_view kNoStore = "No Store";

// `GetStoreName`: the store of an installer package, or "No Store".
std::string GetStoreName(std::string_view installerPackage);

// What a rating link is built from.
struct RatingLinkFacts {
    std::string packageId;     // the application's package identifier
    std::string webBase;       // the makers' web base address, no trailing '/'
    std::string appleHost;     // host of Apple's app-page link
    std::string appleStoreId;  // `strProductID` of this product
    int productIndex = 0;      // `This_Product_Index`
};

// `GetGameRatingLink` for a store name: empty for a store without one.
std::string GetGameRatingLink(std::string_view storeName, const RatingLinkFacts& facts);

// The makers' pages; each is empty without a web base address, so that a
// game with nothing configured opens nothing.
std::string HomePageLink(std::string_view webBase);
std::string HelpPageLink(std::string_view webBase);
std::string RedirectLink(std::string_view webBase, int productIndex);

// `ChangeGameCenterToGameCircle`.
std::string ChangeGameCenterToGameCircle(std::string text);
// The same texts naming another service in its place.
std::string ChangeGameCenterTo(std::string text, std::string_view service);

inline constexpr std::string_view kShareHashtag = "#varnelo#";

// What the share text is built from.
struct ShareFacts {
    int completions = 0;    // games completed, as the score centre counts them
    int32_t bestScore = 0;  // milliseconds; 0 or less: none
    std::function<std::string(std::string_view)> localize;  // key -> template
    std::function<std::string(int32_t)> timeScoreText;      // "m:ss" / "h:mm:ss"
};

// `GetTwitterMessage(bNeedSharpCode, bTwitter)`. Lengths count characters
// (code points), not bytes, as a 140-character limit means.
std::string GetTwitterMessage(const ShareFacts& facts, bool bNeedSharpCode, bool bTwitter);

// Code points of UTF-8 text (each byte that does not continue a character).
size_t CharacterCount(std::string_view utf8);

}  // namespace pellumo::services
