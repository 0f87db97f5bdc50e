// SPDX-License-Identifier: Apache-2.0
#include "engine/engine.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>

#include "engine/log.h"

namespace pellumo::engine {

namespace {

// ImGui stops reporting the windows under a press that began outside them,
// so a press that slides from the board onto the toolbar would never reach
// it; the game needs to know at once. Last frame's windows, as ImGui's own
// hover test uses.
bool PointerOverAnyWindow(ImVec2 p) {
    // Reads the current context, so MakeInterfaceCurrent must have run first.
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->WasActive && !w->Hidden && !(w->Flags & ImGuiWindowFlags_NoMouseInputs) &&
            w->Rect().Contains(p))
            return true;
    return false;
}

}  // namespace

// Withdraws the steps and requests filed under this object's address before it is gone. An object
// that was never adopted has none. The engine must still be alive here, which Shutdown sees to.
Behaviour::~Behaviour() {
    if (!engine_) return;
    engine_->scheduler.Cancel(this);
    if (engine_->http) engine_->http->Cancel(this);
}

const Logger& Behaviour::log() const {
    return engine_ ? engine_->log : ProcessLog();
}

Engine::Engine() {
    // Every engine has its own interface context, made current whenever the
    // engine works with it.
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.KeyMap[ImGuiKey_Backspace] = 1;
    io.KeyMap[ImGuiKey_Enter] = 2;
    io.KeyMap[ImGuiKey_Tab] = 3;
    io.KeyMap[ImGuiKey_LeftArrow] = 4;
    io.KeyMap[ImGuiKey_RightArrow] = 5;
    io.KeyMap[ImGuiKey_Delete] = 6;
    // The keyboard reaches every button: the arrows (and Tab) move the
    // focus, Space and Return press the focused one.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.KeyMap[ImGuiKey_UpArrow] = 7;
    io.KeyMap[ImGuiKey_DownArrow] = 8;
    io.KeyMap[ImGuiKey_Space] = 9;
}

Engine::~Engine() {
    Shutdown();
    ImGui::DestroyContext(imgui_);
}

void Engine::MakeInterfaceCurrent() const {
    ImGui::SetCurrentContext(imgui_);
}

void Engine::Shutdown() {
    // Objects may cancel steps or requests as they go, so they go first.
    while (!objects_.empty()) {
        // The list is moved out before the destructors run, so one that adopts a new object adds
        // it to a fresh objects_. The loop repeats until none are left.
        auto objects = std::move(objects_);
        objects_.clear();
        objects.clear();
    }
    dying_.clear();
    world.RemoveAllChildren();
    loaded_.clear();
    pending_.clear();
}

void Engine::RegisterScene(const std::string& name, SceneFactory factory) {
    factories_[name] = std::move(factory);
}

void Engine::LoadScene(const std::string& name) {
    pending_.emplace_back(true, name);
}
void Engine::UnloadScene(const std::string& name) {
    pending_.emplace_back(false, name);
}

bool Engine::IsSceneLoaded(const std::string& name) const {
    return std::find(loaded_.begin(), loaded_.end(), name) != loaded_.end();
}

// The scene loaded last is active, and unloading it brings back the one loaded before it. The
// static string gives the returned reference something to refer to when no scene is loaded.
const std::string& Engine::ActiveScene() const {
    static const std::string none;
    return loaded_.empty() ? none : loaded_.back();
}

void Engine::Adopt(std::unique_ptr<Behaviour> obj) {
    obj->engine_ = this;
    // An object that names no scene belongs to the one whose factory is running, or else to the
    // active one. Unloading finds objects by this name.
    if (obj->scene.empty()) obj->scene = loading_.empty() ? ActiveScene() : loading_;
    Behaviour* b = obj.get();
    objects_.push_back(std::move(obj));
    b->Awake();
}

// Only marks the object; its memory stays until the end of the frame, so an object can destroy
// itself inside its own handler. Its scheduled steps stop at once. Null or a second call does
// nothing.
void Engine::Destroy(Behaviour* obj) {
    if (!obj || IsDying(obj)) return;
    scheduler.Cancel(obj);
    dying_.push_back(obj);
}

void Engine::DestroyAfter(Behaviour* obj, double seconds) {
    // Filed under the engine, so cancelling the object's own steps leaves this one in place. The
    // object may be gone by then, so its address is compared with the living ones before use.
    scheduler.After(this, seconds, [this, obj] {
        for (const auto& b : objects_)
            if (b.get() == obj) return Destroy(obj);
    });
}

bool Engine::IsDying(const Behaviour* b) const {
    return std::find(dying_.begin(), dying_.end(), b) != dying_.end();
}

