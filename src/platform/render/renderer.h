#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "platform/render/interface_shape.h"

namespace pellumo::platform {

// Draws the engine's world and interface with an SDL_Renderer. The same code
// serves the desktop window and the headless software renderer, so headless
// screenshots show what a player sees.
class Renderer {
  public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Loads the tile sheet picture and its index into the engine.
    bool LoadSheet(engine::Engine& engine, const std::string& picture, const std::string& index,
                   std::string* error);
    // Opens the font for text in the world; false when it cannot be opened.
    bool SetTextFont(const engine::FontFile& font);

    // Draws what changed since the last frame; false when nothing did, so
    // the caller need not present.
    bool DrawFrame(engine::Engine& engine);
    // The next frame is drawn whole (the window was exposed or resized).
    void Invalidate() {
        previous_.clear();
        interface_.clear();
        invalid_ = true;
    }
    int lastDrawnArea = 0;                 // pixels redrawn by the last frame, for benchmarks
    std::vector<SDL_Rect> lastDrawnBoxes;  // where
    // Of those, the pixels whose lower layers came from the kept backdrop.
    int lastReusedArea = 0;

    struct Item;  // one drawable with its place this frame

  private:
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
    std::vector<Drawn> Describe(engine::Engine& engine, const std::vector<Item>& items) const;
    // Draws what reaches into `box` (the clip is set to it).
    void DrawWorld(engine::Engine& engine, const std::vector<Item>& items, const SDL_Rect& box);
    void DrawNode(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawText(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawPolyline(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                      float scale);
    // A place in the order the interface is drawn: before run `run` of
    // window `list`; {lists, 0} is after all of it.
    struct Cut {
        int list = 0, run = 0;
        bool operator<(const Cut& o) const {
            return list < o.list || (list == o.list && run < o.run);
        }
        bool operator==(const Cut& o) const { return list == o.list && run == o.run; }
    };
    // Draws the interface's runs from `from` up to `to` that reach into `box`.
    void DrawInterface(const ImDrawData* data, const SDL_Rect& box, Cut from, Cut to);
    // A fingerprint of everything drawn inside `area` below `cut`: the world
    // and the interface runs before the cut that reach into it.
    uint64_t Below(const SDL_Rect& area, Cut cut) const;
    // Whether an opaque part of the interface drawn before `before` hides all
    // of `r` (a world item's bounds).
    bool Hidden(const SDL_FRect& r, Cut before) const;
    // Where the first thing that changed in `box` is drawn, when nothing in
    // the world below it changed; nothing when something did.
    std::optional<Cut> FirstChangeIn(const SDL_Rect& box) const;
    // Keeps what `box` shows now as the backdrop below `cut`.
    void KeepBackdrop(const SDL_Rect& box, Cut cut, int frame);
    void DrawTriangles(SDL_Texture* texture, const ImDrawVert* vtx);  // of indices_
    // Where to redraw for what changed: few boxes, none cutting an interface run.
    std::vector<SDL_Rect> Boxes(const std::vector<SDL_FRect>& dirty, int W, int H) const;
    void UploadFontAtlas();
    TTF_Font* FontOfSize(int pixels);

    SDL_Renderer* renderer_;
    SDL_Texture* sheet_ = nullptr;
    SDL_Texture* fontAtlas_ = nullptr;
    engine::FontFile textFont_;
    std::map<int, TTF_Font*> fonts_;
    struct CachedText {
        SDL_Texture* texture;
        int w, h;
        int lastUsedFrame;
    };
    std::map<std::tuple<std::string, int, bool>, CachedText> textCache_;
    // Each sprite drawn at each size, made once: copies at their own size
    // are far cheaper for the software renderer than scaled ones.
    SDL_Texture* ScaledSprite(int sprite, int w, int h, int frame);
    std::map<std::tuple<int, int, int>, CachedText> scaled_;
    const std::vector<engine::SpriteEntry>* sheetIndex_ = nullptr;
    // What the screen shows now; only a renderer that keeps its picture
    // between frames (the software one) may redraw just a part of it.
    bool keepsPicture_ = false;
    std::vector<Drawn> previous_;
    std::vector<InterfaceShape> interface_;  // each window's, as last drawn
    bool invalid_ = true;
    int drawnWidth_ = 0, drawnHeight_ = 0;  // the screen's size when last drawn
    std::vector<int> indices_;              // of the interface triangles in one call
    // Where this frame's changes are: the world's, and each interface
    // window's areas and first changed triangle (none when it is the same).
    std::vector<SDL_FRect> worldDirty_;
    struct WindowChange {
        std::vector<SDL_FRect> areas;
        size_t first = SIZE_MAX;
    };
    std::vector<WindowChange> changes_;
    // The picture of one box below a cut in the interface, kept while what is
    // drawn there below the cut stays the same. A scrolling list redraws its
    // box every frame, and the layers under it (the board, the veil, the
    // card's rounded fills, which the software renderer fills triangle by
    // triangle) cost far more than the list itself.
    struct Backdrop {
        SDL_Texture* texture = nullptr;
        int textureW = 0, textureH = 0;
        bool valid = false;
        SDL_Rect area{0, 0, 0, 0};
        Cut cut;
        uint64_t print = 0;
        int lastUsedFrame = 0;
    } backdrop_;
    SDL_Rect lastCandidate_{0, 0, 0, 0};  // the box the last frame would have kept
};

}  // namespace pellumo::platform
