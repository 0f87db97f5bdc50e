// SPDX-License-Identifier: Apache-2.0
#pragma once

// The whole game on the headless platform, driven by the driver's commands,
// in a data folder of its own that goes with it: what the benchmarks that
// play real games start from.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app/driver.h"
#include "app/game_host.h"
#include "platform/headless/headless_platform.h"

namespace pellumo::bench {

struct HeadlessGame {
    std::unique_ptr<platform::HeadlessPlatform> platform;
    std::unique_ptr<Driver> driver;
    GameOptions options;

    ~HeadlessGame() {
        driver.reset();
        std::error_code ec;
        std::filesystem::remove_all(options.dataDir, ec);
    }
};

// Nothing, with one line on stderr naming `benchName`, when the game cannot start.
// `adjust` may change the options before the game starts.
inline std::unique_ptr<HeadlessGame> StartHeadlessGame(
    const char* benchName, const char* program, int width, int height, float dpi,
    const std::function<void(GameOptions&)>& adjust = {}) {
    auto game = std::make_unique<HeadlessGame>();
    std::string error;
    game->platform = platform::HeadlessPlatform::Create(width, height, &error);
    if (!game->platform) {
        std::fprintf(stderr, "%s: %s\n", benchName, error.c_str());
        return nullptr;
    }
    game->platform->wallTime = 1767225600.0;
    game->platform->system().language = "en";
    GameOptions& options = game->options;
    options.headless = true;
    options.seed = 1;
    options.width = width, options.height = height, options.dpi = dpi;
    options.assetsDir = FindAssetsDir(program);
    options.dataDir = std::filesystem::temp_directory_path() /
                      (std::string("pellumo-") + benchName + "-" + std::to_string(::getpid()));
    if (options.assetsDir.empty()) {
        std::fprintf(stderr, "%s: no assets next to the program; build pellumo_assets\n",
                     benchName);
        return nullptr;
    }
    if (adjust) adjust(options);
    auto* p = game->platform.get();
    game->driver = std::make_unique<Driver>(*p, [p, options](std::string* why) {
        return GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
    });
    if (!game->driver->Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", benchName, error.c_str());
        return nullptr;
    }
    return game;
}

}  // namespace pellumo::bench
