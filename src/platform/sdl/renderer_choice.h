// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace pellumo::platform {

// How the window draws: SDL's accelerated renderer where a graphics card
// does the work, else its software renderer into the window's surface.
enum class RendererChoice { Automatic, Software, Accelerated };

// "auto", "software" or "accelerated"; nothing for anything else.
std::optional<RendererChoice> ParseRendererChoice(const std::string& text);

struct WindowRenderer {
    SDL_Renderer* renderer = nullptr;
    bool drawsIntoWindowSurface = false;  // the software renderer on the window's surface
    std::string description;              // what was chosen and why, for the log
};

// Makes the renderer for `window`. Automatic takes the accelerated renderer
// only where the machine has a graphics card and the driver is not a GL
// drawn by the processor, which is slower than SDL's own software renderer
// and costs far more memory. SDL_RENDER_DRIVER in the environment still wins.
WindowRenderer CreateWindowRenderer(SDL_Window* window, RendererChoice choice);

// Whether a GL renderer's name says the processor draws it (llvmpipe and kin).
bool IsSoftwareGl(const std::string& glRenderer);

}  // namespace pellumo::platform
