#pragma once

#include "session/game_context.h"

namespace pellumo {

// Registers every scene of the game with the context's engine. The game
// scene makes the controllers and records each in the context as it goes,
// so the context must outlive the engine's objects.
void RegisterGameScenes(GameContext& context);

}  // namespace pellumo
