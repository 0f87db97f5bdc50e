#pragma once

#include "engine/engine.h"
#include "services/services_config.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

// What the shell is configured with when the game scene is set up: the
// account server and its secret for guest names, and what it needs of the
// score-centre client and the app services, which sit above it.
void ConfigureShell(engine::Engine& engine, MainCameraController& shell,
                    const services::ServicesConfig& config);

}  // namespace pellumo
