// SPDX-License-Identifier: Apache-2.0
#include "platform/render/damage_plan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace pellumo::platform {
namespace {

template <typename T>
uint64_t Mix(uint64_t h, const T& v) {
    return HashBytes(h, &v, sizeof v);
}

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

long AreaOf(const SDL_Rect& r) {
    return static_cast<long>(r.w) * r.h;
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The smallest box holding both; an empty one adds nothing.
SDL_Rect UnionOf(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return Empty(b) ? SDL_Rect{0, 0, 0, 0} : b;
    if (Empty(b)) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

long OverlapArea(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a) || Empty(b)) return 0;
    const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long>(w) * h : 0;
}

bool Inside(const SDL_Rect& b, const SDL_Rect& a) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

SDL_FRect Floats(const SDL_Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
            static_cast<float>(r.h)};
}

SDL_Rect OnScreen(const SDL_FRect& d, int W, int H, int pad) {
    const int x0 = std::max(0, static_cast<int>(std::floor(d.x)) - pad);
    const int y0 = std::max(0, static_cast<int>(std::floor(d.y)) - pad);
    const int x1 = std::min(W, static_cast<int>(std::ceil(d.x + d.w)) + pad);
    const int y1 = std::min(H, static_cast<int>(std::ceil(d.y + d.h)) + pad);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Joins boxes whose union costs little more than the two apart: each box is
// a pass over the world and the interface.
bool Join(std::vector<SDL_Rect>& boxes) {
    bool any = false;
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < boxes.size() && !joined; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const SDL_Rect u = UnionOf(boxes[i], boxes[j]);
                const long apart =
                    AreaOf(boxes[i]) + AreaOf(boxes[j]) - OverlapArea(boxes[i], boxes[j]);
                if (AreaOf(u) * 4 <= apart * 5 + 64 * 64) {
                    boxes[i] = u;
                    boxes.erase(boxes.begin() + static_cast<long>(j));
                    joined = any = true;
                    break;
                }
            }
    }
    return any;
}

}  // namespace

bool Drawn::operator==(const Drawn& o) const {
    return node == o.node && kind == o.kind && sprite == o.sprite && layer == o.layer && x == o.x &&
           y == o.y && scale == o.scale && widthFactor == o.widthFactor && tint == o.tint &&
           size.x == o.size.x && size.y == o.size.y && contentHash == o.contentHash;
}

SDL_FRect WorldArea(const SDL_Rect& box) {
    return {static_cast<float>(box.x) - 1, static_cast<float>(box.y) - 1,
            static_cast<float>(box.w) + 2, static_cast<float>(box.h) + 2};
}

bool Reaches(const SDL_FRect& bounds, const SDL_FRect& area) {
    return bounds.w <= 0 || bounds.h <= 0 || Overlap(bounds, area);
}

const DamagePlanner::Plan& DamagePlanner::Frame(std::vector<Drawn>& now, const Interface& ui, int W,
                                                int H, bool keepsPicture) {
    // Most frames of this game change a tile or two (a pulse, a flying
    // tile, the clock's digits): redraw only around each thing that
    // changed, the rest of the picture stays.
    const int lists = ui.lists;
    bool whole = !keepsPicture || invalid_ || lists != static_cast<int>(interface_.size()) ||
                 W != drawnWidth_ || H != drawnHeight_;
    invalid_ = false;
    drawnWidth_ = W, drawnHeight_ = H;
    std::vector<SDL_FRect> dirty;
    std::vector<InterfaceShape> shapes(lists);
    worldDirty_.clear();
    changes_.assign(lists, {});
    for (int n = 0; n < lists; ++n) {
        const uint64_t hash = ui.hash(n);
        if (!whole && interface_[n].hash == hash) {
            shapes[n] = std::move(interface_[n]);
            continue;
        }
        shapes[n] = ui.shape(n, hash);
        if (whole) continue;
        changes_[n].areas = ChangedAreas(interface_[n], shapes[n]);
        changes_[n].first = FirstDifference(interface_[n], shapes[n]);
        for (const SDL_FRect& r : changes_[n].areas) dirty.push_back(r);
    }
    interface_ = std::move(shapes);
    if (!whole) {
        // What changes below an opaque part of the interface does not show:
        // the board under a scene's card.
        auto changed = [this](const SDL_FRect& r) {
            if (!Hidden(r, Cut{static_cast<int>(interface_.size()), 0})) worldDirty_.push_back(r);
        };
        // Each node is drawn once a frame: the frame before's by node,
        // looked up by halving.
        before_.clear();
        for (const Drawn& d : previous_) before_.emplace_back(d.node, &d);
        std::sort(before_.begin(), before_.end());
        stillDrawn_.assign(before_.size(), false);
        for (const Drawn& d : now) {
            const auto it =
                std::lower_bound(before_.begin(), before_.end(), d.node,
                                 [](const std::pair<const engine::Node*, const Drawn*>& e,
                                    const engine::Node* node) { return e.first < node; });
            const size_t k = static_cast<size_t>(it - before_.begin());
            if (it == before_.end() || it->first != d.node || stillDrawn_[k]) {
                if (d.kind == engine::NodeKind::Text) whole = true;
                changed(d.bounds);  // appeared
                continue;
            }
            stillDrawn_[k] = true;
            const Drawn& old = *it->second;
            if (d == old) continue;
            if (d.kind == engine::NodeKind::Text || old.kind == engine::NodeKind::Text)
                whole = true;
            changed(old.bounds);
            changed(d.bounds);
        }
        for (size_t k = 0; k < before_.size(); ++k) {  // gone or hidden
            if (stillDrawn_[k]) continue;
            const Drawn& old = *before_[k].second;
            if (old.kind == engine::NodeKind::Text) whole = true;
            changed(old.bounds);
        }
        dirty.insert(dirty.end(), worldDirty_.begin(), worldDirty_.end());
    }
    previous_.swap(now);
    now.clear();
    plan_ = {};
    plan_.whole = whole;
    plan_.boxes = whole ? std::vector<SDL_Rect>{{0, 0, W, H}} : Boxes(dirty, W, H);
    plan_.reuse.assign(plan_.boxes.size(), false);
    if (!plan_.boxes.empty()) ChooseBackdrop(W, H);
    return plan_;
}

