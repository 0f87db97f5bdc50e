// SPDX-License-Identifier: Apache-2.0
// The damage planner alone, on hand-made frames: what a frame redraws, where,
// and when the backdrop is kept and serves. No window, no renderer.
#include "platform/render/damage_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pellumo::platform {
namespace {

// Each test feeds a DamagePlanner a run of frames and checks the plan for the latest: its boxes,
// whether it is whole, and which box to keep or serve from the backdrop. A frame is a list of
// drawn items plus windows built from runs, and the planner judges it against what it remembers,
// so the order of calls within a test matters. Frames holds the planner and the windows and stands
// in for the interface that supplies hashes and shapes. The last test checks the dropping of stale
// cache entries, which needs no planner.
constexpr int kW = 200, kH = 200;

// No boxes give an empty string, so one comparison checks the number, order and size of the boxes.
std::string Text(const std::vector<SDL_Rect>& boxes) {
    std::string s;
    for (const SDL_Rect& b : boxes)
        s += "(" + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) +
             "x" + std::to_string(b.h) + ")";
    return s;
}

// Keeps the node's address, so the node must outlive the frames it is used in. Position is taken
// from the bounds, so both move together.
Drawn Item(const engine::Node& node, SDL_FRect bounds,
           engine::NodeKind kind = engine::NodeKind::Sprite) {
    return {&node, kind, 0, 0, bounds.x, bounds.y, 1.f, 1.f, {}, {}, 0, bounds};
}

// One window of runs of one triangle each.
struct RunSpec {
    SDL_FRect bounds;
    uint64_t print;
    bool samples = false;
};
InterfaceShape Window(const std::vector<RunSpec>& runs) {
    InterfaceShape s;
    s.hash = kHashStart;
    for (const RunSpec& r : runs) {
        const int i = static_cast<int>(s.prints.size());
        // Run i owns triangle i, whose indices start at 3 * i; `prints` and `runOfTri` get one
        // entry per triangle to match.
        s.runs.push_back({0, static_cast<unsigned>(3 * i), i, 1, r.bounds, r.samples});
        s.prints.push_back(r.print);
        s.runOfTri.push_back(i);
        s.area = Union(s.area, r.bounds);
        // Only the prints enter the hash, so a test that changes a run must give it a new print,
        // as new bounds alone leave the hash the same.
        s.hash = HashBytes(s.hash, &r.print, sizeof r.print);
    }
    return s;
}

// A planner fed frame by frame with the windows a test sets.
struct Frames {
    DamagePlanner planner;
    std::vector<InterfaceShape> windows;
    int asked = 0;  // shapes asked for

    // The plan comes back by reference: read it before the next call, or copy it.
    const DamagePlanner::Plan& Next(std::vector<Drawn> now, int w = kW, int h = kH,
                                    bool keeps = true) {
        DamagePlanner::Interface ui;
        ui.lists = static_cast<int>(windows.size());
        ui.hash = [this](int n) { return windows[n].hash; };
        // Counts the calls, so a test can tell whether the planner looked at a window again or was
        // content with its hash.
        ui.shape = [this](int n, uint64_t) {
            ++asked;
            return windows[n];
        };
        return planner.Frame(std::move(now), ui, w, h, keeps);
    }
};

TEST(DamagePlan, TheFirstFrameAndEveryFrameAfterAnInvalidateOrAResizeAreWhole) {
    engine::Node tile;
    Frames f;
    const std::string all = "(0,0 200x200)";
    EXPECT_TRUE(f.Next({Item(tile, {10, 10, 20, 20})}).whole);
    EXPECT_EQ(f.planner.Frame({}, {}, kW, kH, true).boxes.size(), 1u) << "the tile went";
    const auto& same = f.Next({});
    EXPECT_FALSE(same.whole);
    EXPECT_TRUE(same.boxes.empty());
    EXPECT_EQ(Text(f.Next({}, kW + 1, kH).boxes), "(0,0 201x200)");
    // Going back to the old size is a resize too.
    EXPECT_TRUE(f.Next({}, kW, kH).whole);
    EXPECT_TRUE(f.Next({}).boxes.empty());
    f.planner.Invalidate();
    EXPECT_EQ(Text(f.Next({}).boxes), all);
    // A renderer that does not keep its picture draws every frame whole.
    EXPECT_EQ(Text(f.Next({}, kW, kH, false).boxes), all);
    EXPECT_EQ(Text(f.Next({}, kW, kH, false).boxes), all);
    // A window more or less: whole.
    f.Next({});
    // The frame just before, with keeping on again, sets a fresh baseline, so the whole redraw
    // below comes from the window count going from 0 to 1.
    f.windows = {Window({{{0, 0, 10, 10}, 1}})};
    EXPECT_TRUE(f.Next({}).whole);
}

