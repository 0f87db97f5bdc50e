// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "engine/engine.h"
#include "engine/fonts.h"
#include "engine/http.h"
#include "platform/render/renderer.h"
#include "session/game_context.h"

namespace pellumo {

// One running game: the engine with its facilities, the scenes registered
// and the game scene loaded. The window and the headless driver both build
// the game through here, so they run the very same code.
// What the platform lends the game besides drawing, sound and the system:
// its HTTP client and where its fonts are.
struct PlatformParts {
    std::unique_ptr<engine::HttpClient> http;
    const engine::FontLocator* fonts = nullptr;
};
// The desktop's: libcurl and fontconfig.
PlatformParts DesktopParts();

class GameHost {
  public:
    // On the desktop's parts.
    static std::unique_ptr<GameHost> Create(const GameOptions& options,
                                            platform::Renderer& renderer, engine::Audio& audio,
                                            engine::SystemServices& system, std::string* error);
    static std::unique_ptr<GameHost> Create(const GameOptions& options,
                                            platform::Renderer& renderer, engine::Audio& audio,
                                            engine::SystemServices& system, PlatformParts parts,
                                            std::string* error);
    ~GameHost();

    engine::Engine engine;
    // The game on that engine: every controller of it, made with the scene.
    GameContext context{engine};
    GameOptions options;

  private:
    GameHost() = default;
    std::unique_ptr<engine::Preferences> preferences_;
    std::unique_ptr<engine::HttpClient> http_;
};

// The assets folder next to the program (BIN/../assets), or nothing found.
std::filesystem::path FindAssetsDir(const std::filesystem::path& program);

}  // namespace pellumo
