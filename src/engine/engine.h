// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/announcer.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/fonts.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/sounds.h"
#include "engine/sprite_sheet.h"
#include "engine/system_services.h"

namespace pellumo::engine {

// The facilities a platform hands the game, and the frame step that drives
// them. The platform pushes time and input in; nothing here reads a clock.
class Engine {
  public:
    Engine();
    ~Engine();
    // Destroys every object and drawable while the facilities still exist.
    void Shutdown();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- time -------------------------------------------------------------
    // Seconds since 1970 (UTC), with fraction: the platform's wall clock as of
    // this frame.
    double WallTime() const { return wallTime_; }
    // Seconds since the engine started: the sum of the frames' elapsed
    // times, which timed steps keep to.
    double Time() const { return time_; }
    // The step of this frame's animations: the elapsed time, clamped so that
    // a long pause does not jump a moving tile to its end at once.
    float DeltaTime() const { return dt_; }
    static constexpr double kLongestAnimationStep = 0.1;
    void SetWallTime(double seconds) { wallTime_ = seconds; }

    // --- facilities --------------------------------------------------------
    Scheduler scheduler;
    InputState input;
    Camera camera;
    Random random;
    Node world;  // everything drawn in world units
    SpriteSheet sheet;
    std::filesystem::path assetsDir;
    std::filesystem::path dataDir;
    Audio* audio = nullptr;
    // What the game says aloud; nothing while speech is off.
    std::unique_ptr<Announcer> announcer;
    void Announce(const std::string& text, AnnouncePriority priority = AnnouncePriority::Normal,
                  bool mayInterrupt = false) {
        if (announcer && !text.empty()) announcer->Say({text, priority, mayInterrupt});
    }
    Preferences* preferences = nullptr;
    HttpClient* http = nullptr;
    SystemServices* system = nullptr;
    // The host's: draws the tiles from the sheet of the colour-vision palette
    // or the standard one, every sprite keeping its name; false, the sheet in
    // use kept, when it cannot. None where nothing is drawn.
    std::function<bool(bool colourVision)> useTileSheet;
    // This game's log; without a sink of its own it writes to the process's.
    Logger log;
    // The game's settings and sound effects, over `preferences` and `audio`.
    Settings settings() const { return Settings(preferences); }
    Sounds sounds() const { return Sounds(audio, settings()); }

    // --- scenes and objects -------------------------------------------------
    using SceneFactory = std::function<void(Engine&)>;
    void RegisterScene(const std::string& name, SceneFactory factory);
    // Loads or unloads between frames, so a scene may unload itself from its
    // own handler. Loading adds the scene on top and makes it active.
    void LoadScene(const std::string& name);
    void UnloadScene(const std::string& name);
    bool IsSceneLoaded(const std::string& name) const;
    const std::string& ActiveScene() const;
    // Creates an object in the scene being loaded (or the active one).
    template <class T, class... Args>
    T* Spawn(Args&&... args) {
        auto obj = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = obj.get();
        Adopt(std::move(obj));
        return raw;
    }
    void Adopt(std::unique_ptr<Behaviour> obj);
    // Destroyed at the end of the frame; its timed steps are cancelled now.
    void Destroy(Behaviour* obj);
    void DestroyAfter(Behaviour* obj, double seconds);
    template <class T>
    T* Find() const {
        for (const auto& b : objects_)
            if (auto* t = dynamic_cast<T*>(b.get()); t && !IsDying(b.get())) return t;
        return nullptr;
    }

    // --- the frame ----------------------------------------------------------
    // One frame, `elapsed` seconds after the last.
    void Frame(double elapsed);
    // Between frames, `elapsed` seconds after the last: when only quiet
    // steps are due, runs them and moves the clock on. True when a frame is
    // needed now: something else is due, or a quiet step changed what is shown.
    bool StepBetweenFrames(double elapsed);
    void SendFocus(bool hasFocus);
    void SendPause(bool paused);
    // The back key to the active scene's objects; true when one took it.
    bool SendBackKey();
    // Something moves: the desktop loop keeps drawing instead of waiting.
    void KeepAnimating() { animating_ = true; }
    // Something changes so slowly that fewer frames show it as well (a
    // tile's pulse): the loop keeps drawing, at its slower pace while
    // nothing else moves.
    void KeepAnimatingSlowly() { animatingSlowly_ = true; }
    bool Animating() const { return animating_ || animatingSlowly_; }
    bool AnimatingOnlySlowly() const { return animatingSlowly_ && !animating_; }
    // Seconds after the last frame until the engine needs one again when
    // nothing animates; nothing when only input can change anything.
    std::optional<double> NextWakeIn() const;
    static constexpr double kHttpPollPeriod = 1.0 / 60;

    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // --- interface ------------------------------------------------------------
    // Whether the arrows, Tab, Space and Return move through the interface's
    // buttons and press them; off while the game's board takes those keys.
    bool interfaceTakesKeys = true;
    // The font of the interface, with the glyphs of `characters` (UTF-8).
    bool SetInterfaceFont(const FontFile& font, float pixelSize, const std::string& characters);
    std::optional<FontFile> interfaceFont;
    // Text the interface is about to show that may hold characters beyond the
    // language files' (a name typed or sent by the server): the atlas gains
    // the ones the font has before the next frame. Call it from OnGui.
    void AddInterfaceGlyphs(const std::string& text);
    // Makes this engine's interface context the one Dear ImGui draws with.
    void MakeInterfaceCurrent() const;
    // Where the input that holds the keyboard was drawn in the last frame
    // (screen pixels), so that the system's input method puts its
    // candidate window beside it; nothing while no input holds it. Whoever
    // draws the input sets it each frame.
    std::optional<Rect> textInputArea;

    // --- the screen -------------------------------------------------------------
    // The window took a new size: the camera, the interface font and every
    // object's layout follow (`Behaviour::OnScreenResized`). Between frames.
    void ResizeScreen(int width, int height);
    int FrameCount() const { return frameCount_; }

  private:
    void ApplySceneChanges();
    bool IsDying(const Behaviour* b) const;

    double wallTime_ = 0;
    double time_ = 0;
    float dt_ = 0;
    int frameCount_ = 0;
    bool animating_ = false;
    bool animatingSlowly_ = false;
    bool quitRequested_ = false;
    std::map<std::string, SceneFactory> factories_;
    std::vector<std::string> loaded_;                    // bottom to top
    std::vector<std::pair<bool, std::string>> pending_;  // load (true) or unload
    std::string loading_;
    std::vector<std::unique_ptr<Behaviour>> objects_;
    std::vector<Behaviour*> dying_;
    std::vector<ImWchar> glyphRanges_;
    std::set<ImWchar> askedGlyphs_;       // each character is asked for once
    std::vector<ImWchar> pendingGlyphs_;  // asked in this frame, built before the next
    void BuildPendingGlyphs();
    ImGuiContext* imgui_ = nullptr;
    float fontPixelsPerScreenPixel_ = 0;  // the interface font follows the screen's height
    bool BuildInterfaceFont(const FontFile& font, float pixelSize);
};

}  // namespace pellumo::engine
