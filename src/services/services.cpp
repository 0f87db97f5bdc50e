#include "services/services.h"

#include "board/qipan.h"
#include "engine/log.h"
#include "services/ad_controller.h"
#include "services/app_services.h"
#include "services/house_ads.h"

namespace pellumo::services {
namespace {

ServicesConfig& Current() {
    static ServicesConfig config;
    return config;
}

}  // namespace

void UseServicesConfig(ServicesConfig config) {
    Current() = std::move(config);
}
const ServicesConfig& CurrentServicesConfig() {
    return Current();
}

ServicesConfig LoadServicesConfig(const std::filesystem::path& dataDir,
                                  const ServicesOverrides& overrides) {
    common::Config file;
    const auto result = file.LoadFile(dataDir / kConfigFileName);
    if (!result.ok() && result.status != common::ConfigStatus::kNotFound)
        engine::LogWarning("configuration ignored: " + result.message);
    std::string problems;
    ServicesConfig config = ResolveServicesConfig(file, overrides, &problems);
    if (!problems.empty()) engine::LogWarning(std::string(kConfigFileName) + ": " + problems);
    return config;
}

void SpawnServices(engine::Engine& e, std::function<std::string(int32_t)> timeScoreText) {
    const ServicesConfig& config = CurrentServicesConfig();
    auto* app = e.Spawn<AppServices>(config);
    app->timeScoreText = std::move(timeScoreText);

    auto service = std::make_unique<HouseAdService>(config.ads, config.adLoadSeconds);
    service->bannerBand = [](float* top, float* height) {
        auto* eng = engine::Engine::instance;
        if (!eng || !Qipan::instance) return;
        *top = eng->camera.safeArea.y;
        *height = Qipan::instance->GetBannerHeight() / eng->camera.UnitsPerPixel();
    };
    AdUnitTable units = DefaultAdUnitTable();
    // Configured ids take this product's row; what is left empty falls back.
    if (!config.adAppId.empty()) units.thisProduct.ids[0] = config.adAppId;
    if (!config.adBannerUnit.empty()) units.thisProduct.ids[1] = config.adBannerUnit;
    if (!config.adInterstitialUnit.empty()) units.thisProduct.ids[2] = config.adInterstitialUnit;
    e.Spawn<AdController>(std::move(service), std::move(units));
}

}  // namespace pellumo::services
