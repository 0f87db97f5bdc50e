// SPDX-License-Identifier: Apache-2.0
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "engine/log.h"
#include "platform/loop/frame_loop.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/sdl_events.h"

namespace pellumo::platform {
namespace {

// clang-format off
EM_JS(void, OpenInNewTab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener"); });
// clang-format on

// clang-format off
EM_JS(int, ShareThroughPage, (const char* subject, const char* text), {
    const t = UTF8ToString(text);
    if (navigator.share) {
        // The promise is rejected when the user closes the share sheet, for one; the empty handler
        // keeps that from surfacing as an unhandled rejection. The 1 is returned before the
        // outcome is known.
        navigator.share({title : UTF8ToString(subject), text : t}).catch(function() {});
        return 1;
    }
    if (navigator.clipboard) {
        navigator.clipboard.writeText(t).catch(function() {});
        return 1;
    }
    return 0;
});
// clang-format on

// clang-format off
EM_JS(void, ShowPageKeyboard, (int shown, double x, double y, double w, double h), {
    if (Module.pellumoKeyboard) Module.pellumoKeyboard(shown, x, y, w, h);
});
// clang-format on

void TickThunk(void* self) {
    static_cast<WebPlatform*>(self)->Tick();
}

}  // namespace

bool BrowserSystemServices::OpenUrl(const std::string& url) {
    if (!url.empty()) OpenInNewTab(url.c_str());
    return true;
}

bool BrowserSystemServices::ShareText(const std::string& subject, const std::string& text) {
    // True means the text was handed to the share sheet or, where the page has none, to the
    // clipboard; it does not mean the user went through with it.
    return ShareThroughPage(subject.c_str(), text.c_str()) != 0;
}

// Builds in order of dependence: SDL, window, SDL renderer, then the game's renderer and audio. On
// failure it fills `error`, which must not be null, and returns null.
std::unique_ptr<WebPlatform> WebPlatform::Create(std::string* error) {
    // A finger is the pointer: SDL makes mouse events of the first finger
    // only, and those are what the game reads; the others are ignored.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Ties SDL's key listeners to the canvas, so keys meant for other elements of the page are
    // left to them. Set before the video subsystem starts.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("cannot use the page's canvas: ") + SDL_GetError();
        return nullptr;
    }
    // These are CSS pixels. They stay 0 if the canvas has no size yet, and the window is then made
    // 1 by 1.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    std::unique_ptr<WebPlatform> p(new WebPlatform());
    // Resizable: SDL follows the canvas's size in the page, which the page
    // keeps to the viewport, at the device's pixel ratio.
    p->window_ = SDL_CreateWindow(
        "Pellumo", 0, 0, std::max(1, static_cast<int>(cssW)), std::max(1, static_cast<int>(cssH)),
        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // From here on an early return destroys `p`, whose destructor copes with the parts not made
    // yet and shuts SDL down.
    if (!p->window_) {
        *error = std::string("cannot open the canvas: ") + SDL_GetError();
        return nullptr;
    }
    // Accelerated skips the graphics card lookup and the check for a GL drawn by the processor. It
    // can still fall back to the software renderer, so drawsIntoWindowSurface has to be taken over
    // too.
    WindowRenderer made = CreateWindowRenderer(p->window_, RendererChoice::Accelerated);
    p->sdlRenderer_ = made.renderer;
    p->drawsIntoWindowSurface_ = made.drawsIntoWindowSurface;
    if (!p->sdlRenderer_) {
        *error = std::string("cannot draw in the canvas: ") + SDL_GetError();
        return nullptr;
    }
    engine::Log("drawing with the " + made.description);
    p->renderer_ = std::make_unique<Renderer>(p->sdlRenderer_);
    p->audio_ = std::make_unique<MixerAudio>();
    SDL_StopTextInput();
    return p;
}

// The loop goes first, as it holds a plain pointer to this object. Then each part goes before what
// it was built on: the game's renderer before SDL's, that before the window, and SDL last.
WebPlatform::~WebPlatform() {
    emscripten_cancel_main_loop();
    renderer_.reset();
    audio_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

std::pair<int, int> WebPlatform::ScreenSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    return {w, h};
}

// Device pixels per CSS pixel: an output 1600 wide in a window 800 wide gives 2. A window without
// width gives 1, which avoids dividing by zero.
float WebPlatform::PixelRatio() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const auto [pw, ph] = ScreenSize();
    return w > 0 ? static_cast<float>(pw) / w : 1.f;
}

double WebPlatform::Now() const {
    return emscripten_get_now() / 1000.0;
}

// Scales pointer positions on a copy of the event and passes it to HandleSdlEvent. The result says
// whether the game needs a frame for it.
bool WebPlatform::Handle(const SDL_Event& event) {
    // The game works in device pixels; the page reports CSS pixels.
    SDL_Event e = event;
    const float ratio = PixelRatio();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Fractions are cut off: at a ratio of 1.5, x = 101 becomes 151.
            e.button.x = static_cast<int>(e.button.x * ratio);
            e.button.y = static_cast<int>(e.button.y * ratio);
            break;
        case SDL_MOUSEMOTION:
            e.motion.x = static_cast<int>(e.motion.x * ratio);
            e.motion.y = static_cast<int>(e.motion.y * ratio);
            break;
        case SDL_WINDOWEVENT:
            // Not passed on, because HandleSdlEvent would lay out by the event's own size, which
            // is in window units. The renderer's output size is in device pixels.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED) {
                // Turned or resized: laid out again for the new shape.
                const auto [w, h] = ScreenSize();
                engine_->ResizeScreen(w, h);
                renderer_->Invalidate();
                return true;
            }
            break;
        default:
            break;
    }
    return HandleSdlEvent(*engine_, *renderer_, e);
}

