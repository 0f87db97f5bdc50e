// SPDX-License-Identifier: Apache-2.0
#include "platform/render/renderer.h"

#include <SDL_image.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "common/atomic_file.h"

namespace pellumo::platform {
namespace {

// The cover of run `run` whose first triangle is the `tri`-th of the window.
const InterfaceShape::Cover* CoverFrom(const InterfaceShape& shape, int run, int tri) {
    // A null result is the usual case: the triangle starts no cover and is drawn as an ordinary
    // one.
    for (const InterfaceShape::Cover& cover : shape.covers)
        if (cover.run == run && cover.firstTri == tri) return &cover;
    return nullptr;
}

// Adding a half rounds to the nearest step: 0.5 becomes 128, and values outside 0 to 1 stop at 0
// or 255.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

}  // namespace

// One visible node with its transform already combined with its parents'. The node is borrowed
// from the world tree, so an item must not be used after that tree changes; DrawFrame refills the
// list each time.
struct Renderer::Item {
    const engine::Node* node;
    engine::Vec3 pos;
    float scale;
    int layer;
    int order;  // in the tree, for the drawing order within a layer
};

namespace {

using Item = Renderer::Item;

// Layers add up down the tree, so raising a tile raises its face and base.
void Collect(const engine::Node& node, engine::Vec3 parentPos, float parentScale, int parentLayer,
             std::vector<Item>& out) {
    // A hidden node hides everything below it, since its children are not visited.
    if (!node.shown) return;
    // The offset grows with the parent's scale, not the node's own: a local x of 3 under a parent
    // scaled by 2 moves the node by 6.
    engine::Vec3 pos = parentPos + node.localPosition * parentScale;
    float scale = parentScale * node.scale;
    int layer = parentLayer + node.layer;
    // An empty node is not drawn but still hands its position, scale and layer on to its children.
    // The list's size at this moment serves as the order, so a parent comes before its children
    // within a layer.
    if (node.kind != engine::NodeKind::Empty)
        out.push_back({&node, pos, scale, layer, static_cast<int>(out.size())});
    for (const auto& child : node.Children()) Collect(*child, pos, scale, layer, out);
}

}  // namespace

// The SDL renderer is borrowed and has to outlive this object. Only one that reports itself as
// software is taken to keep its picture from frame to frame, which the planner is told in
// DrawFrame; if the query fails, it counts as not keeping it.
Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit()) TTF_Init();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    keepsPicture_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Has to run while the SDL renderer still exists, because destroying that frees its textures too,
// and before SDL_ttf shuts down, because the fonts are closed here.
Renderer::~Renderer() {
    for (auto& [key, t] : textCache_) SDL_DestroyTexture(t.texture);
    for (auto& [key, t] : scaled_) SDL_DestroyTexture(t.texture);
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (sheet_) SDL_DestroyTexture(sheet_);
    if (fontAtlas_) SDL_DestroyTexture(fontAtlas_);
    if (backdrop_) SDL_DestroyTexture(backdrop_);
}