TEST(DamagePlan, AChangedItemRedrawsAroundItsOldAndItsNewPlace) {
    struct Case {
        const char* what;
        std::vector<SDL_FRect> before, after;  // one tile's bounds, or none
        std::string boxes;
    };
    // Bounds grow by two pixels a side, then outwards to whole pixels, then are cut to the screen.
    // The tile at 50.5 and 10 wide spans 48.5 to 62.5, so 48 to 63, which is 15. The small move
    // joins 8 to 32 with 12 to 36, which is 28 wide.
    const std::vector<Case> cases = {
        {"moves far: two boxes, two pixels around each",
         {{10, 10, 20, 20}},
         {{150, 150, 20, 20}},
         "(8,8 24x24)(148,148 24x24)"},
        {"moves a little: one box over both",
         {{10, 10, 20, 20}},
         {{14, 12, 20, 20}},
         "(8,8 28x26)"},
        {"appears", {}, {{50.5f, 60.5f, 10, 10}}, "(48,58 15x15)"},
        {"goes", {{50, 60, 10, 10}}, {}, "(48,58 14x14)"},
        {"past the edge: cut to the screen",
         {{190, -5, 20, 20}},
         {{191, -5, 20, 20}},
         "(188,0 12x17)"},
        {"stays", {{10, 10, 20, 20}}, {{10, 10, 20, 20}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node tile;
        Frames f;
        std::vector<Drawn> a, b;
        for (const SDL_FRect& r : c.before) a.push_back(Item(tile, r));
        for (const SDL_FRect& r : c.after) b.push_back(Item(tile, r));
        // The first frame is whole in any case and only sets what the second is compared with.
        f.Next(a);
        const auto& plan = f.Next(b);
        EXPECT_FALSE(plan.whole);
        EXPECT_EQ(Text(plan.boxes), c.boxes);
    }
}

TEST(DamagePlan, ATextThatChangesAppearsOrGoesRedrawsEverything) {
    engine::Node label(engine::NodeKind::Text), other(engine::NodeKind::Text);
    Frames f;
    // The text's bounds are empty, so they give no place to draw a box around.
    Drawn text = Item(label, {0, 0, 0, 0}, engine::NodeKind::Text);
    f.Next({text});
    EXPECT_TRUE(f.Next({text}).boxes.empty());
    // Node and place stay the same; only the content hash tells the two frames apart.
    text.contentHash = 7;
    EXPECT_TRUE(f.Next({text}).whole);
    EXPECT_TRUE(f.Next({text, Item(other, {0, 0, 0, 0}, engine::NodeKind::Text)}).whole);
    EXPECT_TRUE(f.Next({}).whole);
}

TEST(DamagePlan, WhatChangesUnderAnOpaqueCoverIsNotRedrawn) {
    engine::Node tile;
    Frames f;
    InterfaceShape card = Window({{{20, 20, 160, 160}, 1}});
    InterfaceShape::Cover cover;
    cover.run = 0;
    cover.corners = {{20, 20}, {180, 20}, {180, 180}, {20, 180}};
    cover.clip = {0, 0, kW, kH};
    // The tile's first two places lie wholly inside 20 to 180, so the cover hides both.
    cover.bounds = {20, 20, 160, 160};
    card.covers = {cover};
    f.windows = {card};
    f.Next({Item(tile, {50, 50, 20, 20})});
    EXPECT_TRUE(f.Next({Item(tile, {60, 60, 20, 20})}).boxes.empty()) << "under the card";
    // The tile now spans 170 to 190 and sticks out past the card's edge at 180. Its box is not
    // trimmed to the visible part: it runs from 168 to 192.
    EXPECT_EQ(Text(f.Next({Item(tile, {170, 60, 20, 20})}).boxes), "(168,58 24x24)")
        << "out from under it: only where it shows now";
    EXPECT_EQ(f.asked, 1) << "an unchanged window is not looked at again";
}

TEST(DamagePlan, ABoxTakesInEveryRunThatSamplesAPictureItReaches) {
    engine::Node tile;
    Frames f;
    // A glyph run beside the tile, and a plain fill that needs no growing.
    f.windows = {Window({{{25, 10, 30, 10}, 1, true}, {{0, 100, 200, 20}, 2}})};
    f.Next({Item(tile, {10, 10, 20, 20})});
    // The tile's two places give 8 to 32 across, which reaches the glyph run at 25 to 55, so the
    // box grows to 56, a pixel past the run.
    EXPECT_EQ(Text(f.Next({Item(tile, {10, 11, 20, 20})}).boxes), "(8,8 48x25)");
    // Where it was, with the glyph; where it is now, across the plain fill.
    EXPECT_EQ(Text(f.Next({Item(tile, {10, 100, 20, 20})}).boxes), "(8,9 48x24)(8,98 24x24)");
}

TEST(DamagePlan, ABoxRedrawnTwiceIsKeptAndThenServesUntilWhatIsBelowItChanges) {
    engine::Node tile;
    Frames f;
    // A background under everything, and a list whose picture changes every
    // frame; the tile lies under the list.
    auto frame = [&f](uint64_t listPrint) {
        // The background's print stays 1, so the list, run 1 of window 0, is the only run that
        // changes.
        f.windows = {Window({{{0, 0, kW, kH}, 1}, {{50, 50, 80, 80}, listPrint, false}})};
    };
    const SDL_Rect list{48, 48, 84, 84};
    const std::string listBox = "(48,48 84x84)";
    const Drawn under = Item(tile, {60, 60, 10, 10});
    frame(100);
    EXPECT_TRUE(f.Next({under}).whole);
    frame(101);
    const auto first = f.Next({under});
    EXPECT_EQ(Text(first.boxes), listBox);
    EXPECT_EQ(first.keep, -1) << "a new box is kept only once it comes again";
    frame(102);
    const auto second = f.Next({under});
    ASSERT_EQ(second.keep, 0);
    EXPECT_EQ(second.keepCut, (Cut{0, 1})) << "below the list: the background and the tile";
    EXPECT_FALSE(second.reuse[0]);
    // The test plays the renderer's part and reports the backdrop as kept; the next frame can then
    // serve from it.
    f.planner.BackdropKept(true, list, second.keepCut, 2);
    frame(103);
    const auto third = f.Next({under});
    EXPECT_EQ(third.reuse, std::vector<bool>{true});
    EXPECT_EQ(third.keep, -1) << "the backdrop already lies at the first change";
    // The tile moves under the list: the backdrop no longer shows what is there.
    frame(104);
    const auto moved = f.Next({Item(tile, {61, 60, 10, 10})});
    EXPECT_EQ(moved.reuse, std::vector<bool>{false});
    EXPECT_EQ(moved.keep, -1) << "the world changed in the box";
    EXPECT_FALSE(f.planner.backdrop().valid);
    // A failed keep leaves nothing to serve from.
    f.planner.BackdropKept(true, list, Cut{0, 1}, 5);
    // The successful keep comes first, so there is a backdrop for the failed one to wipe out.
    f.planner.BackdropKept(false, list, Cut{0, 1}, 6);
    frame(105);
    // The tile stays where the last frame had it, so a move cannot be why nothing is reused.
    EXPECT_EQ(f.Next({Item(tile, {61, 60, 10, 10})}).reuse, std::vector<bool>{false});
}

TEST(DamagePlan, SmallAndNearlyWholeScreenBoxesAreNeverKept) {
    // With their margins the boxes are 34x34 and, cut at the screen's edge, 192x192, about 3 and
    // 92 percent of the screen.
    for (const SDL_FRect r : {SDL_FRect{10, 10, 30, 30}, SDL_FRect{0, 0, 190, 190}}) {
        SCOPED_TRACE(r.w);
        Frames f;
        // Four prints give one whole frame and then the same box three times, more often than the
        // test above needs for a keep.
        for (uint64_t print = 1; print < 5; ++print) {
            f.windows = {Window({{r, print}})};
            EXPECT_EQ(f.Next({}).keep, -1);
        }
    }
}

TEST(DamagePlan, CachedPicturesUnusedForMoreThan120FramesAreDropped) {
    struct Entry {
        int lastUsedFrame;
    };
    // At frame 200 the entries are 200, 120 and 0 frames old, and only the first is past the
    // limit. One frame later the second is 121 old and goes too.
    std::map<int, Entry> cache{{1, {0}}, {2, {80}}, {3, {200}}};
    std::vector<int> released;
    DropStale(cache, 200, [&](Entry& e) { released.push_back(e.lastUsedFrame); });
    EXPECT_EQ(released, std::vector<int>{0});
    EXPECT_EQ(cache.size(), 2u);
    DropStale(cache, 201, [&](Entry& e) { released.push_back(e.lastUsedFrame); });
    EXPECT_EQ(released, (std::vector<int>{0, 80}));
    EXPECT_FALSE(IsStale(0, 120));
    EXPECT_TRUE(IsStale(0, 121));
}

}  // namespace
}  // namespace pellumo::platform
