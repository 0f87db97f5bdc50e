#pragma once

#include "engine/engine.h"

namespace pellumo {

// Registers "OptionScene" and "StoreScene", the scenes the toolbar and the
// coin centre load over the game.
void RegisterMenuScenes(engine::Engine& engine);

}  // namespace pellumo