// Everything that can fail comes before anything is replaced, so after a false return the sheet in
// use is still the old one. `error` may be null for the messages written here.
bool Renderer::LoadSheet(engine::Engine& engine, const std::string& picture,
                         const std::string& index, std::string* error) {
    auto text = common::ReadWholeFile(index, error);
    if (!text) return false;
    auto sheet = engine::SpriteSheet::Parse(*text, error);
    if (!sheet) return false;
    SDL_Texture* texture = IMG_LoadTexture(renderer_, picture.c_str());
    if (!texture) {
        if (error) *error = "cannot load " + picture + ": " + IMG_GetError();
        return false;
    }
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    // Checked against the real picture size, since ScaledSprite later copies these rectangles
    // straight out of the texture. The new texture is not yet owned by the object, so it is freed
    // here on failure.
    for (const auto& s : sheet->sprites) {
        if (s.x + s.w > w || s.y + s.h > h) {
            SDL_DestroyTexture(texture);
            if (error) *error = "sprite " + s.name + " lies outside " + picture;
            return false;
        }
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (sheet_) SDL_DestroyTexture(sheet_);
    sheet_ = texture;
    // Tiles are 1 unit wide: the first sprite's width sets the scale.
    sheet->pixelsPerUnit = static_cast<float>(sheet->sprites.front().w);
    sheet->texture = 0;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    // The copies are keyed by sprite number and size alone, so those made from the old sheet would
    // otherwise be found again under the new one.
    for (auto& [key, t] : scaled_) SDL_DestroyTexture(t.texture);
    scaled_.clear();
    engine.sheet = std::move(*sheet);
    // Taken after the move, from the engine's own sheet: the local one is gone when this returns.
    // The pointer holds as long as that engine does.
    sheetIndex_ = &engine.sheet.sprites;
    // The kept backdrop may show sprites from the old sheet.
    planner_.ForgetBackdrop();
    return true;
}

// The font is opened once at a small size just to see that it can be read. If it cannot, the font
// chosen before stays in place.
bool Renderer::SetTextFont(const engine::FontFile& font) {
    TTF_Font* probe = TTF_OpenFontIndex(font.path.c_str(), 16, font.index);
    if (!probe) return false;
    TTF_CloseFont(probe);
    textFont_ = font;
    planner_.ForgetBackdrop();
    return true;
}

// The cache owns the font it returns, so callers must not close it. Null means that no font is set
// or that it would not open; a failure is not remembered, so the next call tries again.
TTF_Font* Renderer::FontOfSize(int pixels) {
    pixels = std::clamp(pixels, 4, 400);
    auto it = fonts_.find(pixels);
    if (it != fonts_.end()) return it->second;
    if (textFont_.path.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFontIndex(textFont_.path.c_str(), pixels, textFont_.index);
    if (f) fonts_[pixels] = f;
    return f;
}

// Draws only the boxes the planner asks for and returns false, with nothing painted, when there
// are none. The order matters: the atlas comes first because a new one invalidates earlier
// pictures, then the world is described, the planner compares it with the last frame, and the
// boxes are painted.
bool Renderer::DrawFrame(engine::Engine& engine) {
    engine.MakeInterfaceCurrent();
    UploadFontAtlas();
    std::vector<Item>& items = items_;
    items.clear();
    Collect(engine.world, {}, 1.f, 0, items);
    // By layer, and within one in the tree's order: a stable sort, without
    // the buffer std::stable_sort takes each time.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    const ImDrawData* data = ImGui::GetDrawData();
    const int lists = data ? data->CmdListsCount : 0;
    const ImVec2 whitePixel = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    DamagePlanner::Interface ui;
    ui.lists = lists;
    // Given as functions, so that a list can be hashed without being cut into a shape. Both read
    // ImGui's draw data, which is valid until ImGui's next frame begins, so they must not be kept
    // beyond this one.
    ui.hash = [data](int n) { return InterfaceShape::HashOf(*data->CmdLists[n]); };
    ui.shape = [data, whitePixel, atlas](int n, uint64_t hash) {
        return InterfaceShape::Of(*data->CmdLists[n], hash, whitePixel, atlas);
    };
    // Writes one entry per item in the same order; DrawWorld pairs the two by index.
    Describe(engine, items, drawn_);
    const DamagePlanner::Plan& plan = planner_.Frame(drawn_, ui, engine.camera.screenWidth,
                                                     engine.camera.screenHeight, keepsPicture_);
    const std::vector<SDL_Rect>& boxes = plan.boxes;
    lastDrawnArea = lastReusedArea = 0;
    for (const SDL_Rect& b : boxes) lastDrawnArea += b.w * b.h;
    lastDrawnBoxes = boxes;
    if (boxes.empty()) return false;

    const int frame = engine.FrameCount();
    // Scaled copies are made before the clip is set: making one switches the
    // render target.
    for (const Drawn& d : planner_.drawn())
        if (d.kind == engine::NodeKind::Sprite && d.bounds.w > 0)
            ScaledSprite(d.sprite, static_cast<int>(std::lround(d.bounds.w)),
                         static_cast<int>(std::lround(d.bounds.h)), frame);
    // One past the last list, so drawing up to it takes every run of every list.
    const Cut end{lists, 0};
    // The kept box goes last: the boxes the old backdrop serves copy from it
    // first. Each box draws the whole picture in it, so the order changes no
    // pixel.
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Moves the kept box to the end and leaves the others in order: with four boxes and keep 1,
    // the order becomes 0, 2, 3, 1.
    if (plan.keep >= 0)
        std::rotate(order.begin() + plan.keep, order.begin() + plan.keep + 1, order.end());
    for (const size_t i : order) {
        const SDL_Rect& box = boxes[i];
        SDL_RenderSetClipRect(renderer_, &box);
        Cut from;
        // The backdrop already holds the world and the interface up to its cut, so the world is
        // skipped and the interface picks up from that cut. Its pixels start at the kept area's
        // corner: with that area at (100, 50), a box at (120, 60) is read from (20, 10).
        if (plan.reuse[i]) {
            const SDL_Rect& kept = planner_.backdrop().area;
            const SDL_Rect src{box.x - kept.x, box.y - kept.y, box.w, box.h};
            SDL_RenderCopy(renderer_, backdrop_, &src, &box);
            from = planner_.backdrop().cut;
            lastReusedArea += box.w * box.h;
            planner_.BackdropUsed(frame);
        } else {
            // The felt is opaque: no blending, which costs the software
            // renderer several times a plain fill.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0x1d, 0x5c, 0x45, 255);
            SDL_RenderFillRect(renderer_, &box);
            // Leaves `from` at its default cut, so that the interface is drawn over the world from
            // that point.
            DrawWorld(engine, items, box);
        }
        // The interface is drawn in two parts so that the pixels can be read in between, before
        // anything past the cut covers them.
        if (static_cast<int>(i) == plan.keep) {
            DrawInterface(data, box, from, plan.keepCut);
            KeepBackdrop(box, plan.keepCut, frame);
            // DrawInterface leaves the clip of the last command it drew, which may be smaller than
            // the box.
            SDL_RenderSetClipRect(renderer_, &box);
            from = plan.keepCut;
        }
        DrawInterface(data, box, from, end);
    }
    // Without this, whatever is drawn next would still be cut to the last box.
    SDL_RenderSetClipRect(renderer_, nullptr);
    DropStaleTextures(frame);
    return true;
}

void Renderer::DropStaleTextures(int frame) {
    // So that changing labels and pulsing tiles do not pile up; the backdrop
    // too, once nothing uses it.
    if (backdrop_ && planner_.BackdropStale(frame)) {
        SDL_DestroyTexture(backdrop_);
        backdrop_ = nullptr;
        // A size of zero makes the next KeepBackdrop create a new texture.
        backdropW_ = backdropH_ = 0;
        // The planner has to forget the backdrop together with its texture, or it could plan a
        // copy from one that no longer exists.
        planner_.DropBackdrop();
    }
    auto release = [](CachedText& t) { SDL_DestroyTexture(t.texture); };
    DropStale(scaled_, frame, release);
    DropStale(textCache_, frame, release);
}

// Returns the sprite drawn once at exactly this size, kept in a cache that owns it. Null is
// returned for a side outside 1 to 4096, a missing sheet, a sprite number out of range or a failed
// texture. A miss switches the render target for a moment, so DrawFrame makes the copies it needs
// before it sets a clip.
SDL_Texture* Renderer::ScaledSprite(int sprite, int w, int h, int frame) {
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || !sheet_ || !sheetIndex_ || sprite < 0 ||
        sprite >= static_cast<int>(sheetIndex_->size()))
        return nullptr;
    auto key = std::make_tuple(sprite, w, h);
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.lastUsedFrame = frame;
        return it->second.texture;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!texture) return nullptr;
    const auto& s = (*sheetIndex_)[sprite];
    SDL_Rect src{s.x, s.y, s.w, s.h};
    SDL_Texture* old = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, texture);
    // A new target's contents are undefined, so it starts out fully transparent.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Copies colour and alpha as they are. Blending onto the transparent target would multiply the
    // colours by alpha here and again when the copy is drawn, darkening soft edges.
    SDL_SetTextureBlendMode(sheet_, SDL_BLENDMODE_NONE);
    // The copy is made untinted; DrawNode applies each node's tint to it, so nodes of different
    // colours can share one.
    SDL_SetTextureColorMod(sheet_, 255, 255, 255);
    SDL_SetTextureAlphaMod(sheet_, 255);
    SDL_RenderCopy(renderer_, sheet_, &src, nullptr);
    SDL_SetTextureBlendMode(sheet_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, old);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    scaled_[key] = {texture, w, h, frame};
    return texture;
}