bool DamagePlanner::BackdropStillGood(std::optional<bool>& good) {
    if (!good) good = backdrop_.valid && backdrop_.print == Below(backdrop_.area, backdrop_.cut);
    backdrop_.valid = *good;
    return *good;
}

void DamagePlanner::ChooseBackdrop(int W, int H) {
    // The backdrop serves the boxes inside it while what lies below its cut
    // there is what it was when kept; that is only worked out when it could
    // serve. A whole redraw draws every layer.
    const bool whole = plan_.whole;
    const std::vector<SDL_Rect>& boxes = plan_.boxes;
    std::vector<bool>& reuse = plan_.reuse;
    std::optional<bool> good;
    bool anyReuse = false;
    for (size_t i = 0; i < boxes.size() && !whole && backdrop_.valid; ++i) {
        reuse[i] = Inside(boxes[i], backdrop_.area) && BackdropStillGood(good);
        anyReuse = anyReuse || reuse[i];
    }
    // At most one box a frame is kept, below the first thing that changed in
    // it: what changes now is what will likely change next. A box the
    // backdrop serves is kept when that lies deeper than the backdrop's cut;
    // else the largest box, unless a larger backdrop is still good. Small
    // boxes are cheap to draw whole, and boxes near the screen's size cost
    // their size in memory: neither is kept. A new box is kept only when the
    // frame before redrew the very same box: a list that scrolls does, the
    // passing changes of play seldom.
    const long screen = static_cast<long>(W) * H;
    SDL_Rect candidate{0, 0, 0, 0};
    for (size_t i = 0; i < boxes.size() && !whole; ++i) {
        const SDL_Rect& b = boxes[i];
        if (reuse[i] != anyReuse || AreaOf(b) * 16 < screen || AreaOf(b) * 10 > screen * 6)
            continue;
        if (plan_.keep >= 0 && AreaOf(b) <= AreaOf(boxes[plan_.keep])) continue;
        if (!anyReuse && AreaOf(b) < AreaOf(backdrop_.area) && BackdropStillGood(good)) continue;
        std::optional<Cut> cut = FirstChangeIn(b);
        if (!cut || (reuse[i] && !(backdrop_.cut < *cut))) continue;
        if (!reuse[i]) {
            candidate = b;
            if (!Same(b, lastCandidate_)) continue;
        }
        plan_.keep = static_cast<int>(i);
        plan_.keepCut = *cut;
    }
    if (!whole) lastCandidate_ = candidate;
}

void DamagePlanner::BackdropKept(bool kept, const SDL_Rect& box, Cut cut, int frame) {
    backdrop_.valid = false;
    if (!kept) return;
    backdrop_ = {true, box, cut, Below(box, cut), frame};
}

