// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/fonts.h"
#include "engine/system_services.h"
#include "platform/render/renderer.h"
#include "platform/sdl/desktop_platform.h"

namespace pellumo::platform {

// Links open in a new tab; sharing goes through the page's share sheet where
// the browser has one, else to the clipboard.
class BrowserSystemServices : public engine::ChosenSystemFacts {
  public:
    bool OpenUrl(const std::string& url) override;
    bool ShareText(const std::string& subject, const std::string& text) override;
    void SetBusyIndicator(bool shown) override { busy = shown; }
    bool busy = false;
};

// The fonts the page ships with the game: one face, subset at build time to
// the characters the game's texts and tiles use.
class ShippedFonts : public engine::FontLocator {
  public:
    explicit ShippedFonts(std::string path) : path_(std::move(path)) {}
    std::optional<engine::FontFile> Find(const std::string&, const std::string&) const override {
        return engine::FontFile{path_, 0};
    }

  private:
    std::string path_;
};

// The game in a browser page: the canvas as the window, drawn through WebGL
// at the device's pixel ratio, frames on the browser's animation frames.
class WebPlatform {
  public:
    static std::unique_ptr<WebPlatform> Create(std::string* error);
    ~WebPlatform();

    Renderer& renderer() { return *renderer_; }
    MixerAudio& audio() { return *audio_; }
    BrowserSystemServices& system() { return system_; }
    // The canvas in device pixels, and device pixels per CSS pixel.
    std::pair<int, int> ScreenSize() const;
    float PixelRatio() const;

    // What one animation frame cost, when it ran the game.
    std::function<void(double workSeconds, bool drew)> afterFrame;
    std::function<void()> afterFirstPicture;
    // While held, animation frames leave the game alone (the data folder is
    // being copied to the browser's store and must not change meanwhile); a
    // change of visibility meanwhile reaches the game when released.
    void Hold(bool hold);

    // Hands the loop to the browser and returns at once; again with another
    // engine (the game built anew), the loop follows that one.
    void Start(engine::Engine& engine);
    // One animation frame.
    void Tick();
    // The page hidden (another tab, the phone's home screen, the tab
    // closing) or shown again. Hidden pages get no animation frames, so the
    // game hears of it, and saves, at once.
    void SetVisible(bool visible);
    // The browser's back gesture: the game's back key, in the next frame.
    void Back();
    // What the page's own text field (the phone's keyboard) took, for the
    // next frame: typed text, and the editing keys.
    void Typed(const std::string& text);
    enum class EditKey { Backspace = 1, Enter, Tab, Left, Right, Delete, Escape };
    void Pressed(EditKey key);

  private:
    WebPlatform() = default;
    bool Handle(const SDL_Event& e);
    // The page's text field follows whether an interface input wants the
    // keyboard, placed over that input, so that a phone shows its keyboard.
    void FollowTextInput();
    double Now() const;

    engine::Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    bool drawsIntoWindowSurface_ = false;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<MixerAudio> audio_;
    BrowserSystemServices system_;
    double last_ = 0;
    bool redraw_ = true, first_ = true, looping_ = false;
    bool backPending_ = false;
    std::string typed_;
    std::vector<EditKey> keys_;
    bool keyboardShown_ = false;
    engine::Rect keyboardArea_{};
    bool held_ = false;
    std::optional<bool> visibleWhenReleased_;
};

}  // namespace pellumo::platform
