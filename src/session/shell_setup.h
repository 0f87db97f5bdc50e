// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "session/game_context.h"

namespace pellumo {

// What the shell is configured with when the game scene is set up: the
// account server and its secret for guest names, and what it needs of the
// score-centre client and the app services, which sit above it.
void ConfigureShell(GameContext& context);

}  // namespace pellumo
