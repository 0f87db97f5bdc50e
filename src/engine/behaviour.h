#pragma once

#include <string>

namespace pellumo::engine {

// A per-scene object the engine calls: once at start, every frame, for the
// interface, and on application and scene events.
class Behaviour {
  public:
    virtual ~Behaviour();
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

    // Kept when its scene is unloaded (the game state under the menus).
    bool keepAcrossScenes = false;
    std::string scene;
    bool started = false;
};

}  // namespace pellumo::engine
