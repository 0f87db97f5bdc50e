// SPDX-License-Identifier: Apache-2.0
// The daily deal in the game: its client made with the game scene, its page
// "DailyScene", its entries (the More menu, the house promotion), and the
// deal played on the board as a normal game whose won run goes to the client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session/game_context.h"

namespace pellumo {

inline constexpr char kDailyStreakHiddenKey[] = "bDailyStreakHidden";

// With the game scene, after the game controller and the services.
void ConnectDailyDeal(GameContext& context);
void RegisterDailyScene(GameContext& context);
void OpenDailyPage(GameContext& context);
// Asks for the deal (today's, or a missed one of the month) and deals it on
// the board; the player is told when it cannot be.
void PlayDailyDeal(GameContext& context, std::optional<int64_t> missed);
// Lays out the deal of a shared challenge's code on the board, for Start.
void PlayChallengeCode(GameContext& context, const std::string& code);

}  // namespace pellumo
