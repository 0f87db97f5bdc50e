// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "platform/render/interface_shape.h"

namespace pellumo::platform {

// One world item as this frame draws it: what a frame compares with the last.
struct Drawn {
    const engine::Node* node;
    engine::NodeKind kind;
    int sprite, layer;
    float x, y, scale, widthFactor;
    engine::Color tint;
    engine::Vec2 size;
    size_t contentHash;  // text and line points
    SDL_FRect bounds;    // on screen
    bool operator==(const Drawn&) const;
};

// A place in the order the interface is drawn: before run `run` of window
// `list`; {lists, 0} is after all of it.
struct Cut {
    int list = 0, run = 0;
    bool operator<(const Cut& o) const { return list < o.list || (list == o.list && run < o.run); }
    bool operator==(const Cut& o) const { return list == o.list && run == o.run; }
};

// The world's part of a box: a pixel around it, as sprites land on whole pixels.
SDL_FRect WorldArea(const SDL_Rect& box);
// Whether a world item reaches into `area`; texts have no bounds and always
// do (the clip keeps them in their box).
bool Reaches(const SDL_FRect& bounds, const SDL_FRect& area);

// Caches of pictures keep what a frame used lately: an entry unused for more
// than this many frames is dropped, so changing labels and pulsing tiles do
// not pile up.
inline constexpr int kStaleFrames = 120;
inline bool IsStale(int lastUsedFrame, int frame) {
    return frame - lastUsedFrame > kStaleFrames;
}
// Drops every stale entry of `cache` (values with `lastUsedFrame`), handing
// each to `release` first.
template <class Cache, class Release>
void DropStale(Cache& cache, int frame, Release release) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (IsStale(it->second.lastUsedFrame, frame)) {
            release(it->second);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// Works out, frame by frame, what a renderer that keeps its picture between
// frames needs to redraw: what changed in the world and the interface since
// the last frame, the few boxes that hold it (none cutting a run that samples
// a picture), and whether a box's lower layers come from the kept backdrop or
// are kept for the next frames. It draws nothing and calls nothing of SDL:
// the renderer draws what it plans.
class DamagePlanner {
  public:
    // The interface of this frame: its windows' count, each window's hash,
    // and its shape (asked only when the window changed or all is redrawn).
    struct Interface {
        int lists = 0;
        std::function<uint64_t(int list)> hash;
        std::function<InterfaceShape(int list, uint64_t hash)> shape;
    };
    struct Plan {
        bool whole = false;
        std::vector<SDL_Rect> boxes;
        std::vector<bool> reuse;  // per box: its layers below the backdrop's cut are the backdrop
        int keep = -1;            // the box kept as the new backdrop, below `keepCut`
        Cut keepCut;
    };
    // What the kept backdrop shows: the picture of `area` below `cut`, good
    // while what is drawn there below the cut has the fingerprint `print`.
    struct Backdrop {
        bool valid = false;
        SDL_Rect area{0, 0, 0, 0};
        Cut cut;
        uint64_t print = 0;
        int lastUsedFrame = 0;
    };

    // `keepsPicture`: the screen shows between frames what the last drew;
    // else every frame is drawn whole.
    // `now` is kept as what was drawn; it comes back holding the frame
    // before's, for the caller to fill again (no list is made anew a frame).
    const Plan& Frame(std::vector<Drawn>& now, const Interface& ui, int W, int H,
                      bool keepsPicture);
    const Plan& Frame(std::vector<Drawn>&& now, const Interface& ui, int W, int H,
                      bool keepsPicture) {
        return Frame(now, ui, W, H, keepsPicture);
    }

    // The next frame is drawn whole.
    void Invalidate() {
        previous_.clear();
        interface_.clear();
        invalid_ = true;
    }
    // The backdrop no longer shows what it showed (a new sheet, font or atlas).
    void ForgetBackdrop() { backdrop_.valid = false; }
    // The renderer kept `box` below `cut` (or failed to: `kept` false).
    void BackdropKept(bool kept, const SDL_Rect& box, Cut cut, int frame);
    void BackdropUsed(int frame) { backdrop_.lastUsedFrame = frame; }
    // Nothing used the backdrop for long: the renderer drops its picture.
    bool BackdropStale(int frame) const { return IsStale(backdrop_.lastUsedFrame, frame); }
    void DropBackdrop() { backdrop_ = {}; }

    const std::vector<Drawn>& drawn() const { return previous_; }
    const std::vector<InterfaceShape>& interface() const { return interface_; }
    const Backdrop& backdrop() const { return backdrop_; }

    // A fingerprint of everything drawn inside `area` below `cut`: the world
    // and the interface runs before the cut that reach into it.
    uint64_t Below(const SDL_Rect& area, Cut cut) const;

  private:
    // Whether an opaque part of the interface drawn before `before` hides all
    // of `r` (a world item's bounds).
    bool Hidden(const SDL_FRect& r, Cut before) const;
    // Where the first thing that changed in `box` is drawn, when nothing in
    // the world below it changed; nothing when something did.
    std::optional<Cut> FirstChangeIn(const SDL_Rect& box) const;
    // Where to redraw for what changed: few boxes, none cutting an interface run.
    std::vector<SDL_Rect> Boxes(const std::vector<SDL_FRect>& dirty, int W, int H) const;
    // Whether the backdrop is still what is drawn below its cut, worked out
    // once a frame and only when asked.
    bool BackdropStillGood(std::optional<bool>& good);
    void ChooseBackdrop(int W, int H);

    std::vector<Drawn> previous_;
    // The frame before's items by node, and which of them are still drawn:
    // kept between frames so that comparing makes no allocation.
    std::vector<std::pair<const engine::Node*, const Drawn*>> before_;
    std::vector<bool> stillDrawn_;
    std::vector<InterfaceShape> interface_;  // each window's, as last drawn
    bool invalid_ = true;
    int drawnWidth_ = 0, drawnHeight_ = 0;  // the screen's size when last drawn
    // Where this frame's changes are: the world's, and each interface
    // window's areas and first changed triangle (none when it is the same).
    std::vector<SDL_FRect> worldDirty_;
    struct WindowChange {
        std::vector<SDL_FRect> areas;
        size_t first = SIZE_MAX;
    };
    std::vector<WindowChange> changes_;
    Backdrop backdrop_;
    SDL_Rect lastCandidate_{0, 0, 0, 0};  // the box the last frame would have kept
    Plan plan_;
};

}  // namespace pellumo::platform