// Two cuts with the same fingerprint draw the same pixels in `area`: the
// world items that reach into it, and the interface runs before the cut that
// do, with where a command (its clip and picture) starts among them; a run
// never shares an edge with the one drawn before it, so stopping and going on
// at a run changes nothing the software renderer draws.
uint64_t DamagePlanner::Below(const SDL_Rect& area, Cut cut) const {
    uint64_t h = Mix(Mix(kHashStart, drawnWidth_), drawnHeight_);
    const SDL_FRect inWorld = WorldArea(area);
    for (const Drawn& d : previous_) {
        if (!Reaches(d.bounds, inWorld) || Hidden(d.bounds, cut)) continue;
        h = Mix(Mix(Mix(Mix(h, d.node), d.kind), d.sprite), d.layer);
        h = Mix(Mix(Mix(Mix(h, d.x), d.y), d.scale), d.widthFactor);
        h = Mix(Mix(Mix(Mix(h, d.tint.r), d.tint.g), d.tint.b), d.tint.a);
        h = Mix(Mix(Mix(h, d.size.x), d.size.y), d.contentHash);
    }
    const SDL_FRect inInterface = Floats(area);
    for (int n = 0; n <= cut.list && n < static_cast<int>(interface_.size()); ++n) {
        const InterfaceShape& shape = interface_[n];
        const int runs = static_cast<int>(shape.runs.size());
        if (n == cut.list && cut.run > runs) return ~h;  // that cut is gone
        const int r1 = n == cut.list ? cut.run : runs;
        h = Mix(h, n);
        int lastCmd = -1;
        for (int r = 0; r < r1; ++r) {
            const InterfaceShape::Run& run = shape.runs[r];
            if (!Overlap(run.bounds, inInterface)) continue;
            h = Mix(Mix(Mix(h, run.cmd != lastCmd), run.triCount), run.samples);
            lastCmd = run.cmd;
            h = HashBytes(h, shape.prints.data() + run.firstTri, run.triCount * sizeof(uint64_t));
        }
    }
    return h;
}

bool DamagePlanner::Hidden(const SDL_FRect& r, Cut before) const {
    if (r.w <= 0 || r.h <= 0) return false;
    for (int n = 0; n < static_cast<int>(interface_.size()) && n <= before.list; ++n)
        for (const InterfaceShape::Cover& cover : interface_[n].covers)
            // Past each side: the pixels a sprite lands on, and SDL's own
            // rounding of the fan's corners.
            if (Cut{n, cover.run} < before && cover.Holds(r, 3)) return true;
    return false;
}

std::optional<Cut> DamagePlanner::FirstChangeIn(const SDL_Rect& box) const {
    const SDL_FRect area = Floats(box);
    for (const SDL_FRect& d : worldDirty_)
        if (Overlap(d, WorldArea(box))) return std::nullopt;
    for (int n = 0; n < static_cast<int>(changes_.size()); ++n) {
        const WindowChange& change = changes_[n];
        if (change.first == SIZE_MAX) continue;
        if (std::none_of(change.areas.begin(), change.areas.end(),
                         [&](const SDL_FRect& a) { return Overlap(a, area); }))
            continue;
        const InterfaceShape& shape = interface_[n];
        const int run = change.first < shape.runOfTri.size() ? shape.runOfTri[change.first]
                                                             : static_cast<int>(shape.runs.size());
        return Cut{n, run};
    }
    return Cut{static_cast<int>(changes_.size()), 0};
}

std::vector<SDL_Rect> DamagePlanner::Boxes(const std::vector<SDL_FRect>& dirty, int W,
                                           int H) const {
    std::vector<SDL_Rect> boxes;
    for (const SDL_FRect& d : dirty) {
        if (d.w <= 0 || d.h <= 0) continue;
        const SDL_Rect r = OnScreen(d, W, H, 2);
        if (r.w > 0 && r.h > 0) boxes.push_back(r);
    }
    // A box takes in every interface run that samples a picture it reaches
    // into: a glyph is a scaled copy, and a scaled copy cut by a clip samples
    // differently from the whole.
    for (int round = 0;; ++round) {
        bool grown = false;
        for (SDL_Rect& box : boxes)
            for (bool again = true; again;) {
                again = false;
                const SDL_FRect area = Floats(box);
                for (const InterfaceShape& shape : interface_) {
                    if (!Overlap(shape.area, area)) continue;
                    for (const InterfaceShape::Run& run : shape.runs) {
                        if (!run.samples || !Overlap(run.bounds, area)) continue;
                        const SDL_Rect u = UnionOf(box, OnScreen(run.bounds, W, H, 1));
                        if (Same(u, box)) continue;
                        box = u;
                        again = grown = true;
                    }
                }
            }
        if (!Join(boxes) && !grown) break;
        if (round == 8) return {{0, 0, W, H}};
    }
    // Even boxes that cover most of the screen are kept apart from the rest:
    // the banner and the toolbar are the costliest parts to draw, and are
    // left alone unless a box reaches them.
    return boxes;
}

}  // namespace pellumo::platform
