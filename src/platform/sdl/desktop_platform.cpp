// SPDX-License-Identifier: Apache-2.0
#include "platform/sdl/desktop_platform.h"

#include <SDL_image.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/log.h"
#include "engine/text.h"
#include "platform/sdl/sdl_events.h"

namespace pellumo::platform {
namespace {

double SystemWallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---------------------------------------------------------------- audio

MixerAudio::MixerAudio() {
    // The device is opened only once the subsystem is up, as || stops at the first failure. A
    // buffer of 1024 samples at 44100 Hz lasts about 23 ms, which bounds how finely the start of a
    // sound can be timed.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::LogWarning(std::string("audio: no sound device (") + Mix_GetError() +
                           "); playing silently");
        // Leaving before open_ is set turns the other methods into quiet no-ops, so the game runs
        // on without sound.
        return;
    }
    // Up to 16 sounds can overlap; PlayOnce takes whichever channel is free.
    Mix_AllocateChannels(16);
    open_ = true;
}

// Chunks are freed while the mixer is still open. Without a device LoadClip stores nothing, so the
// loop has nothing to do.
MixerAudio::~MixerAudio() {
    for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
    if (open_) Mix_CloseAudio();
}

bool MixerAudio::LoadClip(const std::string& name, const std::string& path) {
    // Having no device counts as success, so callers don't take a silent machine for a missing
    // file.
    if (!open_) return true;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        engine::LogWarning("audio: cannot load " + path + ": " + Mix_GetError());
        return false;
    }
    // The old clip is freed only after its replacement has loaded, so a failed load leaves the
    // earlier sound under this name usable.
    if (auto it = clips_.find(name); it != clips_.end()) Mix_FreeChunk(it->second);
    clips_[name] = chunk;
    return true;
}

void MixerAudio::PlayOnce(const std::string& name, float volumeScale) {
    if (!open_) return;
    auto it = clips_.find(name);
    // A name that was never loaded is ignored without a warning.
    if (it == clips_.end()) return;
    // The volume belongs to the chunk, not to one playing of it, so a copy of the same clip still
    // sounding changes too. A scale of 0.5 gives 64 of the mixer's 128.
    Mix_VolumeChunk(it->second, static_cast<int>(std::clamp(volumeScale, 0.f, 1.f) * 128));
    // Channel -1 means the first free one, and 0 means no repeats. When all channels are busy the
    // sound is dropped.
    Mix_PlayChannel(-1, it->second, 0);
}

// Sets the volume of all channels at once; the mixer multiplies it with the clip's own from
// PlayOnce, so 0.5 here and 0.5 there sound at a quarter. The clamped value is kept even without a
// device.
void MixerAudio::SetSourceVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (open_) Mix_Volume(-1, static_cast<int>(volume_ * 128));
}

// ---------------------------------------------------------------- services

bool DesktopSystemServices::OpenUrl(const std::string& url) {
    if (url.empty()) return true;
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    engine::LogWarning("cannot open link " + url + ": " + SDL_GetError());
    return false;
}

