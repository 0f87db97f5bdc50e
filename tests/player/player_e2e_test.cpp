// SPDX-License-Identifier: Apache-2.0
// What a player trips over, through the driver of the real program: a
// second Start, a refused Undo, a press that slides onto the toolbar, a
// quick click, a demo over a won game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/script_run.h"

namespace {

using Json = nlohmann::json;

std::vector<Json> RunScript(const std::string& script) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script);
}

const std::string kStarted = "wait 1\nbutton Start\nwait 1\n";

int LiveTiles(const Json& state) {
    int n = 0;
    for (const auto& t : state["tiles"]) n += t["live"].get<bool>() ? 1 : 0;
    return n;
}

// The board after Start (the seed is fixed, so every run deals the same),
// with where each cell and two buttons are on the screen.
struct Board {
    Json state;
    std::vector<Json> cells;  // index 0 is cell 1
    Json undo, start;

    static Board Read() {
        std::string script = kStarted + "state\nwhere button Undo\nwhere button Start\n";
        for (int c = 1; c <= 144; ++c) script += "where cell " + std::to_string(c) + "\n";
        const auto a = RunScript(script);
        Board b;
        if (a.size() != 3 + 3 + 144) return b;
        b.state = a[3];
        b.undo = a[4];
        b.start = a[5];
        b.cells.assign(a.begin() + 6, a.end());
        return b;
    }
    // The natural index on a cell, or -1.
    int TileOn(int cell) const {
        for (const auto& t : state["tiles"])
            if (t["live"].get<bool>() && t["cell"] == cell) return t["index"];
        return -1;
    }
    std::string At(int cell) const {
        const Json& c = cells[static_cast<size_t>(cell - 1)];
        return std::to_string(c["x"].get<float>()) + " " + std::to_string(c["y"].get<float>());
    }
};

std::string At(const Json& where) {
    return std::to_string(where["x"].get<float>()) + " " + std::to_string(where["y"].get<float>());
}

TEST(PlayerScripts, ASecondStartIsRefusedAndTheDealStands) {
    const Board board = Board::Read();
    ASSERT_FALSE(board.cells.empty());
    // By the driver's button, and by two real clicks 0.6 s apart.
    for (const std::string& second :
         std::vector<std::string>{"button Start", "click " + At(board.start)}) {
        SCOPED_TRACE(second);
        const auto a = RunScript("wait 1\nclick " + At(board.start) + "\nwait 0.6\nstate\n" +
                                 second + "\nwait 1\nstate\n");
        ASSERT_EQ(a.size(), 7u);
        EXPECT_EQ(LiveTiles(a[3]), 106);
        EXPECT_EQ(LiveTiles(a[6]), 106);
        EXPECT_EQ(a[6]["stage"], 3);
        for (size_t k = 0; k < 144; ++k)
            EXPECT_EQ(a[6]["tiles"][k]["cell"], a[3]["tiles"][k]["cell"]) << k;
    }
    const auto b = RunScript("wait 1\nbutton Start\nwait 0.6\nbutton Start\n");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(b[3].contains("error"));
}

TEST(PlayerScripts, ARefusedUndoClicks) {
    const auto a = RunScript(kStarted + "sounds\nbutton Undo\nsounds\nmessages\n");
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[5]["sounds"], Json::array({"click2.wav"}));
    // The welcome, then the refusal.
    ASSERT_EQ(a[6]["messages"].size(), 2u);
    EXPECT_EQ(a[6]["messages"][1], "Limit reached: 2 per game.");
}

TEST(PlayerScripts, APressSlidingOntoTheToolbarEndsAsItGetsThere) {
    const Board board = Board::Read();
    ASSERT_FALSE(board.cells.empty());
    const int current = board.state["current"];
    // A tile whose run has room towards the Undo button: a drag there would
    // select it.
    const float bx = board.undo["x"], by = board.undo["y"];
    int pressed = 0;
    for (int cell = 1; cell <= 144 && !pressed; ++cell) {
        const int tile = board.TileOn(cell);
        if (tile < 0 || tile == current) continue;
        const float dx = bx - board.cells[cell - 1]["x"].get<float>();
        const float dy = by - board.cells[cell - 1]["y"].get<float>();
        int sx = 0, sy = 0;
        if (std::abs(dx) > std::abs(dy))
            sx = dx < 0 ? -1 : 1;
        else
            sy = dy < 0 ? -1 : 1;
        int x = (cell - 1) % 12 + sx, y = (cell - 1) / 12 + sy;
        while (x >= 0 && x < 12 && y >= 0 && y < 12 && board.TileOn(y * 12 + x + 1) >= 0) {
            x += sx;
            y += sy;
        }
        if (x >= 0 && x < 12 && y >= 0 && y < 12) pressed = cell;
    }
    ASSERT_NE(pressed, 0);
    const auto a =
        RunScript(kStarted + "sounds\npress " + board.At(pressed) + "\nmove " + At(board.undo) +
                  "\nsounds\nrelease " + At(board.undo) + "\nwait 0.1\nstate\nsounds\n");
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[6]["sounds"], Json::array({"bloop5.wav"}));
    const Json& state = a[9];
    EXPECT_EQ(state["steps"], 0);
    EXPECT_EQ(state["undoLeft"], 2);
    EXPECT_TRUE(state["tiles"][static_cast<size_t>(current)]["selected"].get<bool>());
    EXPECT_FALSE(
        state["tiles"][static_cast<size_t>(board.TileOn(pressed))]["selected"].get<bool>());
    // The release over the button did not press it.
    EXPECT_EQ(a[10]["sounds"], Json::array());
}

