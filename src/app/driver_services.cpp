// SPDX-License-Identifier: Apache-2.0
// Driver commands and state of app services and advertising.
#include "app/driver.h"
#include "board/app.h"
#include "services/ad_controller.h"
#include "services/app_links.h"
#include "services/app_services.h"
#include "session/mydeze.h"

namespace pellumo {

// Hooks the app services and advertising into the driver: a state writer reports on them, and the
// `ad` and `link` commands act on them as the player would. The lambdas hold the driver by
// reference, so it must outlive them. Each looks its service up in the context when it runs, so a
// missing one costs keys in the state or gives an error reply. A command that has acted runs
// platform frames before it answers.
void RegisterServicesCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        j["internet"] = driver.InternetConnected();
        if (auto* s = driver.context().services) {
            j["installer"] = s->InstallerPackageName();
            j["store"] = services::GetStoreName(s->InstallerPackageName());
        }
        if (auto* ads = driver.context().ads) {
            // The controller can exist while its `service` pointer is null, so "showing" tests
            // that pointer first and is then false.
            j["ad"] = {{"banner", ads->bannerLoaded},
                       {"interstitialHeld", ads->interstitialAd != nullptr},
                       {"showing", ads->service && ads->service->IsShowingFullScreenAd()},
                       {"canPlayNow", ads->CanPlayExtraAdNow()}};
        }
        // These two come from the platform, not from the context, so they are written even when
        // there are no services and no advertising.
        j["links"] = driver.platform.system().openedUrls;
        j["shared"] = driver.platform.system().shared;
    });
    // `ad close`: the player's close button on a full-screen advertisement.
    // `ad break`: the End break as the game controller takes it.
    driver.Register("ad", [&driver](const Driver::Args& a) -> nlohmann::json {
        auto* ads = driver.context().ads;
        // The count is tested first, so a[0] is not read from an empty list.
        if (a.size() != 1 || (a[0] != "close" && a[0] != "break"))
            return {{"error", "ad needs close or break"}};
        if (!ads || !ads->service) return {{"error", "no advertising controller"}};
        if (a[0] == "close") {
            if (!ads->service->CloseFullScreenAd())
                return {{"error", "no advertisement is showing"}};
        } else {
            auto* g = driver.game();
            // Having nothing to show now is an answer, not an error: the reply is ok with "shown"
            // false, and no frame runs.
            if (!services::CanShowExtraAdNow(driver.context().ads))
                return {{"ok", true}, {"shown", false}};
            // With a game the break goes through the game's own method; with none the service
            // function is called directly, with null for its last two arguments.
            if (g)
                g->PlayExtraAdAfterEnd();
            else
                services::PlayExtraAdAfterEnd(driver.context().ads, nullptr, nullptr);
        }
        driver.platform.Frame(driver.engine());
        return {{"ok", true}};
    });
    // `link help|home|rate|share`: the outward actions, as the More menu
    // and the toolbar reach them.
    driver.Register("link", [&driver](const Driver::Args& a) -> nlohmann::json {
        auto* s = driver.context().services;
        if (!s) return {{"error", "no app services"}};
        if (a.size() != 1) return {{"error", "link needs help, home, rate or share"}};
        if (a[0] == "help")
            s->onClickHelp();
        else if (a[0] == "home")
            s->onClickGotoHP();
        else if (a[0] == "rate")
            s->onClickReviewThisProduct();
        else if (a[0] == "share")
            s->onClickShare();
        else
            return {{"error", "link needs help, home, rate or share"}};
        // An unknown name has already returned, so these frames run only after one of the four
        // actions.
        driver.platform.Frame(driver.engine());
        driver.platform.Frame(driver.engine());
        return {{"ok", true}};
    });
}

}  // namespace pellumo