// Sharing here means copying the text to the clipboard; the first argument is not used. False
// means the clipboard refused it.
bool DesktopSystemServices::ShareText(const std::string&, const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        engine::LogError(std::string("sharing failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- window

std::unique_ptr<DesktopPlatform> DesktopPlatform::Create(const SizeChooser& chooseSize,
                                                         std::string* error,
                                                         RendererChoice rendererChoice) {
    // The software renderer's picture goes to the display as it is, not
    // through a GL texture: that would load a GL stack (about 90 MB) where
    // the display has no graphics card.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The interface takes only finished text, never a composition under way:
    // the system's input method draws what is being composed and its
    // candidates itself, beside the field (FollowTextInput).
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = std::string("no display available (") + SDL_GetError() +
                     "); run with --headless to play without a window";
        return nullptr;
    }
    // SDL falls back to drivers that draw nowhere when there is no display.
    const std::string videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (videoDriver == "offscreen" || videoDriver == "dummy") {
        SDL_Quit();
        if (error) *error = "no display available; run with --headless to play without a window";
        return nullptr;
    }
    // The area the display leaves to windows (without panels and docks).
    SDL_Rect usable{0, 0, 540, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const auto [width, height] = chooseSize(usable.w, usable.h);
    std::unique_ptr<DesktopPlatform> p(new DesktopPlatform());
    p->window_ = SDL_CreateWindow("Pellumo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!p->window_) {
        if (error)
            *error = std::string("cannot open a window (") + SDL_GetError() +
                     "); run with --headless to play without a window";
        return nullptr;
    }
    // Game controllers play as the keys do; without the subsystem (or any
    // controller) the keyboard and pointer are all there is.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        SDL_LogInfo(SDL_LOG_CATEGORY_INPUT, "no game controllers: %s", SDL_GetError());
    p->restoredSize_ = {width, height};
    WindowRenderer made = CreateWindowRenderer(p->window_, rendererChoice);
    p->sdlRenderer_ = made.renderer;
    p->drawsIntoWindowSurface_ = made.drawsIntoWindowSurface;
    if (!p->sdlRenderer_) {
        if (error) *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    engine::Log("drawing with the " + made.description);
    // Until the game says how small its board can go (SetMinimumSize).
    SDL_SetWindowMinimumSize(p->window_, 240, 320);
    p->renderer_ = std::make_unique<Renderer>(p->sdlRenderer_);
    p->audio_ = std::make_unique<MixerAudio>();
    // Text comes only while an input holds the keyboard (FollowTextInput),
    // so a phone's keyboard is up only then.
    SDL_StopTextInput();
    return p;
}

// The order matters: the Renderer works on sdlRenderer_ and its textures, and MixerAudio must
// close its device before SDL_Quit. Left to the members' own destructors, both would go only after
// this body had run. The null checks cover a platform that Create gave up on halfway.
DesktopPlatform::~DesktopPlatform() {
    renderer_.reset();
    audio_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool DesktopPlatform::HandleEvent(engine::Engine& engine, const SDL_Event& e) {
    // F11 is the desktop's full-screen key; the game never sees it.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) {
        if (!e.key.repeat) {
            const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                engine::LogWarning(std::string("cannot change to full screen: ") + SDL_GetError());
        }
        return true;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
        !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
        restoredSize_ = {e.window.data1, e.window.data2};
    return HandleSdlEvent(engine, *renderer_, e);
}

void DesktopPlatform::SetMinimumSize(int width, int height) {
    if (window_) SDL_SetWindowMinimumSize(window_, width, height);
}

std::optional<float> DesktopPlatform::DisplayDpi() {
    float diagonal = 0;
    // Xvfb and some drivers know no physical size; a figure far outside
    // what screens have is a size reported wrongly.
    if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal >= 48.f) ||
        diagonal > 600.f)
        return std::nullopt;
    return diagonal * 160.f / 96.f;
}

// Gives 0 by 0 when there is no window.
std::pair<int, int> DesktopPlatform::WindowSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

std::pair<int, int> DesktopPlatform::RestoredSize() const {
    if (window_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
        return WindowSize();
    return restoredSize_;
}

bool DesktopPlatform::IsMaximized() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED);
}

void DesktopPlatform::Maximize() {
    if (window_) SDL_MaximizeWindow(window_);
}

bool DesktopPlatform::SetIcon(const std::string& png, std::string* error) {
    SDL_Surface* icon = IMG_Load(png.c_str());
    if (!icon) {
        if (error) *error = "cannot read the icon " + png + ": " + IMG_GetError();
        return false;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return true;
}

// Must follow a DrawFrame that returned true, since the surface path copies the boxes that call
// left in lastDrawnBoxes.
void DesktopPlatform::Present() {
    if (!drawsIntoWindowSurface_) {
        SDL_RenderPresent(sdlRenderer_);
        return;
    }
    // SDL queues drawing commands; they have to reach the surface before it is copied to the
    // window.
    SDL_RenderFlush(sdlRenderer_);
    const auto& boxes = renderer_->lastDrawnBoxes;
    if (!boxes.empty())
        SDL_UpdateWindowSurfaceRects(window_, boxes.data(), static_cast<int>(boxes.size()));
}

// The steady clock never jumps when the system time is set, so differences between two calls are
// true durations. WallSeconds follows the system time instead.
double DesktopPlatform::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double DesktopPlatform::WallSeconds() {
    return SystemWallSeconds();
}

bool DesktopPlatform::WaitForInput(double seconds) {
    SDL_Event e;
    // Rounded up, so that a timed step is due when the loop wakes for it.
    const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    const bool came = SDL_WaitEventTimeout(&e, ms);
    justPumped_ = true;
    return came && HandleEvent(*engine_, e);
}

void DesktopPlatform::TakeInput() {
    SDL_Event e;
    // The wait that comes before a frame has just asked the display for its
    // events: asking again costs a pulse's frame several calls to it for
    // nothing. What came since is taken at the next wait, which asks first.
    if (justPumped_) {
        justPumped_ = false;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            HandleEvent(*engine_, e);
        return;
    }
    while (SDL_PollEvent(&e)) HandleEvent(*engine_, e);
}

// Brings SDL's text input in line with what ImGui wants at the moment. The context is checked
// first because GetIO needs one.
void DesktopPlatform::FollowTextInput() {
    const bool wanted = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    // The input method's candidates go beside the field being typed in, not
    // over it; set before starting, and again whenever the field moves.
    const auto& area = engine_->textInputArea;
    if (wanted && area) {
        const SDL_Rect r{
            static_cast<int>(std::floor(area->x)), static_cast<int>(std::floor(area->y)),
            static_cast<int>(std::ceil(area->w)), static_cast<int>(std::ceil(area->h))};
        // Compared in whole pixels, so SDL is told only when the field has really moved: a shift
        // from 10.2 to 10.6 still floors to 10.
        if (!inputRectSet_ || !SDL_RectEquals(&r, &inputRect_)) {
            SDL_SetTextInputRect(&r);
            inputRect_ = r;
            inputRectSet_ = true;
        }
    }
    // Starting and stopping happen only on a change, not at every Draw.
    if (wanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (wanted) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
        // Forgotten so that the next start sets the rectangle again, even for a field in the same
        // place.
        inputRectSet_ = false;
    }
}

// Text input is brought up to date even when no picture changed; false tells the caller that
// nothing was presented.
bool DesktopPlatform::Draw() {
    FollowTextInput();
    if (!renderer_->DrawFrame(*engine_)) return false;
    Present();
    return true;
}

void DesktopPlatform::Run(engine::Engine& engine, std::chrono::steady_clock::time_point launched,
                          std::function<void()> afterFirstPicture) {
    engine_ = &engine;
    loop_.afterFirstPicture = [launched, then = std::move(afterFirstPicture)] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - launched);
        engine::Log(engine::Cat("first frame after ", ms.count(), " ms"));
        if (then) then();
    };
    loop_.Run(engine, *this);
    engine_ = nullptr;
}

}  // namespace pellumo::platform
