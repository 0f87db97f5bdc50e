// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "common/account_settings.h"
#include "common/config.h"
#include "common/games_ids.h"

namespace pellumo::services {

// Which advertisements the desktop's own service delivers: our house ads,
// none at all (every load finds nothing to show), or every load failing.
enum class AdsMode { House, None, Fail };

std::optional<AdsMode> ParseAdsMode(const std::string& text);
const char* AdsModeName(AdsMode mode);

// Where the outward services point, from pellumo.conf in the data folder
// and the command line. Nothing configured means offline: no connectivity
// check, no pages to open.
struct ServicesConfig {
    std::string serverUrl;  // the score server's base address
    // The daily deal whose page opens at the start (the command line's
    // --daily, the web page's ?deal=); taken once.
    std::optional<int64_t> openDailyDeal;
    // The deal of a shared challenge code to lay out at the start (the
    // command line's --challenge, the web page's ?challenge=); taken once.
    std::optional<std::string> openChallenge;
    std::string webUrl;                    // the makers' web base address
    std::string checkUrl;                  // what the connectivity watcher asks
    std::optional<std::string> installer;  // the store to pretend; nothing: the system's answer
    AdsMode ads = AdsMode::House;
    double adLoadSeconds = 1.0;  // latency of a house ad load
    // House-ad unit ids of this product's row; empty takes the fallback row.
    std::string adAppId, adBannerUnit, adInterstitialUnit;
    // The secret the account server wants in guest-name requests
    // (guest_secret, shared with the server's own configuration).
    std::string guestSecret;
    // The key the score server mixes into every submission's hash
    // (score_key, shared with the server's own configuration); never sent.
    std::string scoreKey;
    // The account screens' secrets (account_secret, account_login_secret,
    // trimmed as they are sent) and their shared account_* settings.
    std::string accountSecret, accountLoginSecret;
    common::AccountSettings accounts;
    // The games service's leaderboards and achievements (games_best_time,
    // games_won_games, games_achievement_1 to _5, as the server reads them).
    common::GamesIds playGamesIds;
    // What the player is told once about a pellumo.conf that does not read:
    // the first line left out, or 0 when the file could not be read at all.
    std::optional<int> fileProblemLine;
};

// Overrides from the command line, each winning over the file.
struct ServicesOverrides {
    std::optional<std::string> serverUrl;
    std::optional<std::string> installer;
    std::optional<AdsMode> ads;
};

// Keys: server_url, web_url (default: server_url), check_url (default:
// server_url + "/health"), store (installer package; "" for none), ads
// (house|none|fail), ad_load_seconds, ad_app_id, ad_banner_unit,
// ad_interstitial_unit, guest_secret, score_key. A bad value is left at its default and named in
// `problems`, so a damaged file never stops the game.
ServicesConfig ResolveServicesConfig(const common::Config& file, const ServicesOverrides& overrides,
                                     std::string* problems = nullptr);

// The file in the data folder that holds these keys (and the server's).
inline constexpr const char* kConfigFileName = "pellumo.conf";

}  // namespace pellumo::services
