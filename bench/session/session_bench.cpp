// SPDX-License-Identifier: Apache-2.0
// How long a whole game takes to simulate headless, and what one count of
// removable pairs costs. Prints figures; decides nothing.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "services/services.h"
#include "session/mydeze.h"
#include "session/scenes.h"
#include "support/game_world.h"
#include "ui/main_camera_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using pellumo::MyDeze;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    // The same world the tests play in: real controllers, settings in memory.
    // Advertisements would cover the board between games; the game is measured.
    pellumo::services::ServicesConfig config;
    config.ads = pellumo::services::AdsMode::None;
    pellumo::testing::GameWorld w({}, config);
    constexpr int kGames = 20;
    double total = 0, best = 1e9;
    int frames = 0;
    for (int game = 0; game < kGames; ++game) {
        const int before = w.engine.FrameCount();
        const auto t0 = Clock::now();
        w.Game().onClickNew();
        w.Advance(0.5);
        w.Game().onClickStart();
        w.Advance(0.6);
        int removals = 0;
        while (w.Game().Session()._GameStage == pellumo::_PlayingGame && removals < 200) {
            w.PlayOneStep();
            ++removals;
        }
        const double ms = Ms(Clock::now() - t0);
        if (removals != 106 || w.Game().Session().play.step != 106) {
            std::fprintf(stderr, "game %d ended after %d removals\n", game, removals);
            return 1;
        }
        total += ms;
        best = std::min(best, ms);
        frames = w.engine.FrameCount() - before;
        // Let the end-of-game display run out, then close the score message
        // so that the next game is not behind a dialog.
        w.Advance(11);
        auto* shell = &w.Shell();
        for (const auto* d : shell->OpenDialogs()) shell->PressDialogButton(d->id, 0);
        w.Advance(0.2);
        w.audio.TakePlayed();
        w.logLines.clear();
    }
    std::printf(
        "whole game, 106 removals through %d frames: %.2f ms mean, %.2f ms best (%d games)\n",
        frames, total / kGames, best, kGames);

    w.Game().onClickNew();
    w.Advance(0.5);
    w.Game().onClickStart();
    w.Advance(0.6);
    constexpr int kCounts = 20000;
    int sink = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kCounts; ++i) sink += w.Game().boardRules().GetCountOfSeekMatchableQizi();
    const double us = Ms(Clock::now() - t0) * 1000.0 / kCounts;
    std::printf("removable-pairs count on a fresh 106-tile board: %.2f us (%d pairs)\n", us,
                sink / kCounts);
    return 0;
}
