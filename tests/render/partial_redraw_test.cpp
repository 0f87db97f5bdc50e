// SPDX-License-Identifier: Apache-2.0
// Redrawing only what changed must give the very picture a whole redraw gives:
// while tiles pulse and go, while the clock ticks in the toolbar, through the
// end-of-game display, and while a list scrolls over the layers kept below
// it, at a phone's two common sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "common/atomic_file.h"
#include "session/mydeze.h"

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

struct Screen {
    int width, height;
    float dpi;
};

class PartialRedraw : public ::testing::TestWithParam<Screen> {
  protected:
    void SetUp() override {
        const Screen s = GetParam();
        dir = fs::temp_directory_path() /
              ("pellumo-render-test-" + std::to_string(::getpid()) + "-" + std::to_string(s.width));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string error;
        platform = pellumo::platform::HeadlessPlatform::Create(s.width, s.height, &error);
        ASSERT_TRUE(platform) << error;
        platform->wallTime = 1767225600.0;
        pellumo::GameOptions options;
        options.assetsDir = PELLUMO_ASSETS;
        options.dataDir = dir / "data";
        options.seed = 7;
        options.width = s.width, options.height = s.height, options.dpi = s.dpi;
        auto* p = platform.get();
        driver = std::make_unique<pellumo::Driver>(*platform, [p, options](std::string* why) {
            return pellumo::GameHost::Create(options, p->renderer(), p->audio(), p->system(), why);
        });
        ASSERT_TRUE(driver->Start(&error)) << error;
    }
    void TearDown() override {
        driver.reset();
        platform.reset();
        fs::remove_all(dir);
    }
    // Runs `step`, draws what changed, then the whole picture, and compares.
    // Returns the share of the screen the partial redraw covered.
    double StepAndCompare(const std::string& step) {
        driver->Execute(step);
        driver->Execute("screenshot " + (dir / "partial.png").string());
        const auto& r = platform->renderer();
        const int screen = GetParam().width * GetParam().height;
        const int partialArea = r.lastDrawnArea;
        if (partialArea < screen) ++partialFrames;
        if (r.lastDrawnBoxes.size() >= 2) ++severalBoxFrames;
        if (r.lastReusedArea > 0) ++reusedFrames;
        platform->renderer().Invalidate();
        driver->Execute("screenshot " + (dir / "whole.png").string());
        EXPECT_EQ(r.lastDrawnArea, screen);
        const double share = static_cast<double>(partialArea) / screen;
        EXPECT_TRUE(Read(dir / "partial.png") == Read(dir / "whole.png"))
            << "differs after " << step;
        return share;
    }

    fs::path dir;
    std::unique_ptr<pellumo::platform::HeadlessPlatform> platform;
    std::unique_ptr<pellumo::Driver> driver;
    int partialFrames = 0, severalBoxFrames = 0, reusedFrames = 0;
};

TEST_P(PartialRedraw, MatchesAWholeRedrawInPlayAndThroughTheEndOfGame) {
    // A frame drawn whole first, then states that change only a few tiles
    // (the pulse of the current tile, a removal, the circle marker) and the
    // clock's digits in the toolbar.
    for (const char* line : {"wait 1", "button Start", "wait 6"}) driver->Execute(line);
    driver->Execute("screenshot " + (dir / "base.png").string());
    for (const char* step :
         {"wait 0.05", "wait 0.05", "next", "wait 0.05", "next", "wait 0.3", "wait 0.05"})
        StepAndCompare(step);
    // A second of play: the clock's digits and the pulsing tile, each
    // redrawn in a box of its own rather than in one spanning both.
    for (int i = 0; i < 2; ++i) EXPECT_LT(StepAndCompare("wait 1"), 0.1);
    EXPECT_GT(partialFrames, 0) << "nothing was ever drawn in part";
    EXPECT_GT(severalBoxFrames, 0) << "changes apart were never drawn in boxes apart";

    // Through the end of the game: the character, the fill, the red tint,
    // the flight, the certificate.
    for (int i = 0; i < 200 && driver->game()->Session()._GameStage == pellumo::_PlayingGame; ++i)
        driver->Execute("next");
    ASSERT_EQ(driver->game()->Session()._GameStage, pellumo::_FinishedGame);
    for (int i = 0; i < 26; ++i) StepAndCompare("wait 0.45");
}

TEST_P(PartialRedraw, MatchesAWholeRedrawWhileTheScoreListScrolls) {
    // The score scene's own table, dragged by a finger and turned by the
    // wheel: each frame redraws the list's box, mostly over the kept picture
    // of the board, the veil and the card below it. Over a fresh deal, and
    // over a game in play, whose current tile pulses under the card.
    for (const bool inPlay : {false, true}) {
        SCOPED_TRACE(inPlay ? "over a game in play" : "over a fresh deal");
        reusedFrames = 0;
        const auto opening = inPlay ? std::vector<std::string>{"back", "button Start", "wait 6",
                                                               "scene Score", "wait 0.5"}
                                    : std::vector<std::string>{"wait 1", "scene Score", "wait 0.5"};
        for (const std::string& line : opening) driver->Execute(line);
        ASSERT_EQ(driver->engine().ActiveScene(), "ScoreScene");
        driver->Execute("screenshot " + (dir / "base.png").string());
        const Screen s = GetParam();
        const float x = s.width * 0.5f;
        float y = s.height * 0.7f;
        auto at = [&x, &y](const char* what) {
            return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
        };
        StepAndCompare(at("press"));
        for (int i = 0; i < 8; ++i) {
            y -= s.height * 0.04f;
            StepAndCompare(at("move"));
        }
        StepAndCompare(at("release"));
        for (int i = 0; i < 6; ++i) {
            driver->engine().input.wheel = i < 3 ? -2.f : 1.f;
            StepAndCompare("wait 0.016");
        }
        EXPECT_GT(reusedFrames, 4) << "the layers below the list were seldom kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PartialRedraw,
                         ::testing::Values(Screen{540, 960, 160}, Screen{1080, 1920, 320}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
