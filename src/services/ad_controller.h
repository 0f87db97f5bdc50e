// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "services/ad_service.h"

namespace pellumo {
class MainCameraController;
}

namespace pellumo::services {

class OnlineSeams;

// The interval rule of interstitials (`CanPlayInterAd_Do`): more than 60 s
// since the controller started for a player with more than 4 completed
// games, more than 90 s for everyone else.
bool IsInterAdIntervalOver(double secondsSinceStart, int completedGames);

// One column of the advertisement unit table: 0 the application id, 1 the
// banner, 2 the interstitial, 3 unused.
struct AdUnitRow {
    std::string ids[4];
};

// This product's row and the fallback row (24) that stands in for its
// empty entries, as `GetAdMobUnitId` reads them.
struct AdUnitTable {
    AdUnitRow thisProduct;
    AdUnitRow fallback;
};
// Ids of the right form that no advertising network knows.
AdUnitTable DefaultAdUnitTable();

// A list of listeners of one advertisement event.
struct AdEventHook {
    std::vector<std::function<void()>> listeners;
    void Raise() const {
        for (const auto& f : listeners)
            if (f) f();
    }
};

// `AdController`: drives the advertising service for the game scene, a
// banner for the scene's life and interstitials at the breaks of a game.
class AdController : public engine::Behaviour {
  public:
    // The shell shows the "Ad time" notice; none in tests of the controller alone.
    AdController(std::unique_ptr<AdService> service, AdUnitTable units = DefaultAdUnitTable(),
                 MainCameraController* shell = nullptr);
    ~AdController() override;
    void Start() override;
    void OnGui() override;

    std::string GetAdMobUnitId(int iBannerOrInter) const;
    AdRequest CreateAdRequest() const;
    void RequestBannerAd();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    bool CanPlayInterAd_Do() const;
    bool CanPlayInterAd() const { return CanPlayInterAd_Do(); }
    bool CanPlayExtraAdNow() const;
    void PlayExtraAd();
    void PlayRewardVideo() {}
    void ShowRewardedAd();
    void PrintStatus(const std::string& message) const;
    void DestroyBannerAd();
    void DestroyInterstitialAd();

    // The service is declared first so that it outlives the advertisements
    // it made.
    std::unique_ptr<AdService> service;
    AdUnitTable units;
    std::unique_ptr<BannerView> bannerView;
    std::unique_ptr<InterstitialAd> interstitialAd;
    std::unique_ptr<RewardedAd> rewardedAd;  // never loaded in this product
    double timeLastInterPlayed = 0;
    double fRewardAmount = 0;
    static constexpr double APPOPEN_TIMEOUT = 4 * 3600.0;
    bool bannerLoaded = false;

    AdEventHook OnAdLoadedEvent, OnAdFailedToLoadEvent, OnAdOpeningEvent, OnAdFailedToShowEvent,
        OnUserEarnedRewardEvent, OnAdClosedEvent;

    // Hooks the scene wires: the completion count the interval rule reads,
    // and the game controller's `ShowRewardedMessage` (amount, type).
    std::function<int()> completedGames;
    // Where the count of games won comes from; the game sets it up.
    OnlineSeams* online = nullptr;
    std::function<void(double, const std::string&)> creditReward;

    // The one test device the request configuration names, beside "SIMULATOR".
    static constexpr const char* kTestDeviceId = "5E1D0C0FFEE0DDBA11CAFE0000000023";

  private:
    MainCameraController* shell_;
};

// The game controller's side of the breaks (`MyDeze`'s `CanShowExtraAdNow`,
// `PlayExtraAd`, `SetExtraAdFlag`), for it to call at End, at a game over
// and at a game lost by touching the current tile.
bool CanShowExtraAdNow(const AdController* ads);
void PlayExtraAd(AdController* ads);
// Clears `*flag` after `delay` seconds, as a timed step of `owner`.
void SetExtraAdFlag(const engine::Behaviour* owner, bool* flag, double delay);
// The End break: with an advertisement to show, sets `*bIsAboutToPlayExtraAd`
// for 5 s (which holds the toolbar and undo) and plays it; otherwise nothing
// is shown and nothing is loaded.
void PlayExtraAdAfterEnd(AdController* ads, const engine::Behaviour* owner,
                         bool* bIsAboutToPlayExtraAd);

}  // namespace pellumo::services
