// SPDX-License-Identifier: Apache-2.0
#include "services/services_config.h"

#include "common/command_line.h"
#include "common/text.h"

namespace pellumo::services {
namespace {

// Strips every slash at the end, so a path such as "/health" can be appended without doubling it.
// A text of slashes alone becomes empty, which the callers treat as no address.
std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void Note(std::string* problems, const std::string& what) {
    // Callers may pass null when they do not want the messages; otherwise several problems end up
    // in one text, joined by "; ".
    if (!problems) return;
    if (!problems->empty()) *problems += "; ";
    *problems += what;
}

}  // namespace

// The match is exact and case-sensitive: "House" gives nullopt, which ResolveServicesConfig
// reports while keeping its default.
std::optional<AdsMode> ParseAdsMode(const std::string& text) {
    if (text == "house") return AdsMode::House;
    if (text == "none") return AdsMode::None;
    if (text == "fail") return AdsMode::Fail;
    return std::nullopt;
}

const char* AdsModeName(AdsMode mode) {
    switch (mode) {
        case AdsMode::House:
            return "house";
        case AdsMode::None:
            return "none";
        case AdsMode::Fail:
            return "fail";
    }
    return "house";
}

ServicesConfig ResolveServicesConfig(const common::Config& file, const ServicesOverrides& overrides,
                                     std::string* problems) {
    ServicesConfig c;
    // An override counts as soon as it is present, even when empty. An empty one therefore clears
    // the server, web and check addresses together, whatever the file holds.
    c.serverUrl = WithoutTrailingSlash(overrides.serverUrl.value_or(file.GetString("server_url")));
    // The web pages and the health check are the score server's unless the
    // file says otherwise; a --server on the command line moves all three.
    const bool serverOverridden = overrides.serverUrl.has_value();
    c.webUrl = WithoutTrailingSlash(serverOverridden ? c.serverUrl
                                                     : file.GetString("web_url", c.serverUrl));
    // With no server the check address must stay empty too; appending regardless would leave a
    // bare "/health" instead of the offline state.
    if (serverOverridden || !file.Has("check_url"))
        c.checkUrl = c.serverUrl.empty() ? std::string() : c.serverUrl + "/health";
    else
        c.checkUrl = file.GetString("check_url");
    if (overrides.installer)
        c.installer = overrides.installer;
    else if (auto v = file.Get("store"))
        c.installer = *v;

    // With an override the file's value is not even parsed, so a bad "ads" entry goes unreported
    // then.
    if (overrides.ads) {
        c.ads = *overrides.ads;
    } else if (auto v = file.Get("ads")) {
        if (auto mode = ParseAdsMode(*v))
            c.ads = *mode;
        else
            Note(problems, "ads must be house, none or fail");
    }
    if (auto v = file.Get("ad_load_seconds")) {
        // Text that gives no number here leaves the 1.0 from ServicesConfig in place and only adds
        // a note.
        if (const auto s = common::ParseNumber<double>(*v, 0.0, 60.0))
            c.adLoadSeconds = *s;
        else
            Note(problems, "ad_load_seconds must be 0 to 60");
    }
    c.adAppId = file.GetString("ad_app_id");
    c.adBannerUnit = file.GetString("ad_banner_unit");
    c.adInterstitialUnit = file.GetString("ad_interstitial_unit");
    c.guestSecret = file.GetString("guest_secret");
    // Trimmed because a stray blank would become part of the key and change the hashes made with
    // it.
    c.scoreKey = std::string(common::Trim(file.GetString("score_key")));
    c.accountSecret = std::string(common::Trim(file.GetString("account_secret")));
    c.accountLoginSecret = std::string(common::Trim(file.GetString("account_login_secret")));
    const std::string accountProblem = common::ReadAccountSettings(file, c.accounts);
    if (!accountProblem.empty()) Note(problems, accountProblem);
    const std::string gamesProblem = common::ReadGamesIds(file, c.playGamesIds);
    if (!gamesProblem.empty()) Note(problems, gamesProblem);
    return c;
}

}  // namespace pellumo::services
