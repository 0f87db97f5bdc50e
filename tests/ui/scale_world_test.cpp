// SPDX-License-Identifier: Apache-2.0
// The smallest window the game allows, and the one scale of its interface,
// on the real board and toolbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/window_size.h"
#include "support/game_world.h"
#include "ui/scene_frame.h"
#include "ui/style.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

using testing::GameWorld;

// The drawn width of a tile on the board as laid out for the screen now.
float TileWidthOnScreen(GameWorld& w) {
    return w.Board().TileScreenRect(w.Board().arrayQizi.front()->iPosition).w;
}

void LayOutFor(GameWorld& w, int width, int height, float dpi) {
    w.engine.camera.dpi = dpi;
    w.Board().SetDeviceScreenScaler();
    w.engine.ResizeScreen(width, height);
    w.Advance(0.1);
}

// At the smallest phone-shaped and 16 by 9 windows a tile is 44 px at 160
// dpi (more at a denser screen), and a window a little smaller has less:
// the layout worked out beforehand is the one the board then takes.
TEST(WindowMinimum, IsWhereATileIsStillAComfortableTarget) {
    for (const float dpi : {160.f, 320.f}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        GameWorld w;
        w.StartPlaying();
        auto tileWidth = [&](int width, int height) {
            const float panel = Toolbar::Landscape(width, height) ? Toolbar::kPanelHeight * 0.5f
                                                                  : Toolbar::kPanelHeight;
            return w.Board().TileWidthPixelsFor(width, height, dpi, panel);
        };
        const WindowSize least = MinimumWindow(dpi, {8192, 8192}, tileWidth);
        const float target = kSmallestTileDp * dpi / 160.f;
        struct Window {
            int width, height;
            bool below;
        };
        const int pw = least.width, lh = least.height;
        for (const Window win :
             {Window{pw, pw * 16 / 9, false}, Window{lh * 16 / 9, lh, false},
              Window{pw * 95 / 100, pw * 95 / 100 * 16 / 9, true},
              Window{lh * 95 / 100 * 16 / 9, lh * 95 / 100, true}, Window{240, 320, true}}) {
            SCOPED_TRACE(std::to_string(win.width) + "x" + std::to_string(win.height));
            LayOutFor(w, win.width, win.height, dpi);
            // A screen too small for the bars leaves no room at all (the
            // board's own layout then goes below zero).
            const float drawn = std::max(0.f, TileWidthOnScreen(w));
            EXPECT_NEAR(drawn, tileWidth(win.width, win.height), 0.5f);
            if (win.below)
                EXPECT_LT(drawn, target);
            else
                EXPECT_GE(drawn, target);
        }
    }
    // A display without room for it gets what it has room for.
    GameWorld w;
    auto any = [&](int width, int height) {
        return w.Board().TileWidthPixelsFor(width, height, 160, 115);
    };
    EXPECT_EQ(MinimumWindow(160, {400, 300}, any), (WindowSize{400, 300}));
}

// Dialogs, scenes and the toolbar's pictures share one scale: the density
// as far as the reference canvas fits the window. A large window at a
// desktop's density keeps dialogs the toolbar's size; a dense phone keeps
// the canvas that fits it.
TEST(InterfaceScale, IsTheDensityAsFarAsTheCanvasFits) {
    struct Case {
        float w, h, dpi, scale;
    };
    for (const Case c :
         {Case{540, 960, 160, ui::ReferenceCanvasScale(540, 960)}, Case{1080, 1920, 160, 1.f},
          Case{1366, 768, 160, 1.f}, Case{1080, 1920, 480, ui::ReferenceCanvasScale(1080, 1920)},
          Case{1080, 1920, 0, ui::ReferenceCanvasScale(1080, 1920)}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " dpi " +
                     std::to_string(c.dpi));
        EXPECT_FLOAT_EQ(ui::InterfaceScale(c.w, c.h, c.dpi), c.scale);
    }
    GameWorld w;
    LayOutFor(w, 1080, 1920, 160);
    EXPECT_FLOAT_EQ(ui::InterfaceScaleOf(w.engine.camera), 1.f);
}

}  // namespace
}  // namespace pellumo
