// SPDX-License-Identifier: Apache-2.0
// Speech where Speech Dispatcher is missing: the game stays silent and says
// why, and the engine's announcements go nowhere without an announcer.
#include "engine/announcer.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace pellumo::engine {
namespace {

TEST(Announcer, AMissingSpeechLibraryLeavesTheGameSilentWithAReason) {
    std::string why;
    EXPECT_EQ(OpenSpeechDispatcher("libpellumo-no-such-speech.so.2", &why), nullptr);
    EXPECT_NE(why.find("no speech"), std::string::npos) << why;
}

TEST(Announcer, TheEngineSaysOnlyThroughItsAnnouncerAndNeverBlankLines) {
    Engine engine;
    engine.Announce("nobody hears this");
    auto recorder = std::make_unique<RecordingAnnouncer>();
    RecordingAnnouncer* said = recorder.get();
    engine.announcer = std::move(recorder);
    engine.Announce("Row 1, column 2: East wind", AnnouncePriority::High, true);
    engine.Announce("");
    ASSERT_EQ(said->said.size(), 1u);
    EXPECT_EQ(said->said[0].text, "Row 1, column 2: East wind");
    EXPECT_EQ(said->said[0].priority, AnnouncePriority::High);
    EXPECT_TRUE(said->said[0].mayInterrupt);
}

}  // namespace
}  // namespace pellumo::engine
