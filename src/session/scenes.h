#pragma once

#include "engine/engine.h"

namespace pellumo {

// Registers every scene of the game with the engine.
void RegisterGameScenes(engine::Engine& engine);

}  // namespace pellumo
