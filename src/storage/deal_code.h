// SPDX-License-Identifier: Apache-2.0
#pragma once

// The deal as it travels to and from the score server: the deal text
// ("0\t1\t...143\t" for the sorted deal) as standard Base64 of its bytes.

#include <optional>
#include <string>
#include <string_view>

#include "storage/game_record.h"

namespace pellumo {

// `GetGameStringToEncoded()` for a dealt layout (cell index -> natural index).
std::string EncodeDeal(const TileRow& dealt);

// Base64 that does not decode, or a text that is not a deal: nullopt, and the
// caller starts no game.
std::optional<TileRow> DecodeDeal(std::string_view encoded);

// The challenge code a shared result carries: one byte a cell, in the
// address-safe Base64 alphabet ('-' and '_', no padding), 192 characters
// that a browser's address or a chat keeps whole. Nothing for a text that
// is not the code of a whole deal.
std::string ChallengeCode(const TileRow& dealt);
std::optional<TileRow> DealOfChallengeCode(std::string_view code);

}  // namespace pellumo
