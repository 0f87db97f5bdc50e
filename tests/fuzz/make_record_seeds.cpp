// SPDX-License-Identifier: Apache-2.0
// Writes the move-record fuzzer's seeds: whole won games, encoded, each
// into its own file of the folder given.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/won_games.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " SEED_FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (unsigned g = 0; g < 8; ++g) {
        const auto game = pellumo::testing::WinDeal(pellumo::testing::ShuffledDeal(g), g, 90 + g);
        std::ofstream(folder / ("won-" + std::to_string(g)), std::ios::binary)
            << pellumo::rules::EncodeMoveRecord(game.record);
    }
    return 0;
}
