// SPDX-License-Identifier: Apache-2.0
#include "services/app_services.h"

#include "board/app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/app_links.h"
#include "services/online_seams.h"
#include "services/product.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::services {
void AppServices::Click() const {
    E().sounds().Play("click2.wav");
}

void AppServices::OpenLink(const std::string& url) const {
    // An empty link (nothing configured, a store without a page) does
    // nothing, on every platform.
    if (url.empty() || !RunningEngine() || !RunningEngine()->system) return;
    // Without a browser nothing would happen on screen: the player gets the
    // address to open by hand instead.
    if (!RunningEngine()->system->OpenUrl(url) && shell_)
        shell_->ShowInstantMessage(Format(
            language_.LocalizedTemplate("No browser could be opened. The page is {0}"), url));
}

AppServices::AppServices(const Localizer& language, ServicesConfig c, MainCameraController* shell)
    : config(std::move(c)), language_(language), shell_(shell) {
    startOnlineLogin = [this] {
        if (online) online->StartOnlineLogins();
    };
}

AppServices::~AppServices() = default;

void AppServices::Start() {
    bInternetConnected = false;
    BeginCycle();
}

// ----------------------------------------------------------- connectivity

void AppServices::BeginCycle() {
    // Kept from before the request, because the answer overwrites the flag it is compared with.
    const bool wasConnected = bInternetConnected;
    auto* http = RunningEngine() ? RunningEngine()->http : nullptr;
    // Nothing to ask is the desktop's "no network at all": offline, quietly.
    if (config.checkUrl.empty() || !http) {
        bInternetConnected = false;
        // The cycle goes on even with nothing to ask, so an address or client that appears later
        // is picked up.
        EndCycle();
        return;
    }
    ++checksSent;
    http->Get(this, config.checkUrl, [this, wasConnected](const engine::HttpResponse& r) {
        const bool ok = r.error.empty() && r.status >= 200 && r.status < 300;
        if (ok) {
            bInternetConnected = true;
            lastError_.clear();
            // The log-in needs two successes in a row: the first check after Start() finds
            // wasConnected false, the second, 10 s later, finds it true and logs in. The flag then
            // stays set, so a later drop and recovery does not log in again.
            if (wasConnected && !bLogginChecked) {
                bLogginChecked = true;
                if (startOnlineLogin) startOnlineLogin();
            }
        } else {
            // A stopped server fails every second; one line per new failure
            // keeps the log readable.
            std::string why = r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error;
            // A success clears lastError_, so the same failure is logged again after a recovery.
            if (why != lastError_) log().Info("connectivity check failed: " + why);
            lastError_ = std::move(why);
            bInternetConnected = false;
        }
        EndCycle();
    });
}

void AppServices::EndCycle() {
    lastWait = bInternetConnected ? kWaitWhenConnected : kWaitWhenOffline;
    // The next check needs no frame of its own: an answer comes in the
    // frames that poll for it, and without a server nothing changes at all.
    if (RunningEngine())
        RunningEngine()->scheduler.AfterQuietly(this, lastWait, [this] {
            // The step reports whether the state changed within BeginCycle() itself, as when a
            // connected game finds the check address emptied.
            const bool was = bInternetConnected;
            BeginCycle();
            return bInternetConnected != was;
        });
}

// ------------------------------------------------------- store and links

std::string AppServices::InstallerPackageName() const {
    // Being set is what counts: a configured empty name is returned too, and the system is not
    // asked.
    if (config.installer) return *config.installer;
    return RunningEngine() && RunningEngine()->system
               ? RunningEngine()->system->InstallerPackageName()
               : std::string();
}

std::string AppServices::GetStoreName() const {
    // The qualified name reaches the free function, which this member of the same name would
    // otherwise hide.
    std::string store = services::GetStoreName(InstallerPackageName());
    log().Info("store: " + store);
    return store;
}

std::string AppServices::GetGameRatingLink() const {
    RatingLinkFacts facts;
    facts.packageId = RunningEngine() && RunningEngine()->system
                          ? RunningEngine()->system->ApplicationId()
                          : std::string();
    facts.webBase = config.webUrl;
    facts.appleHost = std::string(kAppleAppPageHost);
    facts.appleStoreId = std::string(kProductStoreId);
    facts.productIndex = App::This_Product_Index;
    return services::GetGameRatingLink(GetStoreName(), facts);
}

std::string AppServices::HomePage() const {
    return HomePageLink(config.webUrl);
}
std::string AppServices::HelpPage() const {
    return HelpPageLink(config.webUrl);
}

void AppServices::onClickReviewThisProduct() {
    OpenLink(GetGameRatingLink());
}

void AppServices::onClickGotoHP() {
    OpenLink(HomePage());
}

void AppServices::onClickHelp() {
    Click();
    OpenLink(HelpPage());
}

// ----------------------------------------------------------------- sharing

std::string AppServices::GetTwitterMessage(bool bNeedSharpCode, bool bTwitter) const {
    ShareFacts facts;
    // Without the online part both numbers are 0, and a best score of 0 means there is none.
    facts.completions = online ? online->GetTotalWinCountToReport() : 0;
    facts.bestScore = online ? online->GetBestScorePast() : 0;
    facts.localize = [this](std::string_view key) { return language_.LocalizedTemplate(key); };
    facts.timeScoreText = timeScoreText;
    return services::GetTwitterMessage(facts, bNeedSharpCode, bTwitter);
}

void AppServices::onClickShare() {
    Click();
    if (!RunningEngine()) return;
    // After the frame is drawn, as a share sheet over the game would be.
    RunningEngine()->scheduler.NextFrame(this, [this] {
        auto* system = RunningEngine() ? RunningEngine()->system : nullptr;
        // Built when the step runs, so it carries the scores of that moment. A store without a
        // rating page leaves the text ending in the line break.
        const std::string text = GetTwitterMessage(true, true) + "\n" + GetGameRatingLink();
        if (!system || !system->ShareText(config.webUrl, text)) {
            log().Error("Error encountered: sharing is not available");
            return;
        }
        if (tellWhenShared && shell_)
            shell_->ShowInstantMessage(language_.LocalizedTemplate(
                "The share text is on the clipboard. Paste it anywhere."));
    });
}

}  // namespace pellumo::services
