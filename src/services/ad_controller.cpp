// SPDX-License-Identifier: Apache-2.0
#include "services/ad_controller.h"

#include "board/app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"
#include "services/online_seams.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::services {
namespace {

// Runs banner, interstitial and rewarded advertisements through an AdService and decides when a
// break may be played. Start configures the service, then requests the banner and loads the first
// interstitial; closing an interstitial loads the next. PlayExtraAd announces a loaded
// interstitial and shows it after a delay, or requests one when it cannot play. Handlers given to
// the service work on the controller's own slots and raise its events. The free functions at the
// end let game code ask for a break without checking for a null controller.
std::string PaidLine(const char* what, const AdValue& v) {
    return Format("{0} (currency: {1}, value: {2}", what, v.currencyCode, std::to_string(v.value));
}

}  // namespace

bool IsInterAdIntervalOver(double secondsSinceStart, int completedGames) {
    // Both limits are strict, and the shorter one starts with the fifth completed game: at 75
    // seconds, 4 games give false and 5 give true.
    return completedGames > 4 ? secondsSinceStart > 60 : secondsSinceStart > 90;
}

AdUnitTable DefaultAdUnitTable() {
    AdUnitTable t;
    // The position in each list matters: RequestBannerAd reads index 1 and
    // RequestAndLoadInterstitialAd index 2.
    t.thisProduct = {{"ca-app-pub-0000000000000023~0000000023",
                      "ca-app-pub-0000000000000023/0000000001",
                      "ca-app-pub-0000000000000023/0000000002", ""}};
    t.fallback = {
        {"ca-app-pub-0000000000000024~0000000024", "ca-app-pub-0000000000000024/0000000001",
         "ca-app-pub-0000000000000024/0000000002", "ca-app-pub-0000000000000024/0000000003"}};
    return t;
}

AdController::AdController(std::unique_ptr<AdService> s, AdUnitTable u, MainCameraController* shell)
    : service(std::move(s)), units(std::move(u)), shell_(shell) {
    // Looks up `online` at each call rather than now, so one attached later is picked up; without
    // one the count is 0 and the longer interval applies.
    completedGames = [this] { return online ? online->GetTotalWinCountToReport() : 0; };
}

AdController::~AdController() {
    // The advertisements go before the service that made them.
    bannerView.reset();
    interstitialAd.reset();
    rewardedAd.reset();
    service.reset();
}

void AdController::PrintStatus(const std::string& message) const {
    log().Info(message);
}

std::string AdController::GetAdMobUnitId(int iBannerOrInter) const {
    if (iBannerOrInter < 0 || iBannerOrInter > 3) return {};
    std::string id = units.thisProduct.ids[iBannerOrInter];
    // Falls back one id at a time, so a product with a partial list keeps the ids it does have.
    if (id.empty()) id = units.fallback.ids[iBannerOrInter];
    PrintStatus(engine::Cat(iBannerOrInter, " admobid admob id ad id= ", id));
    return id;
}

AdRequest AdController::CreateAdRequest() const {
    return AdRequest{{"vanta-admob-sample"}};
}

void AdController::Start() {
    // Set before the service check, so the interval has a starting point even when there is no
    // service.
    timeLastInterPlayed = App::GetAbsoluteTimeInterval1970(E());
    if (!service) return;
    GetAdMobUnitId(1);
    service->SetRequestConfiguration(
        RequestConfiguration{{"SIMULATOR", kTestDeviceId}, std::nullopt});
    PrintStatus("admob start step 1.");
    service->Initialize([] {});
    PrintStatus("admob start step 2.");
    PrintStatus("admob start step 3.");
    RequestBannerAd();
    PrintStatus("admob start step 4");
    RequestAndLoadInterstitialAd();
    PrintStatus("admob start step 5.");
    PrintStatus("admob start step 7.");
    service->SetiOSAppPauseOnBackground(true);
    PrintStatus("admob start step 8.");
    // Set again so that the time spent in the setup above does not count towards the interval.
    timeLastInterPlayed = App::GetAbsoluteTimeInterval1970(E());
    PrintStatus("admob start step 9.");
}

void AdController::OnGui() {
    if (service) service->OnGui();
}

void AdController::RequestBannerAd() {
    PrintStatus("Requesting Banner ad.");
    const std::string unit = GetAdMobUnitId(1);
    // The old banner goes before either early return, so a request that gets no new one leaves the
    // slot empty and bannerLoaded false.
    DestroyBannerAd();
    if (!service) return;
    bannerView = service->CreateBanner(unit, BannerSize::Smart, AdPosition::Top);
    if (!bannerView) return;
    AdEvents& e = bannerView->events;
    e.onLoaded = [this] {
        bannerLoaded = true;
        PrintStatus("Banner ad loaded.");
        OnAdLoadedEvent.Raise();
    };
    e.onLoadFailed = [this](const std::string& error) {
        PrintStatus("Banner ad failed to load with error: " + error);
        OnAdFailedToLoadEvent.Raise();
    };
    e.onImpression = [this] { PrintStatus("Banner ad recorded an impression."); };
    e.onClick = [this] { PrintStatus("Banner ad recorded a click."); };
    e.onOpening = [this] {
        PrintStatus("Banner ad opening.");
        OnAdOpeningEvent.Raise();
    };
    e.onClosed = [this] {
        PrintStatus("Banner ad closed.");
        OnAdClosedEvent.Raise();
    };
    e.onPaid = [this](const AdValue& v) {
        PrintStatus(PaidLine("Banner ad received a paid event.", v));
    };
    // Loading comes after the handlers are in place; a result reported during this call would
    // otherwise go unheard.
    bannerView->LoadAd(CreateAdRequest());
}

