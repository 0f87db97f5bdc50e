// SPDX-License-Identifier: Apache-2.0
// The window's first size: the largest window of the display's orientation
// it has room for, the size the player left it at, or the one asked for.
#include "app/window_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/finishes_within.h"

namespace {

using pellumo::ChooseWindowSize;
using pellumo::WindowSize;

TEST(WindowSize, OpensAtTheLargestShapeOfTheDisplaysOrientationThatFits) {
    struct Case {
        int usableW, usableH;
        WindowSize expected;
    };
    for (const Case c : {Case{1366, 728, {1223, 688}},    // a laptop, less its panel
                         Case{1920, 1040, {1777, 1000}},  // a desktop monitor
                         Case{2400, 2000, {2400, 1350}},  // wide but tall: held to its width
                         Case{1080, 1880, {1035, 1840}},  // a display turned upright
                         Case{300, 1400, {300, 533}}}) {  // a narrow strip: held to its width
        SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
        const WindowSize s = ChooseWindowSize(c.usableW, c.usableH, std::nullopt, std::nullopt);
        EXPECT_EQ(s, c.expected);
        EXPECT_LE(s.width, c.usableW);
        EXPECT_LE(s.height, c.usableH);
    }
}

TEST(WindowSize, TheAskedForSizeWinsAndTheRememberedOneIsMadeToFit) {
    EXPECT_EQ(ChooseWindowSize(1366, 728, WindowSize{1280, 720}, WindowSize{500, 600}),
              (WindowSize{1280, 720}));
    EXPECT_EQ(ChooseWindowSize(1366, 728, std::nullopt, WindowSize{500, 600}),
              (WindowSize{500, 600}));
    // Left large on a larger display than today's.
    EXPECT_EQ(ChooseWindowSize(1366, 728, std::nullopt, WindowSize{2000, 1500}),
              (WindowSize{1366, 688}));
    // Left maximised: maximised again, restoring to its size made to fit.
    EXPECT_EQ(ChooseWindowSize(1366, 728, std::nullopt, WindowSize{2000, 600, true}),
              (WindowSize{1366, 600, true}));
    EXPECT_FALSE(
        ChooseWindowSize(1366, 728, WindowSize{800, 600}, WindowSize{500, 600, true}).maximized)
        << "the size asked for opens as asked";
}

TEST(WindowSize, IsKeptInTheDataFolderAndADamagedFileIsNoSize) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("pellumo-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(pellumo::ReadWindowSize(dir), std::nullopt);
    std::string error;
    ASSERT_TRUE(pellumo::WriteWindowSize(dir, {640, 900}, &error)) << error;
    EXPECT_EQ(pellumo::ReadWindowSize(dir), (WindowSize{640, 900}));
    ASSERT_TRUE(pellumo::WriteWindowSize(dir, {1200, 700, true}, &error)) << error;
    EXPECT_EQ(pellumo::ReadWindowSize(dir), (WindowSize{1200, 700, true}));
    for (const char* damaged :
         {"", "640", "640x", "x900", "640x900x1", "-640x900", "10x10", "99999x900", "640 x 900",
          "\xff\xfe", " maximized", "640x900 maximised", "640x900maximized", "x maximized"}) {
        SCOPED_TRACE(damaged);
        std::ofstream(dir / "window-size") << damaged << "\n";
        EXPECT_EQ(pellumo::ReadWindowSize(dir), std::nullopt);
    }
    fs::remove(dir / "window-size");
    ASSERT_EQ(::mkfifo((dir / "window-size").c_str(), 0644), 0);
    EXPECT_TRUE(pellumo::testing::FinishesWithin(5, [&] { pellumo::ReadWindowSize(dir); }))
        << "reading blocked";
    fs::remove_all(dir);
}

}  // namespace
