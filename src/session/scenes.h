// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "session/game_context.h"

namespace pellumo {

// Registers every scene of the game with the context's engine. The game
// scene makes the controllers and records each in the context as it goes,
// so the context must outlive the engine's objects.
void RegisterGameScenes(GameContext& context);

// Play Games on the desktop: the games service of the context's server (when
// there is one, and an HTTP client), behind the score centre's Play Games
// half, with its two screens. The game scene does this as it loads; a test
// that sets the HTTP client later does it then.
void ConnectPlayGames(GameContext& context);

}  // namespace pellumo
