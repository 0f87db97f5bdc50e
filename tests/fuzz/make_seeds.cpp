// SPDX-License-Identifier: Apache-2.0
// Writes the fuzzer's starting corpus: real files as the game writes them, so the
// fuzzer starts from inputs every reader accepts and mutates from there.

#include <cstdio>
#include <string>

#include "common/atomic_file.h"
#include "common/deal_text.h"
#include "record_fixtures.h"
#include "storage/daily_book.h"
#include "storage/deal_code.h"
#include "storage/game_history.h"
#include "storage/high_scores.h"
#include "storage/saved_game_file.h"

// Builds one example of each text and file format in memory with the game's own encoders, then
// writes them as separate files into the folder named on the command line. Records come from the
// shared test fixtures and are used both bare and wrapped as saved games. The exit code is 2 for
// wrong usage, 1 when a file can't be written and 0 when the whole set is there.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The error is not looked at here; if the folder can't be made, the first write below fails
    // and reports it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // Tile i sits at place i, which gives the deal text a plain ordered case beside the shuffled
    // one.
    pellumo::TileRow sorted{};
    for (int i = 0; i < pellumo::kRecordTiles; ++i) sorted[i] = i;
    const std::string record0 = pellumo::FormatGameRecord(pellumo::testing::MakeRecord(0));
    const std::string record106 = pellumo::FormatGameRecord(pellumo::testing::MakeRecord(106));
    const std::string record3 = pellumo::FormatGameRecord(pellumo::testing::MakeRecord(3, 9));
    std::string comma = record0;
    // Changes the first point alone and leaves the rest of the record as it was. The record must
    // contain a point: without one, replace would throw.
    comma.replace(comma.find('.'), 1, ",");

    // The first part becomes the file name, so names must be unique or a later seed would take an
    // earlier one's place. The entries mix ordinary values with edge cases: an empty list, empty
    // names, a score of -1 and names in UTF-8 beyond ASCII.
    const std::pair<const char*, std::string> seeds[] = {
        {"record-0", record0},
        {"record-3", record3},
        {"record-106", record106},
        {"record-comma", comma},
        {"saved-game-0", pellumo::EncodeSavedGameFile(record0)},
        {"saved-game-106", pellumo::EncodeSavedGameFile(record106)},
        {"high-scores-3",
         pellumo::EncodeHighScoreFile({{"User name", 61234, "2024/12/19 00:24:50"},
                                       {"\xe4\xb8\xad", 99999, "2024/12/20 10:00:00"},
                                       {"", -1, ""}})},
        {"high-scores-0", pellumo::EncodeHighScoreFile({})},
        {"history-2", pellumo::EncodeGameHistoryFile(
                          {{"a1", 1800000000, 90000, 10000, true, 1, 2,
                            pellumo::GameKind::Challenge, pellumo::Verified::Yes, true},
                           {"b2", 1800000100, 5000, 4250, false, 0, 0, pellumo::GameKind::Normal,
                            pellumo::Verified::Unknown, false}})},
        {"daily-book-2",
         pellumo::EncodeDailyBook({{10, 61000, 1, pellumo::DailyRunState::Ranked, "guest1",
                                    "10.17.ab", "AQID", 2, 5, 75, 3, 1799000000},
                                   {10, 70000, 0, pellumo::DailyRunState::Waiting, "\xe4\xb8\xad",
                                    "10.18.cd", "", 0, 0, 0, 0, 1799000100}})},
        {"deal-text-sorted", pellumo::common::FormatDealText(sorted)},
        {"deal-text-shuffled",
         pellumo::common::FormatDealText(pellumo::testing::MakeRecord(0).dealt)},
        {"deal-base64", pellumo::EncodeDeal(pellumo::testing::MakeRecord(0, 4).dealt)},
    };
    for (const auto& [name, bytes] : seeds) {
        std::string error;
        // Stops at the first failure; seeds written before it stay in the folder.
        if (!pellumo::common::WriteFileAtomic(folder / name, bytes, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // The count is taken from the array itself, so it stays right when a seed is added.
    std::printf("wrote %zu seeds to %s\n", std::size(seeds), folder.c_str());
    return 0;
}
