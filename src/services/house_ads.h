// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "services/ad_service.h"
#include "services/services_config.h"
#include "ui/localization.h"

namespace pellumo::services {

class HouseBanner;
class HouseInterstitial;

// The desktop's advertising service: our own banner and full-screen
// advertisements, drawn with our own shapes and texts and promoting the
// game's own features. What a load brings is configuration (`AdsMode`) and
// every load takes `loadSeconds` of the simulated clock, so tests can walk
// through fills, empty loads and failures.
class HouseAdService : public AdService {
  public:
    // Loads and closes run on the engine's clock and timed steps; the texts
    // are in the game's `language`.
    HouseAdService(engine::Engine* engine, const Localizer& language, AdsMode mode,
                   double loadSeconds);
    ~HouseAdService() override;

    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void()> done) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, BannerSize size,
                                             AdPosition position) override;
    void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                          InterstitialLoaded done) override;
    void SetiOSAppPauseOnBackground(bool) override {}
    void OnGui() override;
    bool IsShowingFullScreenAd() const override { return showing_ != nullptr; }
    bool CloseFullScreenAd() override;

    AdsMode mode;
    double loadSeconds;
    // A shown interstitial closes by itself after this long.
    double closeAfterSeconds = 6.0;
    // The banner band: top and height in screen pixels, asked each frame
    // because the layout can change with the screen.
    std::function<void(float* top, float* height)> bannerBand;
    // A tap on the full-screen promotion of the daily deal opens its page.
    std::function<void()> openDailyDeal;

  private:
    friend class HouseBanner;
    friend class HouseInterstitial;
    engine::Scheduler* Steps() const;
    double Now() const;
    engine::Engine* engine_;
    const Localizer& language_;
    void DrawBanner(const HouseBanner& banner);
    void DrawInterstitial(HouseInterstitial& ad);

    std::vector<HouseBanner*> banners_;
    HouseInterstitial* showing_ = nullptr;
    int creatives_ = 0;  // which promotion the next advertisement carries
};

// One promotion of our own.
struct HouseCreative {
    std::string headline;
    std::string body;
};
// In `language`.
HouseCreative HouseCreativeAt(int index, const Localizer& language);

}  // namespace pellumo::services
