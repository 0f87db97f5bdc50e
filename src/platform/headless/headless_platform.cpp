// SPDX-License-Identifier: Apache-2.0
#include "platform/headless/headless_platform.h"

#include <SDL_image.h>

#include <cmath>
#include <string>

#include "common/atomic_file.h"

namespace pellumo::platform {

// Runs the engine on a simulated clock and draws it into a surface in memory. Create builds a
// chain in which each part uses the one before: the surface, SDL's software renderer drawing into
// it, then the Renderer. Frame and Advance move the game on without drawing; Screenshot draws the
// current state and encodes the surface as PNG. When a step of Create fails, the destructor
// releases what was already made.
std::unique_ptr<HeadlessPlatform> HeadlessPlatform::Create(int width, int height,
                                                           std::string* error) {
    std::unique_ptr<HeadlessPlatform> p(new HeadlessPlatform());
    p->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!p->surface_) {
        if (error) *error = std::string("cannot make a drawing surface: ") + SDL_GetError();
        return nullptr;
    }
    p->sdlRenderer_ = SDL_CreateSoftwareRenderer(p->surface_);
    if (!p->sdlRenderer_) {
        if (error) *error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    p->renderer_ = std::make_unique<Renderer>(p->sdlRenderer_);
    return p;
}

HeadlessPlatform::~HeadlessPlatform() {
    // Reset by hand because members are destroyed only after this body, when the SDL renderer it
    // was built on would already be gone.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void HeadlessPlatform::Frame(engine::Engine& engine) {
    // The wall clock moves first, so the engine runs the frame with the new time.
    wallTime += kFrameStep;
    engine.SetWallTime(wallTime);
    engine.Frame(kFrameStep);
}

// 0.5 s gives 30 frames; 0 s gives one. If the engine has already asked to quit, none runs.
void HeadlessPlatform::Advance(engine::Engine& engine, double seconds) {
    // Count frames rather than summing floats, so 1 s is exactly 60 frames.
    long frames = std::max(1L, std::lround(seconds / kFrameStep));
    for (long i = 0; i < frames && !engine.QuitRequested(); ++i) Frame(engine);
}

bool HeadlessPlatform::Screenshot(engine::Engine& engine, const std::string& path,
                                  std::string* error) {
    renderer_->DrawFrame(engine);
    // SDL may queue drawing commands; presenting carries them out, so the surface holds the
    // picture before it is encoded.
    SDL_RenderPresent(sdlRenderer_);
    // Encoded in memory, then written as every file is, so a failed write
    // leaves no half picture and no stray temporary.
    std::string png;
    SDL_RWops* out = SDL_AllocRW();
    if (!out) {
        if (error) *error = "cannot write " + path + ": out of memory";
        return false;
    }
    // The callbacks are plain function pointers and cannot capture, so the string travels in the
    // stream's user data.
    out->hidden.unknown.data1 = &png;
    out->write = [](SDL_RWops* rw, const void* bytes, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(rw->hidden.unknown.data1)
            ->append(static_cast<const char*>(bytes), size * count);
        // SDL expects the number of objects written, not bytes.
        return count;
    };
    out->close = [](SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    };
    // The final 1 has SDL_image close the stream, which frees `out` through the callback above.
    if (IMG_SavePNG_RW(surface_, out, 1) != 0) {
        if (error) *error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return common::WriteFileAtomic(path, png, error);
}

}  // namespace pellumo::platform