// Records what the planner compares between frames. Bounds are in screen pixels, and it reads the
// camera as it is now, so it has to run after the camera has settled for the frame.
void Renderer::Describe(engine::Engine& engine, const std::vector<Item>& items,
                        std::vector<Drawn>& out) const {
    const engine::Camera& cam = engine.camera;
    const float ppu = 1.f / cam.UnitsPerPixel();
    out.clear();
    out.reserve(items.size());
    for (const Item& it : items) {
        const engine::Node& n = *it.node;
        Drawn d{&n,       n.kind,        n.sprite, it.layer, it.pos.x, it.pos.y,
                it.scale, n.widthFactor, n.tint,   n.size,   0,        {0, 0, 0, 0}};
        engine::Vec2 c = cam.WorldToScreen(it.pos);
        engine::Vec2 size = n.size;
        // A sprite without a width of its own takes its size from the sheet, as DrawNode does.
        if (n.kind == engine::NodeKind::Sprite && size.x <= 0)
            size = engine.sheet.WorldSize(n.sprite);
        if (n.kind == engine::NodeKind::Sprite || n.kind == engine::NodeKind::Rect) {
            float w = size.x * it.scale * ppu * n.widthFactor, h = size.y * it.scale * ppu;
            d.bounds = {c.x - w / 2, c.y - h / 2, w, h};
        } else if (n.kind == engine::NodeKind::Text) {
            // The node's address stays the same when its words change, so the text goes in as a
            // hash. Its bounds are left at zero here.
            d.contentHash = std::hash<std::string>()(n.text);
        } else if (n.kind == engine::NodeKind::Polyline) {
            // Points edited in place leave the node's address unchanged; hashing them and the line
            // width makes such an edit visible.
            uint64_t h =
                HashBytes(kHashStart, n.points.data(), n.points.size() * sizeof(engine::Vec2));
            d.contentHash = static_cast<size_t>(HashBytes(h, &n.lineWidth, sizeof(float)));
            float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
            for (const auto& p : n.points) {
                minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
                miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
            }
            // Wider than needed for half the line's thickness, its minimum width and the
            // lengthened ends that DrawPolyline adds: a 4-pixel line reaches just over 2 pixels
            // from its points and is padded by 6. The top comes from the largest y, because world
            // y runs up and screen y down. Without points the bounds stay zero.
            float pad = n.lineWidth * it.scale * ppu + 2;
            if (!n.points.empty())
                d.bounds = {c.x + minx * it.scale * ppu - pad, c.y - maxy * it.scale * ppu - pad,
                            (maxx - minx) * it.scale * ppu + 2 * pad,
                            (maxy - miny) * it.scale * ppu + 2 * pad};
        }
        out.push_back(d);
    }
}

