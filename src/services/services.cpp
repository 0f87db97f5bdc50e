// SPDX-License-Identifier: Apache-2.0
#include "services/services.h"

#include "board/qipan.h"
#include "engine/log.h"
#include "services/ad_controller.h"
#include "services/app_services.h"
#include "services/house_ads.h"

namespace pellumo::services {
namespace {

// A line that does not read costs that line only: every other one is a
// value of its own, so using them is as safe as using a file without that
// line. Only a key given twice is left out whole. The first such line.
std::optional<int> LoadKeepingWhatReads(common::Config& file, const std::filesystem::path& path,
                                        const engine::Logger& log) {
    std::optional<int> firstProblem;
    for (const auto& problem : file.LoadFileKeepingWhatReads(path)) {
        if (problem.status == common::ConfigStatus::kNotFound) continue;
        log.Warning(problem.line ? "configuration line left out: " + problem.message
                                 : "configuration ignored: " + problem.message);
        if (!firstProblem) firstProblem = problem.line;
    }
    return firstProblem;
}

}  // namespace

ServicesConfig LoadServicesConfig(const std::filesystem::path& dataDir,
                                  const ServicesOverrides& overrides, const engine::Logger& log,
                                  const std::filesystem::path& machineFile) {
    common::Config file;
    const std::optional<int> firstProblem =
        LoadKeepingWhatReads(file, dataDir / kConfigFileName, log);
    // The machine's file (a server installed beside the game writes it) fills
    // in what the player's own file leaves out, key by key.
    if (!machineFile.empty()) {
        common::Config machine;
        LoadKeepingWhatReads(machine, machineFile, log);
        for (const auto& [key, value] : machine.Entries())
            if (!file.Has(key)) file.Set(key, value);
    }
    std::string problems;
    ServicesConfig config = ResolveServicesConfig(file, overrides, &problems);
    if (!problems.empty()) log.Warning(std::string(kConfigFileName) + ": " + problems);
    config.fileProblemLine = firstProblem;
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
