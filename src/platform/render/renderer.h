#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

#include "engine/engine.h"

struct ImDrawData;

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

    void DrawFrame(engine::Engine& engine);

private:
    void DrawWorld(engine::Engine& engine);
    void DrawNode(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawText(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos, float scale);
    void DrawPolyline(engine::Engine& engine, const engine::Node& node, engine::Vec3 pos,
                      float scale);
    void DrawInterface(ImDrawData* data);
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
};

}  // namespace pellumo::platform
