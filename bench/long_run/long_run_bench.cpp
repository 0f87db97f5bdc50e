// SPDX-License-Identifier: Apache-2.0
// Memory over a long run: games played back to back in one headless process,
// each from the deal to the game-over screen and its dialogs, and the heap in
// use printed along the way. A run that keeps something of every game grows;
// one that keeps nothing stays flat after the first few games.
//
// long_run_bench [GAMES]   (default 1000)
#include <imgui.h>
#include <imgui_internal.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/driver.h"
#include "engine/log.h"
#include "session/mydeze.h"
#include "support/headless_game.h"

namespace {

// Bytes the allocator has handed out and not had back, mapped blocks included.
double HeapMiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

bool Ok(pellumo::Driver& driver, const std::string& command) {
    const auto answer = driver.Execute(command);
    if (answer && answer->contains("error")) {
        std::fprintf(stderr, "long_run_bench: %s: %s\n", command.c_str(),
                     (*answer)["error"].dump().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 1000;
    pellumo::engine::SetLogSink([](pellumo::engine::LogLevel, std::string_view) {});
    auto headless = pellumo::bench::StartHeadlessGame("long_run_bench", argv[0], 540, 960, 160);
    if (!headless) return 1;
    pellumo::Driver& driver = *headless->driver;

    std::printf("long run: %d games in one headless process (540x960), heap in use\n", games);
    const auto start = std::chrono::steady_clock::now();
    double at20 = 0;
    for (int game = 1; game <= games; ++game) {
        if (!Ok(driver, "wait 0.5") || !Ok(driver, "button Start") || !Ok(driver, "wait 1"))
            return 1;
        for (int i = 0; i < 200 && driver.game()->Session()._GameStage == pellumo::_PlayingGame;
             ++i)
            if (!Ok(driver, "next")) return 1;
        // The character display, then the game-over screen with its score message.
        if (!Ok(driver, "wait 11") || !Ok(driver, "choose 0") || !Ok(driver, "wait 0.5") ||
            !Ok(driver, "button New"))
            return 1;
        if (game == 20) at20 = HeapMiB();
        if (game == 1 || game == 20 || game % 100 == 0 || game == games) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("game %5d  heap %8.3f MiB  interface windows %d  (%.0f s)\n", game,
                        HeapMiB(), ImGui::GetCurrentContext()->Windows.Size, seconds);
            std::fflush(stdout);
        }
    }
    if (games >= 20) std::printf("from game 20 to game %d: %+.3f MiB\n", games, HeapMiB() - at20);
    return 0;
}
