// SPDX-License-Identifier: Apache-2.0
// How long saving and resuming a game takes, on this machine's temporary folder:
// save = build the record + atomic write with its flushes; load = read + verify the
// envelope + parse the record. Aims: save under 20 ms, load under 10 ms.
// Per step: the save the game makes after every removal and undo, through a
// whole game of 106 steps, flushes included. Aim: under 2 ms at the median.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "record_fixtures.h"
#include "storage/game_record.h"
#include "storage/saved_game_file.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double median = 0, max = 0;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    constexpr int kRuns = 50;
    pellumo::testing::TempFolder folder;
    pellumo::SavedGameFile file(folder.path());
    std::printf("storage benchmark: %d runs each, folder %s\n", kRuns,
                std::filesystem::temp_directory_path().c_str());
    bool ok = true;
    for (int steps : {0, 106}) {
        const pellumo::GameRecord game = pellumo::testing::MakeRecord(steps);
        std::vector<double> save, load;
        std::size_t bytes = 0;
        for (int run = 0; run < kRuns; ++run) {
            auto start = Clock::now();
            std::string record = pellumo::FormatGameRecord(game);
            std::string error;
            if (!file.Save(record, &error)) {
                std::fprintf(stderr, "save failed: %s\n", error.c_str());
                return 1;
            }
            save.push_back(Since(start));
            bytes = record.size();

            start = Clock::now();
            std::string read;
            bool loaded = file.Read(&read) == pellumo::SavedGameStatus::Ok &&
                          pellumo::ParseGameRecord(read, 106, nullptr).has_value();
            load.push_back(Since(start));
            ok = ok && loaded;
        }
        Figures s = Summarise(save), l = Summarise(load);
        std::printf(
            "S=%3d (%6zu bytes)  save median %7.3f ms  max %7.3f ms   "
            "load median %7.3f ms  max %7.3f ms\n",
            steps, bytes, s.median, s.max, l.median, l.max);
    }
    // As the game saves after each step: the record grows by one row each time.
    constexpr int kGames = 5;
    std::vector<pellumo::GameRecord> game;
    for (int steps = 1; steps <= 106; ++steps) game.push_back(pellumo::testing::MakeRecord(steps));
    std::vector<double> perStep;
    for (int run = 0; run < kGames; ++run)
        for (const pellumo::GameRecord& record : game) {
            const auto start = Clock::now();
            std::string error;
            if (!file.Save(pellumo::FormatGameRecord(record), &error)) {
                std::fprintf(stderr, "save failed: %s\n", error.c_str());
                return 1;
            }
            perStep.push_back(Since(start));
        }
    std::sort(perStep.begin(), perStep.end());
    std::printf(
        "per step (%d games of 106 steps)  save median %7.3f ms  p90 %7.3f ms  max %7.3f ms\n",
        kGames, perStep[perStep.size() / 2], perStep[perStep.size() * 9 / 10], perStep.back());
    if (!ok) std::fprintf(stderr, "a saved game did not load back\n");
    return ok ? 0 : 1;
}
