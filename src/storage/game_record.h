// SPDX-License-Identifier: Apache-2.0
#pragma once

// The game record: the text form of a game in play, as kept in the saved-game
// file. Pure values in and out, so the controller (`GetGameString_Body_Normal`,
// `LoadGameFromString_Body_Normal`) only copies fields and owns the side effects.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo {

inline constexpr int kRecordTiles = 144;  // `TNUM`
inline constexpr int kRecordHeaderPieces = 25;

using TileRow = std::array<int, kRecordTiles>;

struct GameRecord {
    int gameStage = 3;  // piece 1, `_GameStage` (`_PlayingGame` whenever a game is saved)
    double puzzleStartTime = 0.0;  // piece 2, `_tPuzzleStartTime`
    int coinsTotal = 0;            // piece 7, `iCoinsTotal`
    int remainingNotice = 0;       // piece 8, `iRemaingNotice`
    int hintOne = 0;               // piece 9, `iGameHintOne`
    int hints = 0;                 // piece 10, `iGameHints`
    int currentTile = -1;          // piece 15, natural index of `qiziKenbo`, or -1
    int groupIndex = 0;            // piece 23, `iGroupIndex`
    std::vector<TileRow> steps;    // piece 24 is steps.size(); rows of `iStepQiziStatus`
    TileRow dealt{};               // by cell index: natural index dealt there (`iRandomToNatural`)
    TileRow tileStates{};          // by natural index: `iPosition` if live, else -|iPosition|

    bool operator==(const GameRecord&) const = default;
};

// Number of values a record of `steps` steps holds: 25 + (S + 2) * 144.
constexpr int GameRecordValueCount(int steps) {
    return kRecordHeaderPieces + (steps + 2) * kRecordTiles;
}

// Every value followed by one TAB. The start time is written with '.' whatever
// the locale, shortest form that reads back to the same double.
std::string FormatGameRecord(const GameRecord& record);

// Checks the whole text before returning anything; nullopt and *why on the first
// problem. `maxSteps` is the number of rows of the caller's step table.
// Decimal numbers are accepted with '.' or ',' as the separator, so a record
// written under another device language still reads.
std::optional<GameRecord> ParseGameRecord(std::string_view text, int maxSteps, std::string* why);

// Whether a record that parses can be a game in play that can be finished: no
// two live tiles on one cell, in the tile states and in every step row; a live
// current tile; and a step table in which every step takes exactly one live
// tile off and brings none back, ending at the tile states. False and *why
// otherwise.
bool IsPlayableGame(const GameRecord& record, std::string* why);

// Locale-independent decimal number text: shortest round trip, '.' separator.
std::string FormatRecordDecimal(double value);
// Reads what FormatRecordDecimal writes, and the same with ',' as the separator;
// also an exponent ("1.7E+09"). No locale, no spaces, no infinities, no NaN.
std::optional<double> ParseRecordDecimal(std::string_view text);

}  // namespace pellumo
