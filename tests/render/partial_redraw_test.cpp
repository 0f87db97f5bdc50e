// Redrawing only what changed must give the very picture a whole redraw gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/driver.h"
#include "common/atomic_file.h"

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

std::string Read(const fs::path& p) {
    std::string error;
    auto bytes = pellumo::common::ReadWholeFile(p, &error);
    return bytes.value_or("unreadable: " + error);
}

}  // namespace

TEST(PartialRedraw, MatchesAWholeRedrawWhileTilesPulseAndGo) {
    const fs::path dir = fs::temp_directory_path() / "pellumo-render-test";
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
    auto* p = platform.get();
    pellumo::Driver driver(*platform, [p, options](std::string* why) {
        return pellumo::GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
    });
    ASSERT_TRUE(driver.Start(&error)) << error;
    // A frame drawn whole first, then states that change only a few tiles:
    // the pulse of the current tile, a removal, the circle marker.
    for (const char* line : {"wait 1", "button Start", "wait 6"}) driver.Execute(line);
    driver.Execute("screenshot " + (dir / "base.png").string());
    int partialFrames = 0;
    for (const char* step :
         {"wait 0.05", "wait 0.05", "next", "wait 0.05", "next", "wait 0.3", "wait 0.05"}) {
        driver.Execute(step);
        driver.Execute("screenshot " + (dir / "partial.png").string());
        if (platform->renderer().lastDrawnArea < 540 * 960) ++partialFrames;
        platform->renderer().Invalidate();
        driver.Execute("screenshot " + (dir / "whole.png").string());
        EXPECT_EQ(platform->renderer().lastDrawnArea, 540 * 960);
        ASSERT_TRUE(Read(dir / "partial.png") == Read(dir / "whole.png"))
            << "differs after " << step;
    }
    EXPECT_GT(partialFrames, 0) << "nothing was ever drawn in part";
    fs::remove_all(dir);
}