// Needs the items in the order Describe saw them, since each one's bounds are looked up by its
// index. They are painted in that order, so later items cover earlier ones.
void Renderer::DrawWorld(engine::Engine& engine, const std::vector<Item>& items,
                         const SDL_Rect& box) {
    const SDL_FRect area = WorldArea(box);
    for (size_t i = 0; i < items.size(); ++i) {
        if (!Reaches(planner_.drawn()[i].bounds, area)) continue;
        DrawNode(engine, *items[i].node, items[i].pos, items[i].scale);
    }
}

void Renderer::DrawNode(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                        float scale) {
    const engine::Camera& cam = engine.camera;
    const float ppu = 1.f / cam.UnitsPerPixel();
    engine::Vec2 c = cam.WorldToScreen(pos);
    const engine::Color& t = node.tint;
    switch (node.kind) {
        case engine::NodeKind::Sprite: {
            if (!sheet_ || node.sprite < 0 ||
                node.sprite >= static_cast<int>(engine.sheet.sprites.size()))
                return;
            engine::Vec2 size = node.size.x > 0 ? node.size : engine.sheet.WorldSize(node.sprite);
            // The same product and rounding as in Describe and DrawFrame, so that the copy made
            // ahead is the one found. A different result would make a new copy here, switching the
            // render target in the middle of a box.
            int w = static_cast<int>(std::lround(size.x * scale * ppu * node.widthFactor));
            int h = static_cast<int>(std::lround(size.y * scale * ppu));
            SDL_Texture* texture = ScaledSprite(node.sprite, w, h, engine.FrameCount());
            if (!texture) return;
            // Whole pixels and an unscaled copy: a part redrawn under a clip
            // comes out exactly as the whole.
            SDL_Rect dst{static_cast<int>(std::lround(c.x - w * 0.5f)),
                         static_cast<int>(std::lround(c.y - h * 0.5f)), w, h};
            // Set before each draw, as nodes with the same sprite and size share this texture and
            // the last one's tint is still on it.
            SDL_SetTextureColorMod(texture, ToByte(t.r), ToByte(t.g), ToByte(t.b));
            SDL_SetTextureAlphaMod(texture, ToByte(t.a));
            SDL_RenderCopy(renderer_, texture, nullptr, &dst);
            break;
        }
        case engine::NodeKind::Rect: {
            float w = node.size.x * scale * ppu, h = node.size.y * scale * ppu;
            SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
            // An opaque rectangle hides what is below it, so it can be written without blending.
            SDL_SetRenderDrawBlendMode(renderer_,
                                       t.a >= 1.f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, ToByte(t.r), ToByte(t.g), ToByte(t.b), ToByte(t.a));
            SDL_RenderFillRectF(renderer_, &dst);
            break;
        }
        case engine::NodeKind::Text:
            DrawText(engine, node, pos, scale);
            break;
        case engine::NodeKind::Polyline:
            DrawPolyline(engine, node, pos, scale);
            break;
        case engine::NodeKind::Empty:
            break;
    }
}