void Engine::ApplySceneChanges() {
    // Requests made by factories and handlers during the loop go into the emptied queue and wait
    // for the next frame. With A loaded, "load B, unload A" goes from {A} to {A, B} to {B}, and
    // the handlers are told of B twice.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [load, name] : pending) {
        if (load) {
            auto f = factories_.find(name);
            if (f == factories_.end()) {
                log.Error("no scene named " + name);
                continue;
            }
            if (IsSceneLoaded(name)) continue;
            loaded_.push_back(name);
            loading_ = name;
            f->second(*this);
            loading_.clear();
        } else {
            if (!IsSceneLoaded(name)) continue;
            std::erase(loaded_, name);
            for (auto& b : objects_)
                if (b->scene == name && !b->keepAcrossScenes) Destroy(b.get());
        }
        const std::string active = ActiveScene();
        // Goes by index because a handler may adopt objects and move the vector's storage; those
        // newcomers are told as well.
        for (size_t i = 0; i < objects_.size(); ++i)
            if (!IsDying(objects_[i].get())) objects_[i]->OnActiveSceneChanged(active);
    }
}

void Engine::Frame(double elapsed) {
    elapsed = std::max(0.0, elapsed);
    const float dt = static_cast<float>(std::min(elapsed, kLongestAnimationStep));
    dt_ = dt;
    time_ += elapsed;
    ++frameCount_;
    animating_ = animatingSlowly_ = false;
    MakeInterfaceCurrent();
    if (!pending_.empty()) ApplySceneChanges();
    if (!pendingGlyphs_.empty()) BuildPendingGlyphs();

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize =
        ImVec2(static_cast<float>(camera.screenWidth), static_cast<float>(camera.screenHeight));
    // The interface's drawing finds the screen's density here (SceneScale).
    io.UserData = &camera;
    io.DeltaTime = dt > 0 ? dt : 1e-4f;
    io.MousePos = ImVec2(input.pointer.x, input.pointer.y);
    io.MouseDown[0] = input.pointerDown || input.pressed;
    io.MouseWheel = input.wheel;
    if (!input.text.empty()) io.AddInputCharactersUTF8(input.text.c_str());
    io.KeysDown[1] = input.keyBackspace;
    io.KeysDown[2] = input.keyEnter;
    io.KeysDown[4] = input.keyLeft;
    io.KeysDown[5] = input.keyRight;
    io.KeysDown[6] = input.keyDelete;
    // Typing keeps Tab and Return its own; otherwise Tab steps through the
    // buttons as the arrows do and Return presses as Space does.
    const bool typing = io.WantTextInput;
    const bool navigating = interfaceTakesKeys && !typing;
    const bool backTab = input.KeyWent("shift+tab");
    const bool tab = (input.keyTab || input.KeyWent("tab")) && !backTab;
    io.KeysDown[3] = typing && (tab || backTab);
    io.KeysDown[7] = navigating && (input.KeyWent("up") || backTab);
    io.KeysDown[8] = navigating && (input.KeyWent("down") || tab);
    io.KeysDown[9] = navigating && (input.KeyWent("space") || input.keyEnter);
    if (!navigating && !typing) io.KeysDown[4] = io.KeysDown[5] = false;
    // A key answers from the focus a dialog gave its first button even while
    // the pointer had put the keyboard's mark away.
    if (navigating &&
        (io.KeysDown[4] || io.KeysDown[5] || io.KeysDown[7] || io.KeysDown[8] || io.KeysDown[9]))
        GImGui->NavDisableHighlight = false;
    if (!io.Fonts->IsBuilt()) io.Fonts->Build();
    ImGui::NewFrame();
    input.overInterface = io.WantCaptureMouse || PointerOverAnyWindow(io.MousePos);

    // Objects created by others' handlers start in the frame after.
    const size_t count = objects_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = objects_[i].get();
        if (!b->started && !IsDying(b)) {
            b->started = true;
            b->Start();
        }
    }
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = objects_[i].get();
        if (b->started && !IsDying(b)) b->Update(dt);
    }
    scheduler.RunDue(time_);
    if (http) http->Poll();
    textInputArea.reset();
    for (size_t i = 0; i < objects_.size(); ++i) {
        Behaviour* b = objects_[i].get();
        if (b->started && !IsDying(b)) b->OnGui();
    }
    ImGui::Render();
    if (ImGui::GetIO().WantTextInput) animating_ = true;
    // A button acts on the frame that sees the pointer up. A press and its
    // release taken in one batch (a quick click, a fast tap) show the
    // interface only the press in this frame, so one more frame must run
    // for the release, though nothing else moves.
    if (input.pressed || input.released) animating_ = true;
    input.EndFrame();

    if (!dying_.empty()) {
        std::set<Behaviour*> dead(dying_.begin(), dying_.end());
        dying_.clear();
        std::erase_if(objects_, [&](const auto& b) { return dead.count(b.get()) != 0; });
    }
}

// Objects that have not started yet hear this too, unlike the back key and a resize.
void Engine::SendFocus(bool hasFocus) {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!IsDying(objects_[i].get())) objects_[i]->OnApplicationFocus(hasFocus);
}

void Engine::SendPause(bool paused) {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!IsDying(objects_[i].get())) objects_[i]->OnApplicationPause(paused);
}

