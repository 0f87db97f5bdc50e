// The real program plays a game to its end from a script, and the driver's
// view of the end-of-game display follows the timeline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/script_run.h"
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> RunScript(const std::string& script) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script);
}

TEST(EndOfGameScript, StateFollowsTheDisplayToTheCertificate) {
    std::string script = "wait 0.5\nbutton Start\nwait 1\n";
    for (int i = 0; i < 106; ++i) script += "next\n";
    // Each wait lands 0.1 s after a moment of the timeline, counted from the
    // last tile: 5.6 s the last entry, 6.6 the fill, 7.6 red, 8.6 the flight,
    // 10.6 the certificate.
    const char* waits[] = {"0.1", "5.6", "1", "1", "1", "2"};
    for (const char* w : waits) script += std::string("wait ") + w + "\nstate\n";
    script += "quit\n";
    const auto answers = RunScript(script);
    ASSERT_EQ(answers.size(), 3u + 106 + 2 * std::size(waits) + 1);
    struct Expect {
        const char* phase;
        int characterTiles, fillTiles, fillShown, redTiles, fillMoving;
        bool certificate;
    } expect[] = {
        {"character", 0, 0, 0, 0, 0, false},      {"character", 38, 0, 0, 0, 0, false},
        {"fill", 38, 106, 106, 0, 0, false},      {"red", 38, 106, 106, 38, 0, false},
        {"flying", 38, 106, 106, 38, 106, false}, {"certificate", 38, 106, 0, 38, 0, true},
    };
    for (size_t k = 0; k < std::size(expect); ++k) {
        SCOPED_TRACE(k);
        const auto& state = answers[3 + 106 + 2 * k + 1];
        ASSERT_TRUE(state.contains("endDisplay")) << state.dump().substr(0, 200);
        const auto& d = state["endDisplay"];
        EXPECT_EQ(state["stage"], 4);
        EXPECT_EQ(d["phase"], expect[k].phase);
        EXPECT_EQ(d["characterTiles"], expect[k].characterTiles);
        EXPECT_EQ(d["fillTiles"], expect[k].fillTiles);
        EXPECT_EQ(d["fillShown"], expect[k].fillShown);
        EXPECT_EQ(d["redTiles"], expect[k].redTiles);
        EXPECT_EQ(d["fillMoving"], expect[k].fillMoving);
        EXPECT_EQ(d["certificate"], expect[k].certificate);
    }
    const auto& last = answers[answers.size() - 2];
    const auto& lines = last["endDisplay"]["lines"];
    EXPECT_EQ(lines["title"], "Certificate");
    EXPECT_EQ(lines["userName"], "-");
    EXPECT_EQ(lines["lastScore"], last["clock"]);
}

}  // namespace
