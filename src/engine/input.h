// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace pellumo::engine {

// What the pointer and keys did, filled by the platform before each frame
// and read by both the game and the interface.
struct InputState {
    Vec2 pointer;  // screen pixels
    bool pointerDown = false;
    bool pressed = false;        // went down this frame
    bool released = false;       // went up this frame
    bool overInterface = false;  // the interface wants the pointer
    bool backPressed = false;
    float wheel = 0;
    std::string text;  // typed this frame, UTF-8
    bool keyBackspace = false, keyEnter = false, keyTab = false, keyLeft = false, keyRight = false,
         keyDelete = false;
    // Every key that went down this frame by its name: "up", "return",
    // "space", "n", "f1", "ctrl+z"... (lower case; Ctrl gives the prefix).
    // The game's keyboard play reads these; the interface reads the flags.
    std::vector<std::string> keys;

    void PressKey(const std::string& name) { keys.push_back(name); }
    bool KeyWent(const std::string& name) const {
        for (const auto& k : keys)
            if (k == name) return true;
        return false;
    }

    void Press(float x, float y) {
        pointer = {x, y};
        if (!pointerDown) pressed = true;
        pointerDown = true;
    }
    void Move(float x, float y) { pointer = {x, y}; }
    void Release(float x, float y) {
        pointer = {x, y};
        if (pointerDown) released = true;
        pointerDown = false;
    }
    void EndFrame() {
        pressed = released = backPressed = false;
        wheel = 0;
        text.clear();
        keys.clear();
        keyBackspace = keyEnter = keyTab = keyLeft = keyRight = keyDelete = false;
    }
};

}  // namespace pellumo::engine
