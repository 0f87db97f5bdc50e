// SPDX-License-Identifier: Apache-2.0
#include "app/driver.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/mydeze.h"

namespace pellumo {

// Adds the board's part of `state`: the tiles, the cell that has the key focus, and the layout in
// pixels. The writer asks the driver for the board and the game at each call instead of keeping
// pointers, so it still works after Restart has built a new host. Without a board `tiles` is an
// empty array and `layout` is absent; without a game `focus` is absent.
void RegisterBoardCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        auto tiles = nlohmann::json::array();
        if (Qipan* q = driver.board()) {
            for (const auto& t : q->arrayQizi) {
                tiles.push_back({{"index", t->iArrayIndex},
                                 {"cell", t->iPosition},
                                 {"live", t->bActive},
                                 {"faceUp", t->IsFaceUp()},
                                 {"selected", t->bSelected},
                                 {"hinted", t->ShowsHintMark()},
                                 {"cue", t->cueMark ? t->cueMark->name : ""},
                                 {"scale", t->CurrentScale()}});
            }
        }
        j["tiles"] = std::move(tiles);
        if (MyDeze* g = driver.game())
            j["focus"] = {{"cell", g->keys().FocusCell()}, {"shown", g->keys().RingShown()}};
        // Where the board, the banner and the toolbar are on the screen, in
        // pixels, to check the layout of any screen size.
        if (Qipan* q = driver.board()) {
            const auto& cam = driver.engine().camera;
            const float u = cam.UnitsPerPixel();
            const float cw = q->qizi_cx * q->fScaleQizi / u, ch = q->qizi_cy * q->fScaleQizi / u;
            // Dividing world units by u gives pixels: at 0.5 units a pixel, a tile 40 units wide
            // at scale 1 is 80 pixels wide. Cell 1 is the corner with the smallest x and y, and
            // its position is a centre, so half a cell comes off to reach the board's edge.
            const engine::Vec2 first = cam.WorldToScreen(q->GetPositionFromiPos(1));
            j["layout"] = {{"screen", {cam.screenWidth, cam.screenHeight}},
                           {"bannerBottom", q->GetBannerHeight() / u},
                           {"toolbarTop", cam.screenHeight - q->GetToolBarHeight() / u},
                           {"board",
                            {{"x", first.x - cw / 2},
                             {"y", first.y - ch / 2},
                             {"w", cw * q->XNUM},
                             {"h", ch * q->YNUM}}}};
        }
    });
}

}  // namespace pellumo
