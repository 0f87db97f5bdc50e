// SPDX-License-Identifier: Apache-2.0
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
#include "platform/render/damage_plan.h"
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
    void Invalidate() { planner_.Invalidate(); }
    int lastDrawnArea = 0;                 // pixels redrawn by the last frame, for benchmarks
    std::vector<SDL_Rect> lastDrawnBoxes;  // where
    // Of those, the pixels whose lower layers came from the kept backdrop.
    int lastReusedArea = 0;

    struct Item;  // one drawable with its place this frame

  private:
    // Into `out`, emptied first.
    void Describe(engine::Engine& engine, const std::vector<Item>& items,
                  std::vector<Drawn>& out) const;
    // Draws what reaches into `box` (the clip is set to it).
    void DrawWorld(engine::Engine& engine, const std::vector<Item>& items, const SDL_Rect& box);
    void DrawNode(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawText(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawPolyline(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                      float scale);
    // Draws the interface's runs from `from` up to `to` that reach into `box`.
    void DrawInterface(const ImDrawData* data, const SDL_Rect& box, Cut from, Cut to);
    // Keeps what `box` shows now as the backdrop below `cut`.
    void KeepBackdrop(const SDL_Rect& box, Cut cut, int frame);
    // Drops texts, sizes and the backdrop unused for a while.
    void DropStaleTextures(int frame);
    void DrawTriangles(SDL_Texture* texture, const ImDrawVert* vtx);  // of indices_
    // An opaque fan of one colour as rows of pixels: SDL's software renderer
    // tests every pixel of each triangle's bounding box, and the long thin
    // triangles of a large rounded fill each span nearly all of it.
    void FillCover(const InterfaceShape::Cover& cover);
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
    DamagePlanner planner_;
    std::vector<int> indices_;     // of the interface triangles in one call
    std::vector<ImVec2> corners_;  // of a cover being filled
    std::vector<SDL_Rect> rows_;
    // This frame's drawables and their description, filled anew each frame
    // into the same lists: a frame of a pulse is cheap, and making them
    // fresh was a good part of it.
    std::vector<Item> items_;
    std::vector<Drawn> drawn_;
    // The picture of one box below a cut in the interface, kept while what is
    // drawn there below the cut stays the same (the planner knows which). A
    // scrolling list redraws its box every frame, and the layers under it
    // (the board, the veil, the card's rounded fills, which the software
    // renderer fills triangle by triangle) cost far more than the list itself.
    SDL_Texture* backdrop_ = nullptr;
    int backdropW_ = 0, backdropH_ = 0;
};

}  // namespace pellumo::platform
