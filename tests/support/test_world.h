// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace pellumo::testing {

// An engine with a 540x960 screen, a tile sheet of 47 sprites of 120x156
// pixels (tiles of 1 x 1.3 units), settings in memory and recorded sound.
// Frames advance a simulated clock by 1/60 s.
class TestWorld {
  public:
    TestWorld();
    ~TestWorld();

    engine::Engine engine;
    engine::Preferences preferences;
    engine::RecordingAudio audio;
    engine::RecordingSystemServices system;
    std::vector<std::string> logLines;  // what this game logged, instead of stderr

    void Frame(float dt = 1.f / 60.f);
    void Advance(double seconds);  // frames of 1/60 s
};

}  // namespace pellumo::testing
