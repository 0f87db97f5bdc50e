// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The advertising service as the game sees it: initialise, a banner, full-
// screen interstitials and rewarded advertisements, each with its events.
// Shaped after what a mobile advertising SDK offers, so the Android build
// puts the real one behind it and the desktop carries our own house ads.
// Callbacks may arrive on another thread on a phone; whoever listens only
// stores, logs and starts the next load.
namespace pellumo::services {

struct AdRequest {
    std::vector<std::string> keywords;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    std::optional<bool> tagForChildDirectedTreatment;  // nothing: unspecified
};

struct AdValue {
    std::string currencyCode;
    int64_t value = 0;  // micros of the currency
};

struct Reward {
    std::string type;
    double amount = 0;
};

// What one advertisement reports. A full-screen kind also reports a failed
// show; a banner also reports its load.
struct AdEvents {
    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onLoadFailed;
    std::function<void()> onImpression;
    std::function<void()> onClick;
    std::function<void()> onOpening;
    std::function<void()> onClosed;
    std::function<void(const std::string& error)> onFailedToShow;
    std::function<void(const AdValue&)> onPaid;
};

enum class BannerSize { Smart };
enum class AdPosition { Top, Bottom };

class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    AdEvents events;
};

class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void Show() = 0;
    AdEvents events;
};

class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void Show(std::function<void(const Reward&)> onReward) = 0;
    AdEvents events;
};

// The load's answer: an advertisement, or the service's error, or neither
// (nothing to show).
using InterstitialLoaded =
    std::function<void(std::unique_ptr<InterstitialAd> ad, std::optional<std::string> error)>;

class AdService {
  public:
    virtual ~AdService() = default;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual void Initialize(std::function<void()> done) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, BannerSize size,
                                                     AdPosition position) = 0;
    virtual void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                  InterstitialLoaded done) = 0;
    // iOS keeps the game paused while a full-screen advertisement covers it.
    virtual void SetiOSAppPauseOnBackground(bool pause) = 0;

    // For services that draw inside the game's own frame (the desktop's):
    // called once per interface pass. A platform SDK draws by itself.
    virtual void OnGui() {}
    // A full-screen advertisement covers the game.
    virtual bool IsShowingFullScreenAd() const { return false; }
    // What the player's close button does; false when nothing is showing.
    virtual bool CloseFullScreenAd() { return false; }
};

}  // namespace pellumo::services
