// SPDX-License-Identifier: Apache-2.0
#include "platform/sdl/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace pellumo::platform {
namespace {

// A DRM render node: a graphics card the kernel drives. Looking for one costs
// nothing, unlike loading a GL stack to ask it.
bool HasGraphicsCard() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// The GL renderer string of an OpenGL renderer, empty for other kinds.
std::string GlRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    const std::string name = info.name;
    if (name != "opengl" && name != "opengles2" && name != "opengles") return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string RendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "?";
}

WindowRenderer Software(SDL_Window* window, const std::string& why) {
    // SDL's software renderer for a window draws into the window's surface,
    // so a frame can send the display only the part that changed; it takes
    // the new surface when the window is resized.
    WindowRenderer r;
    r.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    r.drawsIntoWindowSurface = r.renderer != nullptr;
    r.description = "software renderer (" + why + ")";
    return r;
}

}  // namespace

std::optional<RendererChoice> ParseRendererChoice(const std::string& text) {
    if (text == "auto") return RendererChoice::Automatic;
    if (text == "software") return RendererChoice::Software;
    if (text == "accelerated") return RendererChoice::Accelerated;
    return std::nullopt;
}

bool IsSoftwareGl(const std::string& glRenderer) {
    std::string lower = glRenderer;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "software", "swrast", "swr", "lavapipe"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

WindowRenderer CreateWindowRenderer(SDL_Window* window, RendererChoice choice) {
    if (const char* forced = std::getenv("SDL_RENDER_DRIVER"); forced && *forced) {
        if (std::string(forced) == "software") return Software(window, "SDL_RENDER_DRIVER");
        WindowRenderer r;
        r.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (r.renderer) {
            r.description = RendererName(r.renderer) + " renderer (SDL_RENDER_DRIVER)";
            return r;
        }
        return Software(window, std::string("SDL_RENDER_DRIVER failed: ") + SDL_GetError());
    }
    if (choice == RendererChoice::Software) return Software(window, "chosen");
    if (choice == RendererChoice::Automatic && !HasGraphicsCard())
        return Software(window, "no graphics card");
    WindowRenderer r;
    r.renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r.renderer) return Software(window, std::string("no accelerated one: ") + SDL_GetError());
    const std::string gl = GlRendererOf(r.renderer);
    if (choice == RendererChoice::Automatic && IsSoftwareGl(gl)) {
        SDL_DestroyRenderer(r.renderer);
        return Software(window, "the GL is drawn by the processor: " + gl);
    }
    r.description = RendererName(r.renderer) + " renderer" + (gl.empty() ? "" : " on " + gl);
    return r;
}

}  // namespace pellumo::platform
