// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "accounts/account_client.h"
#include "session/game_context.h"

namespace pellumo {

// Registers "OptionScene" and "StoreScene", the scenes the toolbar and the
// coin centre load over the game.
void RegisterMenuScenes(GameContext& context);

// The account server as pellumo.conf describes it.
accounts::AccountConfig AccountConfigOf(const GameContext& context);

}  // namespace pellumo
