#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "services/services_config.h"

namespace pellumo::services {

// The configuration the next game scene's services start with; the host
// sets it once it has read pellumo.conf and the command line.
void UseServicesConfig(ServicesConfig config);
const ServicesConfig& CurrentServicesConfig();

// Reads pellumo.conf from `dataDir` (a missing file is no error) and
// applies the overrides; problems go to the log, never stop the game.
ServicesConfig LoadServicesConfig(const std::filesystem::path& dataDir,
                                  const ServicesOverrides& overrides);

// Creates the game scene's `App` component and `AdController`.
void SpawnServices(engine::Engine& engine, std::function<std::string(int32_t)> timeScoreText);

}  // namespace pellumo::services
