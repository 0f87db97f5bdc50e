// SPDX-License-Identifier: Apache-2.0
// pellumo: the game in a window, or headless under the command driver.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <tuple>

#include "app/driver.h"
#include "app/game_host.h"
#include "app/options.h"
#include "app/window_size.h"
#include "board/qipan.h"
#include "engine/log.h"
#include "platform/desktop/log_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/desktop_platform.h"
#include "ui/toolbar.h"

// fontconfig keeps its configuration for the life of the process; under
// LeakSanitizer that reads as a leak that is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Each of the two log files (the current one and the one before).
constexpr std::uintmax_t kLogFileBytes = 256 * 1024;

double RealWallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The first language the desktop prefers, as a locale name ("zh_CN",
// "en-US"); English when it names none.
std::string DesktopLanguage() {
    std::string language = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            language = locales[0].language;
            if (locales[0].country) language += std::string("_") + locales[0].country;
        }
        SDL_free(locales);
    }
    return language;
}

int RunHeadless(pellumo::GameOptions options) {
    std::string error;
    auto platform =
        pellumo::platform::HeadlessPlatform::Create(options.width, options.height, &error);
    if (!platform) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 1;
    }
    platform->wallTime = options.clock.value_or(RealWallSeconds());
    // A headless run is English unless told otherwise, so that its output
    // does not depend on the machine it runs on.
    platform->system().language = options.lang.empty() ? "en" : options.lang;
    auto* p = platform.get();
    pellumo::Driver driver(*platform, [p, options](std::string* why) {
        return pellumo::GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
    });
    if (!driver.Start(&error)) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 1;
    }
    if (options.script.empty()) return driver.Run(std::cin, std::cout);
    std::ifstream script(options.script);
    if (!script) {
        std::fprintf(stderr, "pellumo: cannot read the script %s\n", options.script.c_str());
        return 1;
    }
    return driver.Run(script, std::cout);
}

int RunWindow(pellumo::GameOptions options, std::chrono::steady_clock::time_point launched) {
    std::string error;
    // The size asked for, else the one the player left the window at, else
    // the largest window of the display's own orientation it has room for.
    const auto remembered = pellumo::ReadWindowSize(options.dataDir);
    bool openMaximized = false;
    pellumo::WindowSize room;
    auto platform = pellumo::platform::DesktopPlatform::Create(
        [&](int usableWidth, int usableHeight) {
            room = pellumo::FirstWindowFit(usableWidth, usableHeight);
            const auto requested =
                options.sizeGiven
                    ? std::optional<pellumo::WindowSize>({options.width, options.height})
                    : std::nullopt;
            const auto s =
                pellumo::ChooseWindowSize(usableWidth, usableHeight, requested, remembered);
            openMaximized = s.maximized;
            return std::pair<int, int>(s.width, s.height);
        },
        &error,
        pellumo::platform::ParseRendererChoice(options.renderer)
            .value_or(pellumo::platform::RendererChoice::Automatic));
    if (!platform) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 1;
    }
    if (openMaximized) platform->Maximize();
    // The 中 tile drawn for the desktop's icon theme, where the build and the
    // installation both put it beside the assets folder.
    if (!platform->SetIcon((options.assetsDir / ".." / "icons" / "hicolor" / "64x64" / "apps" /
                            "com.pellumo.game.png")
                               .lexically_normal()
                               .string(),
                           &error))
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
    // The window manager has the last word on the size.
    std::tie(options.width, options.height) = platform->WindowSize();
    if (!options.dpiGiven)
        options.dpi = pellumo::platform::DesktopPlatform::DisplayDpi().value_or(options.dpi);
    platform->system().language = options.lang.empty() ? DesktopLanguage() : options.lang;
    auto host = pellumo::GameHost::Create(options, platform->renderer(), platform->audio(),
                                          platform->system(), &error);
    if (!host) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 1;
    }
    // No smaller than a board of comfortable tiles, unless a smaller size
    // was asked for; the board is laid out by the first frame.
    if (options.sizeGiven)
        room = {std::min(room.width, options.width), std::min(room.height, options.height)};
    auto* game = host.get();
    auto* window = platform.get();
    const float dpi = options.dpi;
    platform->Run(host->engine, launched, [game, window, room, dpi] {
        const pellumo::Qipan* board = game->context.board;
        if (!board) return;
        const auto least = pellumo::MinimumWindow(dpi, room, [board, dpi](int w, int h) {
            const float panel = pellumo::Toolbar::Landscape(w, h)
                                    ? pellumo::Toolbar::kPanelHeight * 0.5f
                                    : pellumo::Toolbar::kPanelHeight;
            return board->TileWidthPixelsFor(w, h, dpi, panel);
        });
        window->SetMinimumSize(least.width, least.height);
    });
    const auto [width, height] = platform->RestoredSize();
    if (width > 0 && height > 0 &&
        !pellumo::WriteWindowSize(options.dataDir, {width, height, platform->IsMaximized()},
                                  &error))
        std::fprintf(stderr, "pellumo: cannot keep the window's size: %s\n", error.c_str());
    host.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto launched = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = pellumo::ParseOptions(args, &error);
    if (!options) {
        std::fprintf(stderr, "pellumo: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(pellumo::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs("pellumo " PELLUMO_VERSION "\n", stdout);
        return 0;
    }
    if (options->assetsDir.empty()) options->assetsDir = pellumo::FindAssetsDir(argv[0]);
    if (options->assetsDir.empty()) {
        std::fprintf(stderr,
                     "pellumo: cannot find the game's pictures and sounds (use --assets DIR)\n");
        return 1;
    }
    // The log lines go to a small file in the data folder; the console gets
    // warnings and errors, and the rest only when asked for.
    std::error_code ec;
    std::filesystem::create_directories(options->dataDir, ec);
    pellumo::platform::LogFile logFile(options->dataDir / "pellumo.log", kLogFileBytes);
    pellumo::engine::SetLogSink(pellumo::platform::FileAndConsoleSink(logFile, options->verbose));
    const int status = options->headless ? RunHeadless(*options) : RunWindow(*options, launched);
    pellumo::engine::SetLogSink(nullptr);
    return status;
}
