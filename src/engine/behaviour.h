// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace pellumo::engine {

class Engine;
class Logger;

// A per-scene object the engine calls: once at start, every frame, for the
// interface, and on application and scene events.
class Behaviour {
  public:
    virtual ~Behaviour();
    // Right after the engine adopts the object: the first moment `E()` is
    // there. Start follows in the next frame.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void OnGui() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnActiveSceneChanged(const std::string& /*sceneName*/) {}
    // The back key, with no dialog open, reaches the objects of the active
    // scene; true when this one took it (a scene's Back button does).
    virtual bool OnBackKey() { return false; }
    // The screen (the window) has a new size; lay out again for it.
    virtual void OnScreenResized() {}

    // The engine that runs this object, from the moment it is adopted (so
    // not yet in its constructor). Each object reaches its own engine, never
    // a process-wide one, so two games can run side by side.
    Engine& E() const { return *engine_; }
    Engine* engine() const { return engine_; }
    // Its engine's log; the process's before it is adopted.
    const Logger& log() const;

    // Kept when its scene is unloaded (the game state under the menus).
    bool keepAcrossScenes = false;
    std::string scene;
    bool started = false;

  private:
    friend class Engine;
    Engine* engine_ = nullptr;
};

}  // namespace pellumo::engine
