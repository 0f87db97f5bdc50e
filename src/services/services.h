// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "services/services_config.h"
#include "ui/localization.h"

namespace pellumo {
class Qipan;
class MainCameraController;
}  // namespace pellumo

namespace pellumo::services {

// Reads pellumo.conf from `dataDir` (a missing file is no error), takes the
// keys it lacks from `machineFile` (the machine-wide pellumo.conf; none when
// empty), and applies the overrides; problems go to `log`, never stop the game.
ServicesConfig LoadServicesConfig(const std::filesystem::path& dataDir,
                                  const ServicesOverrides& overrides, const engine::Logger& log,
                                  const std::filesystem::path& machineFile = {});

class AppServices;
class OnlineSeams;
class AdController;
struct SpawnedServices {
    AppServices* app = nullptr;
    AdController* ads = nullptr;
};

// Creates the game scene's `App` component and `AdController` on `config`,
// beside the board and the shell they serve, showing texts in `language`.
SpawnedServices SpawnServices(engine::Engine& engine, const ServicesConfig& config,
                              const Localizer& language, Qipan* board, MainCameraController* shell,
                              OnlineSeams& online,
                              std::function<std::string(int32_t)> timeScoreText);

}  // namespace pellumo::services