// Text is rendered in white once for each combination of words, pixel size and boldness, then
// coloured when drawn. A changed tint therefore needs no new texture, while a changed size does.
void Renderer::DrawText(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                        float scale) {
    if (node.text.empty()) return;
    const engine::Camera& cam = engine.camera;
    // World height turned into pixels: 0.5 units at scale 1 and 0.02 units per pixel give 25.
    // Under 4 pixels nothing is drawn.
    int pixels = static_cast<int>(std::lround(node.textHeight * scale / cam.UnitsPerPixel()));
    if (pixels < 4) return;
    auto key = std::make_tuple(node.text, pixels, node.textBold);
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        TTF_Font* font = FontOfSize(pixels);
        if (!font) return;
        // Bold and normal text share one font object per size, so the style has to be set before
        // each rendering.
        TTF_SetFontStyle(font, node.textBold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(font, node.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) return;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        // The size is read before the surface is freed. The frame number is a placeholder, set
        // below for new and cached entries alike.
        CachedText entry{texture, surface->w, surface->h, 0};
        SDL_FreeSurface(surface);
        if (!texture) return;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        it = textCache_.emplace(key, entry).first;
    }
    it->second.lastUsedFrame = engine.FrameCount();
    engine::Vec2 c = cam.WorldToScreen(pos);
    const engine::Color& t = node.tint;
    SDL_SetTextureColorMod(it->second.texture, ToByte(t.r), ToByte(t.g), ToByte(t.b));
    SDL_SetTextureAlphaMod(it->second.texture, ToByte(t.a));
    float w = static_cast<float>(it->second.w), h = static_cast<float>(it->second.h);
    if (node.textMaxWidth > 0) {
        const float room = node.textMaxWidth * scale / cam.UnitsPerPixel();
        // Text that is too wide shrinks in both directions to keep its shape: 200 by 20 in a room
        // of 100 becomes 100 by 10. The height is scaled first, as it needs the old width.
        if (w > room && room > 0) {
            h *= room / w;
            w = room;
        }
    }
    SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

// Each stretch between two points becomes its own four-cornered piece, and all of them go to SDL
// in one call.
void Renderer::DrawPolyline(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                            float scale) {
    if (node.points.size() < 2) return;
    const engine::Camera& cam = engine.camera;
    // Half the thickness in pixels, at least 0.75, so a thin or distant line stays 1.5 pixels
    // wide.
    const float half = std::max(0.75f, node.lineWidth * scale / cam.UnitsPerPixel() * 0.5f);
    const engine::Color& t = node.tint;
    SDL_Color color{ToByte(t.r), ToByte(t.g), ToByte(t.b), ToByte(t.a)};
    std::vector<SDL_Vertex> verts;
    for (size_t i = 0; i + 1 < node.points.size(); ++i) {
        engine::Vec2 a = cam.WorldToScreen(
            {pos.x + node.points[i].x * scale, pos.y + node.points[i].y * scale, pos.z});
        engine::Vec2 b = cam.WorldToScreen(
            {pos.x + node.points[i + 1].x * scale, pos.y + node.points[i + 1].y * scale, pos.z});
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        // Points that fall on the same spot give no direction, and dividing by the length would
        // fail.
        if (len < 1e-4f) continue;
        // Extend each piece a little so joints do not show gaps.
        float ux = dx / len, uy = dy / len;
        // The direction turned by a right angle and scaled to half the thickness: the step from
        // the middle line to either side.
        float nx = -uy * half, ny = ux * half;
        // A quarter of the thickness at each end: a 4-pixel line grows by 1 pixel both ways. The
        // direction was worked out before this, so it does not change.
        a.x -= ux * half * 0.5f, a.y -= uy * half * 0.5f;
        b.x += ux * half * 0.5f, b.y += uy * half * 0.5f;
        SDL_Vertex q[4] = {{{a.x + nx, a.y + ny}, color, {0, 0}},
                           {{b.x + nx, b.y + ny}, color, {0, 0}},
                           {{b.x - nx, b.y - ny}, color, {0, 0}},
                           {{a.x - nx, a.y - ny}, color, {0, 0}}};
        verts.insert(verts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    // Without a texture, SDL_RenderGeometry takes its blending from the draw mode, which an opaque
    // rectangle drawn earlier may have switched off.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (!verts.empty())
        SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()),
                           nullptr, 0);
}

// Returns at once while ImGui holds a texture id and the texture exists. Otherwise it replaces the
// texture, and DrawFrame calls it before planning so that the frame is compared with the new atlas
// in mind.
void Renderer::UploadFontAtlas() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->TexID && fontAtlas_) return;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (fontAtlas_) SDL_DestroyTexture(fontAtlas_);
    // A new atlas may come at the old one's address: nothing drawn with the
    // old one counts as the same.
    Invalidate();
    planner_.ForgetBackdrop();
    fontAtlas_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!fontAtlas_) return;
    SDL_UpdateTexture(fontAtlas_, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(fontAtlas_, SDL_BLENDMODE_BLEND);
    // ImGui puts this id into the commands it records from now on; DrawFrame also passes it to
    // InterfaceShape::Of to recognise plain fills.
    io.Fonts->SetTexID(static_cast<ImTextureID>(fontAtlas_));
}

