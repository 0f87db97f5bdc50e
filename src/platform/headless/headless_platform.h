// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/system_services.h"
#include "platform/render/renderer.h"

namespace pellumo::platform {

// The game without a window: a clock that moves only when told, a fixed
// frame step, pictures drawn by SDL's software renderer into memory.
class HeadlessPlatform {
public:
    static constexpr float kFrameStep = 1.f / 60.f;

    // Nothing and a reason when the drawing surface cannot be made.
    static std::unique_ptr<HeadlessPlatform> Create(int width, int height, std::string* error);
    ~HeadlessPlatform();

    Renderer& renderer() { return *renderer_; }
    engine::RecordingAudio& audio() { return audio_; }
    engine::RecordingSystemServices& system() { return system_; }

    // Runs frames of kFrameStep until `seconds` of simulated time have passed
    // (at least one frame).
    void Advance(engine::Engine& engine, double seconds);
    void Frame(engine::Engine& engine);
    double wallTime = 0;  // seconds since 1970 of the simulated clock

    // Draws the current frame and writes it as PNG.
    bool Screenshot(engine::Engine& engine, const std::string& path, std::string* error);

private:
    HeadlessPlatform() = default;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    engine::RecordingAudio audio_;
    engine::RecordingSystemServices system_;
};

}  // namespace pellumo::platform
