// SPDX-License-Identifier: Apache-2.0
// How long a frame takes while the end-of-game display runs: the game's own
// frame and the drawing of it into the software renderer's surface, at a
// phone's 540x960 and 1080x1920, from the last tile to the certificate.
// Prints figures; decides nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game_host.h"
#include "engine/log.h"
#include "platform/headless/headless_platform.h"
#include "session/mydeze.h"
#include "support/headless_game.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Figures {
    double median, p99, max;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        size_t k = static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
        return ms[std::min(k, ms.size() - 1)];
    };
    return {at(0.5), at(0.99), ms.back()};
}

void Print(const char* what, const std::vector<double>& ms) {
    const Figures f = Summarise(ms);
    std::printf("%-34s frames %5zu  median %6.3f ms  p99 %6.3f ms  max %6.3f ms\n", what, ms.size(),
                f.median, f.p99, f.max);
}

int RunAt(const char* program, int width, int height, float dpi, int games) {
    auto game = pellumo::bench::StartHeadlessGame("end_bench", program, width, height, dpi);
    if (!game) return 1;
    auto& platform = game->platform;
    pellumo::Driver& driver = *game->driver;

    std::vector<double> play, display, logic, drawing, withMessage, certificate;
    auto frame = [&](std::vector<double>* total, bool split) {
        const auto t = Clock::now();
        platform->Frame(driver.engine());
        const auto u = Clock::now();
        platform->renderer().DrawFrame(driver.engine());
        const auto v = Clock::now();
        total->push_back(std::chrono::duration<double, std::milli>(v - t).count());
        if (!split) return;
        logic.push_back(std::chrono::duration<double, std::milli>(u - t).count());
        drawing.push_back(std::chrono::duration<double, std::milli>(v - u).count());
    };
    std::printf("end-of-game display, headless software renderer %dx%d (dpi %.0f), %d games\n",
                width, height, dpi, games);
    for (int game = 0; game < games; ++game) {
        driver.Execute("wait 0.5");
        driver.Execute("button Start");
        driver.Execute("wait 1");
        // For comparison: the board in play, 106 tiles and the current one circled.
        for (int f = 0; f < 60; ++f) frame(&play, false);
        for (int i = 0; i < 200 && driver.game()->Session()._GameStage == pellumo::_PlayingGame;
             ++i)
            driver.Execute("next");
        pellumo::MyDeze* g = driver.game();
        if (g->Session()._GameStage != pellumo::_FinishedGame || !g->Session().bDisplayingZhongzi) {
            std::fprintf(stderr, "end_bench: game %d did not finish\n", game + 1);
            return 1;
        }
        // From the last tile to the certificate: the character, the fill,
        // the red tint and the flight.
        std::vector<double> ms;
        while (g->Session().bDisplayingZhongzi) frame(&ms, true);
        const std::string what = "game " + std::to_string(game + 1) + " display" +
                                 (game == 0 ? " (fill tiles made)" : " (fill tiles reused)");
        Print(what.c_str(), ms);
        std::printf(
            "  lasted %.3f s of the game's clock\n",
            static_cast<double>(ms.size()) * pellumo::platform::HeadlessPlatform::kFrameStep);
        display.insert(display.end(), ms.begin(), ms.end());
        // The game-over screen: the certificate under the score message, then alone.
        for (int f = 0; f < 60; ++f) frame(&withMessage, false);
        driver.Execute("choose 0");
        for (int f = 0; f < 60; ++f) frame(&certificate, false);
        driver.Execute("button New");
    }
    Print("board in play (for comparison)", play);
    Print("all displays", display);
    Print("  of which the game's frame", logic);
    Print("  of which the drawing", drawing);
    Print("certificate under the score message", withMessage);
    Print("certificate alone", certificate);
    return 0;
}

}  // namespace

int main(int, char** argv) {
    pellumo::engine::SetLogSink([](pellumo::engine::LogLevel, std::string_view) {});
    if (RunAt(argv[0], 540, 960, 160, 4) != 0) return 1;
    return RunAt(argv[0], 1080, 1920, 320, 2);
}
