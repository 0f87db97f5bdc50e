#pragma once

#include "session/game_context.h"

namespace pellumo {

// Registers "StatisticsScene", the player's figures and charts over the game.
void RegisterHistoryScenes(GameContext& context);

}  // namespace pellumo
