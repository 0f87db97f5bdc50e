// SPDX-License-Identifier: Apache-2.0
#include "platform/sdl/sdl_events.h"

#include <cctype>
#include <string>

namespace pellumo::platform {
namespace {

// The name the game's key bindings use: SDL's own in lower case, with
// "ctrl+" before it while Ctrl (or the command key) is held.
std::string KeyName(const SDL_Keysym& key) {
    std::string name = SDL_GetKeyName(key.sym);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Shift matters only to Tab: Shift+Tab steps back.
    if (key.sym == SDLK_TAB && (key.mod & KMOD_SHIFT)) name = "shift+" + name;
    if (key.mod & (KMOD_CTRL | KMOD_GUI)) name = "ctrl+" + name;
    return name;
}

// A game controller's buttons as the keys they stand for: the d-pad the
// arrows, A Return, B Back (Escape), Start the Start key.
const char* ControllerKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "right";
        case SDL_CONTROLLER_BUTTON_A:
            return "return";
        case SDL_CONTROLLER_BUTTON_B:
            return "escape";
        case SDL_CONTROLLER_BUTTON_START:
            return "s";
        default:
            return nullptr;
    }
}

}  // namespace

void PressControllerButton(engine::InputState& in, Uint8 button) {
    const char* key = ControllerKey(button);
    if (!key) return;
    const std::string name = key;
    in.PressKey(name);
    in.keyEnter |= name == "return";
    in.keyLeft |= name == "left";
    in.keyRight |= name == "right";
    in.backPressed |= name == "escape";
}

bool HandleSdlEvent(engine::Engine& engine, Renderer& renderer, const SDL_Event& e) {
    auto& in = engine.input;
    switch (e.type) {
        case SDL_QUIT:
            // The system closing the window: the game goes to the background
            // first, as on a phone, so a game in play is kept.
            engine.SendFocus(false);
            engine.SendPause(true);
            engine.Quit();
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) in.Press(e.button.x, e.button.y);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) in.Release(e.button.x, e.button.y);
            return true;
        case SDL_MOUSEMOTION:
            in.Move(e.motion.x, e.motion.y);
            return in.pointerDown || in.overInterface;
        case SDL_MOUSEWHEEL:
            in.wheel += e.wheel.preciseY;
            return true;
        case SDL_TEXTINPUT:
            in.text += e.text.text;
            return true;
        case SDL_KEYDOWN:
            in.PressKey(KeyName(e.key.keysym));
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    in.backPressed = true;
                    break;
                case SDLK_BACKSPACE:
                    in.keyBackspace = true;
                    break;
                case SDLK_RETURN:
                    in.keyEnter = true;
                    break;
                case SDLK_TAB:
                    in.keyTab = true;
                    break;
                case SDLK_LEFT:
                    in.keyLeft = true;
                    break;
                case SDLK_RIGHT:
                    in.keyRight = true;
                    break;
                case SDLK_DELETE:
                    in.keyDelete = true;
                    break;
                case SDLK_v:
                    // Pasting types the clipboard's text into the input that
                    // has the keyboard, as typing it would.
                    if ((e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) && SDL_HasClipboardText()) {
                        if (char* text = SDL_GetClipboardText()) {
                            in.text += text;
                            SDL_free(text);
                        }
                    }
                    break;
                default:
                    break;
            }
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // Opened once, kept open for the run: SDL closes it at its end.
            SDL_GameControllerOpen(e.cdevice.which);
            return false;
        case SDL_CONTROLLERBUTTONDOWN:
            PressControllerButton(in, e.cbutton.button);
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                    renderer.Invalidate();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Resized or maximised: everything is laid out again.
                    engine.ResizeScreen(e.window.data1, e.window.data2);
                    renderer.Invalidate();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    engine.SendFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    engine.SendFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    engine.SendPause(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    engine.SendPause(false);
                    break;
                default:
                    break;
            }
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            engine.SendPause(true);
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            engine.SendPause(false);
            return true;
        default:
            return false;
    }
}

}  // namespace pellumo::platform
