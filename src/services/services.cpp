#include "services/services.h"

#include "board/qipan.h"
#include "engine/log.h"
#include "services/ad_controller.h"
#include "services/app_services.h"
#include "services/house_ads.h"

namespace pellumo::services {
ServicesConfig LoadServicesConfig(const std::filesystem::path& dataDir,
                                  const ServicesOverrides& overrides, const engine::Logger& log) {
    common::Config file;
    const auto result = file.LoadFile(dataDir / kConfigFileName);
    if (!result.ok() && result.status != common::ConfigStatus::kNotFound)
        log.Warning("configuration ignored: " + result.message);
    std::string problems;
    ServicesConfig config = ResolveServicesConfig(file, overrides, &problems);
    if (!problems.empty()) log.Warning(std::string(kConfigFileName) + ": " + problems);
    return config;
}

SpawnedServices SpawnServices(engine::Engine& e, const ServicesConfig& config,
                              const Localizer& language, Qipan* board, MainCameraController* shell,
                              OnlineSeams& online,
                              std::function<std::string(int32_t)> timeScoreText) {
    SpawnedServices out;
    out.app = e.Spawn<AppServices>(language, config, shell);
    out.app->online = &online;
    out.app->timeScoreText = std::move(timeScoreText);

    auto service = std::make_unique<HouseAdService>(&e, language, config.ads, config.adLoadSeconds);
    service->bannerBand = [&e, board](float* top, float* height) {
        if (!board) return;
        *top = e.camera.safeArea.y;
        *height = board->GetBannerHeight() / e.camera.UnitsPerPixel();
    };
    AdUnitTable units = DefaultAdUnitTable();
    // Configured ids take this product's row; what is left empty falls back.
    if (!config.adAppId.empty()) units.thisProduct.ids[0] = config.adAppId;
    if (!config.adBannerUnit.empty()) units.thisProduct.ids[1] = config.adBannerUnit;
    if (!config.adInterstitialUnit.empty()) units.thisProduct.ids[2] = config.adInterstitialUnit;
    out.ads = e.Spawn<AdController>(std::move(service), std::move(units), shell);
    out.ads->online = &online;
    return out;
}

}  // namespace pellumo::services
