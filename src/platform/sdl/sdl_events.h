// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>

#include "engine/engine.h"
#include "platform/render/renderer.h"

namespace pellumo::platform {

// One SDL event as the game's input, window and pause events: the desktop
// window and the browser's canvas share it. True when the game should see
// it in a frame.
bool HandleSdlEvent(engine::Engine& engine, Renderer& renderer, const SDL_Event& e);

// A game controller's button as the key it stands for (nothing for the
// buttons that stand for none).
void PressControllerButton(engine::InputState& in, Uint8 button);

}  // namespace pellumo::platform
