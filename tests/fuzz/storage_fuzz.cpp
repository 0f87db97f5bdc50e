// SPDX-License-Identifier: Apache-2.0
// Feeds one input to every reader of persisted data: the game record, the saved-game
// file, the deal text (plain and Base64), the high-score file, the history file, the
// daily book and
// the history's exports. Besides the
// sanitizers, whatever a reader accepts must survive a round trip, since the game
// writes back what it read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/deal_text.h"
#include "storage/daily_book.h"
#include "storage/deal_code.h"
#include "storage/game_history.h"
#include "storage/game_record.h"
#include "storage/high_scores.h"
#include "storage/history_export.h"
#include "storage/saved_game_file.h"
#include "storage/saved_moves.h"

namespace {

constexpr int kStepRows = 106;

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckRecord(std::string_view text) {
    std::string why;
    std::optional<pellumo::GameRecord> record = pellumo::ParseGameRecord(text, kStepRows, &why);
    Require(record.has_value() || !why.empty());
    if (!record) return;
    std::optional<pellumo::GameRecord> again =
        pellumo::ParseGameRecord(pellumo::FormatGameRecord(*record), kStepRows, nullptr);
    Require(again.has_value() && *again == *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    CheckRecord(input);

    std::string payload, why;
    if (pellumo::DecodeSavedGameFile(input, &payload, &why) == pellumo::SavedGameStatus::Ok) {
        Require(pellumo::EncodeSavedGameFile(payload) == input);
        CheckRecord(payload);
    } else {
        Require(!why.empty());
    }

    if (std::optional<pellumo::common::Deal> deal = pellumo::common::ParseDealText(input)) {
        Require(pellumo::common::ParseDealText(pellumo::common::FormatDealText(*deal)) == deal);
        Require(pellumo::DecodeDeal(pellumo::EncodeDeal(*deal)) == deal);
    }
    (void)pellumo::DecodeDeal(input);
    if (auto dealt = pellumo::DealOfChallengeCode(input))
        Require(pellumo::ChallengeCode(*dealt) == input);
    if (auto moves = pellumo::DecodeSavedMoves(input, &why))
        Require(pellumo::DecodeSavedMoves(pellumo::EncodeSavedMoves(*moves), nullptr) == moves);

    if (auto list = pellumo::DecodeHighScoreFile(input, &why))
        Require(pellumo::EncodeHighScoreFile(*list) == input);

    if (auto games = pellumo::DecodeGameHistoryFile(input, &why)) {
        Require(pellumo::EncodeGameHistoryFile(*games) == input);
        // What the history exports reads back the same, but for the upload marks.
        for (auto& game : *games) game.uploaded = false;
        Require(pellumo::HistoryFromCsv(pellumo::HistoryToCsv(*games), nullptr) == *games);
        Require(pellumo::HistoryFromJson(pellumo::HistoryToJson(*games), nullptr) == *games);
    }
    // The daily book reads back what it wrote (the text may differ in its
    // spelling of numbers, never in what it says).
    if (auto runs = pellumo::DecodeDailyBook(input, &why))
        Require(pellumo::DecodeDailyBook(pellumo::EncodeDailyBook(*runs), nullptr) == runs);
    else
        Require(!why.empty());
    (void)pellumo::HistoryFromCsv(input, &why);
    (void)pellumo::HistoryFromJson(input, &why);
    return 0;
}