// May be called again with another engine: the pointer and clock are renewed, but the browser loop
// is registered once. The engine is not owned and has to outlive its use here.
void WebPlatform::Start(engine::Engine& engine) {
    engine_ = &engine;
    last_ = Now();
    redraw_ = true;
    renderer_->Invalidate();
    if (looping_) return;
    looping_ = true;
    // 0: on the browser's animation frames; the call returns to the page.
    emscripten_set_main_loop_arg(TickThunk, this, 0, 0);
}

// One browser animation frame. Input gathered since the last tick forces a game frame; without it,
// the tick returns early unless animation or a timed step is due.
void WebPlatform::Tick() {
    // Returns before polling, so events stay in SDL's queue until the hold ends.
    if (held_ || !engine_) return;
    engine::Engine& engine = *engine_;
    const double start = Now();
    bool input = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) input |= Handle(e);
    // Back, Typed and Pressed may be called between ticks; what they stored is handed over here,
    // in time for this tick's frame.
    if (backPending_) {
        engine.input.backPressed = true;
        backPending_ = false;
        input = true;
    }
    if (!typed_.empty() || !keys_.empty()) {
        auto& in = engine.input;
        in.text += typed_;
        typed_.clear();
        for (EditKey k : keys_) {
            // Or-ing keeps a flag that an SDL event has already set in this tick.
            in.keyBackspace |= k == EditKey::Backspace;
            in.keyEnter |= k == EditKey::Enter;
            in.keyTab |= k == EditKey::Tab;
            in.keyLeft |= k == EditKey::Left;
            in.keyRight |= k == EditKey::Right;
            in.keyDelete |= k == EditKey::Delete;
            in.backPressed |= k == EditKey::Escape;
        }
        keys_.clear();
        input = true;
    }
    engine.SetWallTime(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Until a first picture has been drawn, no tick is skipped.
    if (!input && !first_) {
        if (redraw_) {
            // Animation paced as on the desktop; a finger gets every frame.
            const double period = FrameLoop::PeriodFor(engine);
            auto step = engine.scheduler.NextLoudDueIn(engine.Time());
            // The 4 ms of slack let through an animation frame that comes slightly early. With a
            // period of 33 ms, a tick after 16 ms is skipped and one after 30 ms is drawn.
            if (start - last_ < std::min(period, step.value_or(period)) - 0.004) return;
        } else {
            // Nothing moves: only a timed step falling due wakes the game,
            // and the steps that only look need no frame.
            const std::optional<double> wake = engine.NextWakeIn();
            if (!wake || start - last_ < *wake) return;
            const double before = engine.Time();
            const bool needed = engine.StepBetweenFrames(start - last_);
            // If the step moved the game's clock, that time is used up and must not be given to
            // Frame again: with last_ at 10.0 and start at 10.5, the step takes 0.5 s and the next
            // span counts from 10.5. If the clock stood still, the span goes on growing.
            if (engine.Time() != before) last_ = start;
            if (!needed) return;
        }
    }
    const double now = Now();
    engine.Frame(now - last_);
    last_ = now;
    // Runs after Frame, so the page's keyboard follows the input state this frame left.
    FollowTextInput();
    const bool drew = renderer_->DrawFrame(engine);
    if (drew) SDL_RenderPresent(sdlRenderer_);
    // Chooses the next tick's path when no input comes: paced animation, or sleeping until a timed
    // step.
    redraw_ = engine.Animating() || engine.input.pointerDown;
    if (afterFrame) afterFrame(Now() - start, drew);
    // Cleared only by a frame that really drew, so the callback runs once, with a picture already
    // presented.
    if (first_ && drew) {
        first_ = false;
        if (afterFirstPicture) afterFirstPicture();
    }
}

}  // namespace pellumo::platform

namespace pellumo::platform {

void WebPlatform::Back() {
    backPending_ = true;
}

void WebPlatform::Typed(const std::string& text) {
    typed_ += text;
}

void WebPlatform::Pressed(EditKey key) {
    keys_.push_back(key);
}

void WebPlatform::FollowTextInput() {
    const bool wanted = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    const engine::Rect area =
        wanted && engine_->textInputArea ? *engine_->textInputArea : engine::Rect{};
    const bool moved = area.x != keyboardArea_.x || area.y != keyboardArea_.y ||
                       area.w != keyboardArea_.w || area.h != keyboardArea_.h;
    // A change of area matters only while the keyboard is wanted, so the page is not called on
    // every frame.
    if (wanted == keyboardShown_ && (!wanted || !moved)) return;
    keyboardShown_ = wanted;
    keyboardArea_ = area;
    const float r = PixelRatio();
    // The reverse of the scaling in Handle: an x of 600 device pixels at a ratio of 2 is 300 in
    // the page.
    ShowPageKeyboard(wanted, area.x / r, area.y / r, area.w / r, area.h / r);
}

// While held, SetVisible only notes the latest state. Releasing clears held_ first, so that the
// call below acts on the state instead of noting it again.
void WebPlatform::Hold(bool hold) {
    held_ = hold;
    if (hold || !visibleWhenReleased_) return;
    const bool visible = *visibleWhenReleased_;
    visibleWhenReleased_.reset();
    SetVisible(visible);
}

void WebPlatform::SetVisible(bool visible) {
    if (!engine_) return;
    if (held_) {
        visibleWhenReleased_ = visible;
        return;
    }
    engine_->SendFocus(visible);
    engine_->SendPause(!visible);
    const double now = Now();
    engine_->SetWallTime(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Run at once rather than left to Tick, because browsers stop animation frames for a hidden
    // page and the pause would otherwise wait until it is shown again.
    engine_->Frame(now - last_);
    last_ = now;
    redraw_ = true;
}

}  // namespace pellumo::platform
