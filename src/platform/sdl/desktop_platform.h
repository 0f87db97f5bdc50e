// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/system_services.h"
#include "platform/loop/frame_loop.h"
#include "platform/render/renderer.h"
#include "platform/sdl/renderer_choice.h"

namespace pellumo::platform {

// Sound through SDL_mixer; silent, with one log line, when there is no device.
class MixerAudio : public engine::Audio {
  public:
    MixerAudio();
    ~MixerAudio() override;
    bool LoadClip(const std::string& name, const std::string& path) override;
    void PlayOnce(const std::string& name, float volumeScale) override;
    void SetSourceVolume(float volume) override;
    float SourceVolume() const override { return volume_; }
    bool HasDevice() const { return open_; }

  private:
    bool open_ = false;
    float volume_ = 1.f;
    std::map<std::string, Mix_Chunk*> clips_;
};

// Links open with the desktop's handler, never through a shell; sharing
// puts the text on the clipboard. The facts about the installation are
// whatever the command line and the configuration chose.
class DesktopSystemServices : public engine::ChosenSystemFacts {
  public:
    bool OpenUrl(const std::string& url) override;
    bool ShareText(const std::string& subject, const std::string& text) override;
    // Kept, not shown: the window has no system spinner to turn on.
    void SetBusyIndicator(bool shown) override { busy = shown; }
    bool busy = false;
};

class DesktopPlatform : private LoopWindow {
  public:
    // The window's size, chosen from the area the display leaves to windows.
    using SizeChooser = std::function<std::pair<int, int>(int usableWidth, int usableHeight)>;
    // Nothing and a reason when there is no display or no window. The
    // window is resizable; the engine follows its size.
    static std::unique_ptr<DesktopPlatform> Create(
        const SizeChooser& chooseSize, std::string* error,
        RendererChoice rendererChoice = RendererChoice::Automatic);
    // A window that opens at the given size, whatever the display.
    static std::unique_ptr<DesktopPlatform> Create(
        int width, int height, std::string* error,
        RendererChoice rendererChoice = RendererChoice::Automatic) {
        return Create([width, height](int, int) { return std::pair<int, int>(width, height); },
                      error, rendererChoice);
    }
    // The window's size now, in pixels.
    std::pair<int, int> WindowSize() const;
    // The size it had last while neither maximised nor full screen: what a
    // restored window comes back to.
    std::pair<int, int> RestoredSize() const;
    bool IsMaximized() const;
    void Maximize();
    // The window manager's icon for the window, from a PNG; false and the
    // reason when the picture cannot be read.
    // The window can be made no smaller than this.
    void SetMinimumSize(int width, int height);
    // The display's density in dots per inch where SDL measures one, on
    // the scale of a phone's density (CSS pixels: 96 dpi is a density of
    // 160); nothing where it cannot.
    static std::optional<float> DisplayDpi();
    bool SetIcon(const std::string& png, std::string* error);
    ~DesktopPlatform();

    Renderer& renderer() { return *renderer_; }
    MixerAudio& audio() { return *audio_; }
    DesktopSystemServices& system() { return system_; }

    // The frame loop: sleeps in SDL_WaitEventTimeout while nothing moves.
    // `launched`: when the program started, for the first-frame log line;
    // `afterFirstPicture` runs once the game's first frame is shown.
    void Run(engine::Engine& engine, std::chrono::steady_clock::time_point launched,
             std::function<void()> afterFirstPicture = {});

    FrameLoop& loop() { return loop_; }

  private:
    DesktopPlatform() = default;
    bool HandleEvent(engine::Engine& engine, const SDL_Event& e);
    void Present();
    double Now() override;
    double WallSeconds() override;
    bool WaitForInput(double seconds) override;
    void TakeInput() override;
    bool Draw() override;
    // The system's text input (on-screen keyboard, input methods) follows
    // whether an interface input wants the keyboard.
    void FollowTextInput();
    SDL_Rect inputRect_{};
    bool inputRectSet_ = false;
    engine::Engine* engine_ = nullptr;
    FrameLoop loop_;
    bool drawsIntoWindowSurface_ = false;
    std::pair<int, int> restoredSize_{};

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<MixerAudio> audio_;
    DesktopSystemServices system_;
};

}  // namespace pellumo::platform