// Asks in order of adoption, and the first object to take the key ends the search.
bool Engine::SendBackKey() {
    const std::string active = ActiveScene();
    for (size_t i = 0; i < objects_.size(); ++i) {
        Behaviour* b = objects_[i].get();
        if (b->started && !IsDying(b) && b->scene == active && b->OnBackKey()) return true;
    }
    return false;
}

bool Engine::StepBetweenFrames(double elapsed) {
    if (Animating() || !pending_.empty() || (http && http->Busy())) return true;
    for (const auto& b : objects_)
        if (!b->started) return true;
    const double at = time_ + std::max(0.0, elapsed);
    if (scheduler.LoudStepDue(at)) return true;
    time_ = at;
    return scheduler.RunDue(at);
}

std::optional<double> Engine::NextWakeIn() const {
    if (Animating() || !pending_.empty()) return 0.0;
    for (const auto& b : objects_)
        if (!b->started) return 0.0;
    std::optional<double> wake = scheduler.NextDueIn(time_);
    // Answers are taken in frames: look often while a request is out,
    // without spinning.
    if (http && http->Busy()) wake = std::min(wake.value_or(kHttpPollPeriod), kHttpPollPeriod);
    return wake;
}

bool Engine::SetInterfaceFont(const FontFile& font, float pixelSize,
                              const std::string& characters) {
    MakeInterfaceCurrent();
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(characters.c_str(), characters.c_str() + characters.size());
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    // ImGui keeps a pointer to the ranges until the atlas is built, so they are copied into a
    // member that outlives this call.
    glyphRanges_.assign(ranges.begin(), ranges.end());
    if (!BuildInterfaceFont(font, pixelSize)) return false;
    interfaceFont = font;
    // Kept as a share of the screen height so that a resize can scale it: 24 pixels at 960 is
    // 0.025, which gives 48 at 1920.
    fontPixelsPerScreenPixel_ = camera.screenHeight > 0 ? pixelSize / camera.screenHeight : 0;
    return true;
}

bool Engine::BuildInterfaceFont(const FontFile& font, float pixelSize) {
    MakeInterfaceCurrent();
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.FontNo = font.index;
    config.OversampleH = 2;
    // Drops every font and glyph, so glyphRanges_ must list all characters wanted, not just the
    // new ones.
    io.Fonts->Clear();
    if (!io.Fonts->AddFontFromFileTTF(font.path.c_str(), pixelSize, &config, glyphRanges_.data())) {
        // Leaves ImGui's built-in font in place of the one that failed to load; Frame builds the
        // atlas if it is still unbuilt.
        io.Fonts->AddFontDefault();
        return false;
    }
    io.Fonts->Build();
    io.Fonts->SetTexID(nullptr);  // the platform uploads the new atlas
    return true;
}

void Engine::AddInterfaceGlyphs(const std::string& text) {
    if (!interfaceFont || !ImGui::GetCurrentContext()) return;
    const ImFont* font =
        ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        p += n;
        // The atlas holds 16-bit characters; one the font lacks stays asked.
        if (c < 0x20 || c > 0xFFFF || (font && font->FindGlyphNoFallback(static_cast<ImWchar>(c))))
            continue;
        // insert reports false for a character asked for before, so one the font file lacks causes
        // one rebuild rather than one each time its text appears.
        if (askedGlyphs_.insert(static_cast<ImWchar>(c)).second) {
            pendingGlyphs_.push_back(static_cast<ImWchar>(c));
            animating_ = true;  // the frame that shows them
        }
    }
}

void Engine::BuildPendingGlyphs() {
    ImFontGlyphRangesBuilder builder;
    // Starts from the ranges in use, so earlier glyphs survive the rebuild. AddRanges reads up to
    // a terminating zero, which the list stored by SetInterfaceFont has.
    builder.AddRanges(glyphRanges_.data());
    for (ImWchar c : pendingGlyphs_) builder.AddChar(c);
    pendingGlyphs_.clear();
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    glyphRanges_.assign(ranges.begin(), ranges.end());
    if (interfaceFont && fontPixelsPerScreenPixel_ > 0)
        BuildInterfaceFont(*interfaceFont, fontPixelsPerScreenPixel_ * camera.screenHeight);
    animating_ = true;
}

void Engine::ResizeScreen(int width, int height) {
    // A height of zero would make the camera's units per pixel divide by zero.
    if (width <= 0 || height <= 0) return;
    if (width == camera.screenWidth && height == camera.screenHeight) return;
    // The camera changes first, so OnScreenResized handlers lay out with the new size.
    camera.SetScreen(width, height, camera.dpi);
    // Text is drawn from the atlas at its own size: a window grown to twice
    // the height would otherwise show blurred letters.
    if (interfaceFont && fontPixelsPerScreenPixel_ > 0)
        BuildInterfaceFont(*interfaceFont, fontPixelsPerScreenPixel_ * height);
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->started && !IsDying(objects_[i].get())) objects_[i]->OnScreenResized();
    animating_ = true;
}

}  // namespace pellumo::engine