TEST(PlayerScripts, AQuickClickOnATileIsATap) {
    const Board board = Board::Read();
    ASSERT_FALSE(board.cells.empty());
    const int current = board.state["current"];
    int other = 0;
    for (int cell = 1; cell <= 144 && !other; ++cell) {
        const int tile = board.TileOn(cell);
        if (tile >= 0 && tile != current && tile / 4 == current / 4) other = cell;
    }
    ASSERT_NE(other, 0);
    const auto a = RunScript(kStarted + "click " + board.At(other) + "\nstate\n");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[4]["steps"], 1);
    EXPECT_FALSE(a[4]["tiles"][static_cast<size_t>(board.TileOn(other))]["live"].get<bool>());
}

TEST(PlayerScripts, ADemoOverAWonGameStartsOnACleanBoard) {
    std::string script = kStarted;
    for (int i = 0; i < 106; ++i) script += "next\n";
    script += "wait 11\nchoose 0\nwait 0.5\nstate\ndemo\nwait 1\nstate\nwait 2.1\nstate\n";
    const auto a = RunScript(script);
    ASSERT_EQ(a.size(), 3u + 106 + 9);
    const Json& won = a[3 + 106 + 3];
    EXPECT_EQ(won["endDisplay"]["certificate"], true);
    const Json& demo = a[3 + 106 + 6];
    EXPECT_EQ(demo["demo"], true);
    EXPECT_EQ(demo["endDisplay"]["certificate"], false);
    EXPECT_EQ(demo["endDisplay"]["characterTiles"], 0);
    EXPECT_EQ(demo["steps"], 0);
    EXPECT_EQ(LiveTiles(demo), 106);
    EXPECT_EQ(a.back()["steps"], 1);
}

}  // namespace

namespace layout {

struct Box {
    float x, y, w, h;
    static Box Of(const Json& j) { return {j["x"], j["y"], j["w"], j["h"]}; }
    bool Inside(float W, float H) const {
        return x >= -0.5f && y >= -0.5f && x + w <= W + 0.5f && y + h <= H + 0.5f;
    }
};

// The game laid out for phones, a tall phone and a laptop's landscape window:
// the board between the banner and the toolbar, as large as the room
// allows and centred; every button and the longest menu on the screen.
TEST(PlayerScripts, EveryScreenSizeHoldsTheWholeGame) {
    const char* buttons[] = {"New",  "Start",  "End",  "Undo",  "Hint",  "Time",
                             "Info", "Option", "Demo", "Score", "Sound", "More"};
    for (const char* size : {"540x960", "1080x1920", "1280x720", "360x640"}) {
        SCOPED_TRACE(size);
        std::string script = kStarted + "state\n";
        for (const char* b : buttons) script += std::string("where button ") + b + "\n";
        script += "button More\nwait 0.5\ndialog\n";
        const auto a = pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script,
                                                       std::string("--size ") + size);
        ASSERT_EQ(a.size(), 3u + 1 + std::size(buttons) + 3);
        const Json& layout = a[3]["layout"];
        const float W = layout["screen"][0], H = layout["screen"][1];
        const float top = layout["bannerBottom"], bottom = layout["toolbarTop"];
        const Box board = Box::Of(layout["board"]);
        EXPECT_GE(board.y, top - 0.5f);
        EXPECT_LE(board.y + board.h, bottom + 0.5f);
        EXPECT_TRUE(board.Inside(W, H));
        EXPECT_NEAR(board.x + board.w / 2, W / 2, 1.f);
        // The margin of 2 world units each side, 40 units to half the height.
        const float margin = 2.f * H / 80.f;
        const float fill =
            std::max(board.w / (W - 2 * margin), board.h / (bottom - top - 2 * margin));
        EXPECT_NEAR(fill, 1.f, 0.01f);
        std::vector<Box> boxes;
        for (size_t k = 0; k < std::size(buttons); ++k) {
            const Json& where = a[4 + k];
            ASSERT_TRUE(where.contains("w")) << where.dump();
            const Box b{where["x"].get<float>() - where["w"].get<float>() / 2,
                        where["y"].get<float>() - where["h"].get<float>() / 2, where["w"],
                        where["h"]};
            EXPECT_TRUE(b.Inside(W, H)) << buttons[k];
            EXPECT_GE(b.y, bottom - 0.5f) << buttons[k];
            EXPECT_GE(b.h, 40.f) << buttons[k];
            for (const Box& o : boxes)
                EXPECT_TRUE(b.x >= o.x + o.w || o.x >= b.x + b.w || b.y >= o.y + o.h ||
                            o.y >= b.y + b.h)
                    << buttons[k];
            boxes.push_back(b);
        }
        // A landscape window has room for every button in one row.
        if (W > H) {
            for (const Box& b : boxes) EXPECT_EQ(b.y, boxes.front().y);
        }
        const Json& dialogs = a.back()["dialogs"];
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]["buttons"].size(), 8u);  // the More menu, with the daily deal
        EXPECT_TRUE(Box::Of(dialogs[0]["panel"]).Inside(W, H)) << dialogs[0]["panel"].dump();
    }
}

}  // namespace layout
