// SPDX-License-Identifier: Apache-2.0
// A paused game's screenshot shows no tile: everything above the toolbar,
// outside the pause card, is the cover's one colour, where before the pause
// the same rows held tiles.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/driver.h"

namespace fs = std::filesystem;

// Fontconfig's leak is suppressed by the partial-redraw test of this program.

namespace {

// The distinct colours in rows [top, bottom) of a PNG.
std::set<uint32_t> ColoursInRows(const fs::path& png, double top, double bottom) {
    std::set<uint32_t> out;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return out;
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    for (int y = static_cast<int>(top * s->h); y < static_cast<int>(bottom * s->h); ++y)
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = pixels + y * s->pitch + x * 4;
            out.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        }
    SDL_FreeSurface(s);
    return out;
}

TEST(PauseCover, TheScreenshotOfAPausedGameShowsNoTile) {
    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-pause-cover-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    auto platform = pellumo::platform::HeadlessPlatform::Create(540, 960, &error);
    ASSERT_TRUE(platform) << error;
    platform->wallTime = 1767225600.0;
    pellumo::GameOptions options;
    options.assetsDir = PELLUMO_ASSETS;
    options.dataDir = dir / "data";
    options.seed = 7;
    options.width = 540, options.height = 960, options.dpi = 160;
    auto* p = platform.get();
    auto driver = std::make_unique<pellumo::Driver>(*platform, [p, options](std::string* why) {
        return pellumo::GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
    });
    ASSERT_TRUE(driver->Start(&error)) << error;
    for (const char* line : {"wait 1", "button Start", "wait 6", "next", "wait 1"})
        driver->Execute(line);
    driver->Execute("screenshot " + (dir / "playing.png").string());
    EXPECT_EQ(driver->Execute("pause game")->dump(), R"({"ok":true})");
    driver->Execute("wait 1");
    driver->Execute("screenshot " + (dir / "paused.png").string());

    // Below the banner and above the card, then below the card and above
    // the toolbar: the board's rows.
    for (const auto& [top, bottom] : {std::pair{0.12, 0.3}, std::pair{0.56, 0.84}}) {
        EXPECT_GT(ColoursInRows(dir / "playing.png", top, bottom).size(), 20u)
            << "no tiles to hide in rows " << top << " to " << bottom;
        EXPECT_EQ(ColoursInRows(dir / "paused.png", top, bottom).size(), 1u)
            << "something shows through the cover in rows " << top << " to " << bottom;
    }
    driver.reset();
    platform.reset();
    fs::remove_all(dir);
}

}  // namespace
