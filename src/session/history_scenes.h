// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "session/game_context.h"

namespace pellumo {

// Registers "StatisticsScene", the player's figures and charts over the game.
void RegisterHistoryScenes(GameContext& context);

// The preference where the last won challenge deal's standing among its
// players is kept, as the server told it: "<players>\t<faster than>".
inline constexpr char kChallengeStandingKey[] = "lastChallengeStanding";

}  // namespace pellumo