// Draws the interface's runs from the cut `from` up to but not including the cut `to`, limited to
// `box`. Calling it twice with a shared cut in the middle therefore draws each run once. The
// shapes come from the planner and must belong to this same draw data, because their indices are
// used in its lists.
void Renderer::DrawInterface(const ImDrawData* data, const SDL_Rect& box, Cut from, Cut to) {
    if (!data) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const SDL_FRect area{static_cast<float>(box.x), static_cast<float>(box.y),
                         static_cast<float>(box.w), static_cast<float>(box.h)};
    const int lists = std::min(data->CmdListsCount, static_cast<int>(planner_.interface().size()));
    for (int n = from.list; n < lists && n <= to.list; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const InterfaceShape& shape = planner_.interface()[n];
        const int runs = static_cast<int>(shape.runs.size());
        // Only the first and last lists are cut; those between are drawn whole. From {1, 2} to {3,
        // 4} takes list 1 from run 2, all of list 2 and the first four runs of list 3.
        const int r0 = n == from.list ? from.run : 0;
        const int r1 = n == to.list ? std::min(to.run, runs) : runs;
        if (r0 > r1 || (r0 == r1 && r1 < runs) || !Overlap(shape.area, area)) continue;
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        int r = 0;  // the first run of the command, or after
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            while (r < runs && shape.runs[r].cmd < c) ++r;
            if (cmd.UserCallback) {
                // It belongs where it stands between the runs.
                if (r >= r0 && (r < r1 || r == runs)) cmd.UserCallback(list, &cmd);
                continue;
            }
            // Stands after the callback branch, so callbacks that follow the list's last run are
            // still reached.
            if (r >= r1) break;
            // Skips a command with no wanted run: its runs may all lie before the cut, or it may
            // have no triangles, so that the next run belongs to a later command.
            if (std::max(r, r0) >= runs || shape.runs[std::max(r, r0)].cmd != c) continue;
            SDL_Rect clip{static_cast<int>(cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.y),
                          static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x),
                          static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
            // SDL reports an empty intersection as false, and then nothing of this command can
            // show in the box.
            if (!SDL_IntersectRect(&clip, &box, &clip)) continue;
            SDL_RenderSetClipRect(renderer_, &clip);
            // Commands recorded before the atlas was uploaded still mean the font.
            auto* texture = cmd.TextureId ? static_cast<SDL_Texture*>(cmd.TextureId) : fontAtlas_;
            // Only the runs that reach into the box, handed over in as few
            // calls as keep each run apart from the others.
            int last = -1;
            // When runs are skipped, the two on either side become neighbours in the batch. If
            // they share an edge, SDL could join triangles it would draw apart in the full
            // picture, so the batch is sent first. Runs that follow directly need no such test,
            // because Of cuts only where no edge is shared.
            for (int k = std::max(r, r0); k < r1 && shape.runs[k].cmd == c; ++k) {
                const InterfaceShape::Run& run = shape.runs[k];
                if (!Overlap(run.bounds, area)) continue;
                if (last >= 0 && last + 1 != k &&
                    ShareAnEdge(InterfaceShape::TriAt(*list, cmd,
                                                      shape.runs[last].idxOffset +
                                                          3u * (shape.runs[last].triCount - 1)),
                                InterfaceShape::TriAt(*list, cmd, run.idxOffset)))
                    DrawTriangles(texture, vtx + cmd.VtxOffset);
                for (int t = 0; t < run.triCount; ++t) {
                    const InterfaceShape::Cover* cover = CoverFrom(shape, k, run.firstTri + t);
                    if (!cover) {
                        for (unsigned i = 0; i < 3; ++i)
                            indices_.push_back(idx[run.idxOffset + 3u * t + i]);
                        continue;
                    }
                    // In its place among the run's triangles.
                    DrawTriangles(texture, vtx + cmd.VtxOffset);
                    // The triangles before it have just been sent, so the fill covers them and is
                    // covered by those that follow.
                    FillCover(*cover);
                    // A cover with n corners stands for n - 2 triangles, and the loop's own step
                    // accounts for one of them: with four corners this adds 1 and the loop 1 more,
                    // passing both.
                    t += static_cast<int>(cover->corners.size()) - 3;
                }
                last = k;
            }
            // Has to happen before the next command, which may change the clip and the texture. It
            // also leaves no indices behind for the next call.
            DrawTriangles(texture, vtx + cmd.VtxOffset);
        }
    }
}

