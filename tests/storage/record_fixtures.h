// SPDX-License-Identifier: Apache-2.0
#pragma once

// Games as the controller would save them, built without the controller.

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "storage/game_record.h"

namespace pellumo::testing {

inline constexpr int kHoleSize = 38;
inline constexpr int kStepTableRows = 106;

// A shuffled deal with the opening hole cleared: `steps` removals made after it.
inline GameRecord MakeRecord(int steps, unsigned seed = 7) {
    std::mt19937 random(seed);
    GameRecord record;
    record.gameStage = 3;
    record.puzzleStartTime = 1734567890.12345;
    record.coinsTotal = 17;
    record.remainingNotice = 2;
    record.hintOne = 1;
    record.hints = 2;
    record.groupIndex = 0;
    for (int i = 0; i < kRecordTiles; ++i) record.dealt[i] = i;
    std::shuffle(record.dealt.begin(), record.dealt.end(), random);

    TileRow position{};
    for (int cell = 0; cell < kRecordTiles; ++cell) position[record.dealt[cell]] = cell + 1;
    // Any 38 cells do for the hole here; which ones matters to the board, not to the record.
    std::array<int, kRecordTiles> cells{};
    for (int i = 0; i < kRecordTiles; ++i) cells[i] = i;
    std::shuffle(cells.begin(), cells.end(), random);
    for (int i = 0; i < kHoleSize; ++i) position[record.dealt[cells[i]]] = -1;

    for (int step = 0; step < steps; ++step) {
        record.steps.push_back(position);
        int live = kHoleSize + step;  // the next tile to go, in the shuffled cell order
        position[record.dealt[cells[live]]] = -1;
    }
    record.tileStates = position;
    record.currentTile = -1;
    for (int j = 0; j < kRecordTiles; ++j)
        if (position[j] > 0) {
            record.currentTile = j;
            break;
        }
    return record;
}

// A fresh folder under the system's temporary folder, removed again afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::random_device device;
        std::error_code ec;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path(ec) /
                    ("pellumo-storage-" + std::to_string(device()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(path_, ec)) return;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace pellumo::testing
