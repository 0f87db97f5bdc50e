#pragma once

#include "session/game_context.h"

namespace pellumo {

// Registers "OptionScene" and "StoreScene", the scenes the toolbar and the
// coin centre load over the game.
void RegisterMenuScenes(GameContext& context);

}  // namespace pellumo