// Paints a cover as plain rectangles in place of its triangles. The clip set by DrawInterface
// still applies. Solid accepted only fully opaque colours, so blending can be off, but it has to
// be on again for the triangles that follow.
void Renderer::FillCover(const InterfaceShape::Cover& cover) {
    CoverRows(cover.corners, corners_, rows_);
    if (rows_.empty()) return;
    const ImU32 col = cover.colour;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, col >> IM_COL32_R_SHIFT & 0xFF,
                           col >> IM_COL32_G_SHIFT & 0xFF, col >> IM_COL32_B_SHIFT & 0xFF, 255);
    SDL_RenderFillRects(renderer_, rows_.data(), static_cast<int>(rows_.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Copies the pixels just drawn in `box` to the top left corner of the backdrop texture. The
// planner is told the outcome on each path, so that it does not count on a copy that failed.
void Renderer::KeepBackdrop(const SDL_Rect& box, Cut cut, int frame) {
    auto kept = [this, &box, cut, frame](bool ok) { planner_.BackdropKept(ok, box, cut, frame); };
    if (!backdrop_ || backdropW_ < box.w || backdropH_ < box.h) {
        // The texture grows and does not shrink: one of 300 by 200 and a box of 200 by 250 give
        // 300 by 250, so boxes of changing shape settle on one texture.
        const int w = std::max(box.w, backdropW_), h = std::max(box.h, backdropH_);
        if (backdrop_) SDL_DestroyTexture(backdrop_);
        backdrop_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, w, h);
        // Zero after a failure, so that the next call tries to create the texture again.
        backdropW_ = backdrop_ ? w : 0;
        backdropH_ = backdrop_ ? h : 0;
        if (!backdrop_) return kept(false);
        // The backdrop replaces what is under it, so it is copied without blending.
        SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect part{0, 0, box.w, box.h};
    if (SDL_LockTexture(backdrop_, &part, &pixels, &pitch) != 0) return kept(false);
    // Reads straight into the locked texture, which works because both sides use the same pixel
    // format and the pitch is the texture's own. The unlock below follows whether or not the read
    // worked.
    const bool read =
        SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
    SDL_UnlockTexture(backdrop_);
    kept(read);
}

// Sends the triangles gathered in indices_ as one batch and empties it, so it can be called at any
// point where drawing must be split; with nothing gathered it does nothing.
void Renderer::DrawTriangles(SDL_Texture* texture, const ImDrawVert* vtx) {
    if (indices_.empty()) return;
    // Hand SDL only the vertices used: it copies every vertex it is given,
    // and a window's list holds thousands.
    const auto [lo, hi] = std::minmax_element(indices_.begin(), indices_.end());
    // Both values are read before the indices are shifted, as lo and hi point into that same
    // array. Indices from 1000 to 1005 give base 1000 and count 6, and become 0 to 5.
    const int base = *lo, count = *hi - base + 1;
    for (int& i : indices_) i -= base;
    const ImDrawVert* v = vtx + base;
    // ImDrawVert's packed colour is RGBA in memory, as SDL_Color.
    SDL_RenderGeometryRaw(renderer_, texture, &v->pos.x, sizeof(ImDrawVert),
                          reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                          sizeof(ImDrawVert), count, indices_.data(),
                          static_cast<int>(indices_.size()), sizeof(int));
    indices_.clear();
}

}  // namespace pellumo::platform
