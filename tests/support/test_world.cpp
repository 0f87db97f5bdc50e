// SPDX-License-Identifier: Apache-2.0
#include "support/test_world.h"

#include <cmath>
#include <string>

namespace pellumo::testing {

// Sets up an engine on fixed inputs (random seed, start time, screen and sheet) and steps it by
// hand, so that a run can be repeated. Advance goes through Frame, which moves the wall clock and
// the engine by the same dt.
TestWorld::TestWorld() {
    engine.log.SetSink(
        [this](engine::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    engine.camera.SetScreen(540, 960, 160);
    engine.camera.orthographicSize = 40;
    engine.preferences = &preferences;
    engine.audio = &audio;
    engine.system = &system;
    engine.random.Seed(1);
    engine.SetWallTime(1767225600.0);  // 2026-01-01 00:00 UTC
    for (int i = 0; i < 47; ++i) {
        // Eight sprites to a row: sprite 10 sits at x 240, y 156.
        engine.sheet.sprites.push_back(
            {"majiangtile-ipadhd_" + std::to_string(i), (i % 8) * 120, (i / 8) * 156, 120, 156});
        engine.sheet.byName[engine.sheet.sprites.back().name] = i;
    }
    engine.sheet.pixelsPerUnit = 120;
}

TestWorld::~TestWorld() {
    // Must happen here: the preferences, sound, system services and log lines the engine uses are
    // declared after it, so they are destroyed before it.
    engine.Shutdown();
}

void TestWorld::Frame(float dt) {
    engine.SetWallTime(engine.WallTime() + dt);
    engine.Frame(dt);
}

void TestWorld::Advance(double seconds) {
    long frames = std::lround(seconds * 60);
    for (long i = 0; i < frames; ++i) Frame();
}

}  // namespace pellumo::testing