void AdController::DestroyBannerAd() {
    bannerView.reset();
    // The flag describes the view just dropped, so the two are cleared together.
    bannerLoaded = false;
}

void AdController::DestroyInterstitialAd() {
    interstitialAd.reset();
}

void AdController::RequestAndLoadInterstitialAd() {
    PrintStatus("Requesting Interstitial ad.");
    const std::string unit = GetAdMobUnitId(2);
    // Empties the slot before the request, so CanPlayExtraAdNow stays false until the load
    // callback has stored a new advertisement.
    DestroyInterstitialAd();
    if (!service) return;
    // The callback captures the controller itself, so the controller must still exist when the
    // load finishes. On either failure it returns early and the slot stays empty; nothing here
    // tries again by itself.
    service->LoadInterstitial(
        unit, CreateAdRequest(),
        [this](std::unique_ptr<InterstitialAd> ad, std::optional<std::string> error) {
            if (error) {
                PrintStatus("Interstitial ad failed to load with error: " + *error);
                return;
            }
            if (!ad) {
                PrintStatus("Interstitial ad failed to load.");
                return;
            }
            PrintStatus("Interstitial ad loaded.");
            // Ownership moves into the slot first, because the handlers are then attached through
            // it.
            interstitialAd = std::move(ad);
            AdEvents& e = interstitialAd->events;
            e.onOpening = [this] {
                PrintStatus("Interstitial ad opening.");
                OnAdOpeningEvent.Raise();
            };
            e.onClosed = [this] {
                PrintStatus("Interstitial ad closed.");
                OnAdClosedEvent.Raise();
                // An interstitial serves for one showing, so closing it is the moment to fetch the
                // next.
                RequestAndLoadInterstitialAd();
            };
            e.onImpression = [this] { PrintStatus("Interstitial ad recorded an impression."); };
            e.onClick = [this] { PrintStatus("Interstitial ad recorded a click."); };
            e.onFailedToShow = [this](const std::string& why) {
                PrintStatus("Interstitial ad failed to show with error: " + why);
                OnAdFailedToShowEvent.Raise();
            };
            e.onPaid = [this](const AdValue& v) {
                PrintStatus(PaidLine("Interstitial ad received a paid event.", v));
            };
        });
}

void AdController::ShowInterstitialAd() {
    if (interstitialAd && interstitialAd->CanShowAd())
        interstitialAd->Show();
    else
        PrintStatus("Interstitial ad is not ready yet.");
}

bool AdController::CanPlayInterAd_Do() const {
    // A missing counter is treated as 0 completed games, which selects the 90 second wait.
    const int completed = completedGames ? completedGames() : 0;
    return IsInterAdIntervalOver(App::GetAbsoluteTimeInterval1970(E()) - timeLastInterPlayed,
                                 completed);
}

bool AdController::CanPlayExtraAdNow() const {
    return CanPlayInterAd() && interstitialAd != nullptr;
}

void AdController::PlayExtraAd() {
    if (!CanPlayInterAd() || !interstitialAd) {
        // A call that cannot play now turns into a load request, so that a later break can find an
        // interstitial ready.
        RequestAndLoadInterstitialAd();
        return;
    }
    if (shell_)
        shell_->ShowInstantMessage(shell_->localizer().Localize("Ad time. Please wait ..."));
    // The pause leaves the message on screen before the advertisement covers it.
    // ShowInterstitialAd tests the slot again when the 3 seconds are over, as the advertisement
    // may have been replaced or stopped being showable meanwhile.
    E().scheduler.After(this, 3.0, [this] { ShowInterstitialAd(); });
}

void AdController::ShowRewardedAd() {
    if (!rewardedAd || !rewardedAd->CanShowAd()) {
        PrintStatus("Rewarded ad is not ready yet.");
        return;
    }
    rewardedAd->Show([this](const Reward& reward) {
        PrintStatus(engine::Cat("Rewarded ad granted a reward: ", reward.amount));
        // The total grows before the event is raised, so a listener reading fRewardAmount finds
        // this reward included. Crediting comes last and is optional.
        fRewardAmount += reward.amount;
        OnUserEarnedRewardEvent.Raise();
        if (creditReward) creditReward(reward.amount, "Reward Type");
    });
}

// ------------------------------------------------------------ the breaks

bool CanShowExtraAdNow(const AdController* ads) {
    return ads && ads->CanPlayExtraAdNow();
}

void PlayExtraAd(AdController* ads) {
    if (ads) ads->PlayExtraAd();
}

void SetExtraAdFlag(const engine::Behaviour* owner, bool* flag, double delay) {
    if (!owner || !owner->engine() || !flag) return;
    // The callback keeps the raw pointer, so the flag must stay alive until the delay has passed.
    owner->E().scheduler.After(owner, delay, [flag] { *flag = false; });
}

void PlayExtraAdAfterEnd(AdController* ads, const engine::Behaviour* owner,
                         bool* bIsAboutToPlayExtraAd) {
    // Checked before the flag is touched, so a break that cannot play leaves the caller's flag as
    // it was.
    if (!CanShowExtraAdNow(ads)) return;
    if (bIsAboutToPlayExtraAd) *bIsAboutToPlayExtraAd = true;
    // The flag comes down by the clock, not when the advertisement closes: 5 seconds cover the 3
    // that PlayExtraAd waits and 2 more for the showing to begin.
    SetExtraAdFlag(owner, bIsAboutToPlayExtraAd, 5.0);
    PlayExtraAd(ads);
}

}  // namespace pellumo::services
