// SPDX-License-Identifier: Apache-2.0
// The toolbar, the option scene and the coins through the driver of the
// real program, headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/script_run.h"

namespace {

namespace fs = std::filesystem;

// Gives the driver a script and the name of the installing store, and returns one JSON answer per
// command in script order. The single quotes keep the option's value present for an empty store,
// as --store ''.
std::vector<nlohmann::json> RunScript(const std::string& script, const std::string& store) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script,
                                           "--store '" + store + "'");
}

TEST(ToolbarDriver, ButtonsSliderTogglesAndScenes) {
    // The numbers beside the commands are the indices used on the answers below, so adding or
    // removing a command shifts every later one. The store name matters too: with the Play
    // installer the BrioScoreCenter toggle is shown and can be flipped.
    const auto a = RunScript(
        "state\n"                    // 0
        "button Option\n"            // 1
        "state\n"                    // 2
        "slider 0\n"                 // 3
        "toggle BrioScoreCenter\n"   // 4
        "toggle CoinConfirmation\n"  // 5: hidden
        "state\n"                    // 6
        "back\n"                     // 7
        "wait 0.6\n"                 // 8
        "state\n"                    // 9
        "scene Store\n"              // 10
        "back\n"                     // 11
        "slider 0.5\n",              // 12: no option scene
        "com.android.vending");
    ASSERT_EQ(a.size(), 13u);
    // A discarded value is what the JSON parser leaves for text it could not read, so a garbled
    // answer stops the test here.
    for (const auto& j : a) ASSERT_FALSE(j.is_discarded());

    // Before the first deal no game has finished and none is in play, so New and End are off.
    const nlohmann::json fresh = {{"New", false}, {"Start", true},  {"End", false},
                                  {"Info", true}, {"Option", true}, {"Demo", true}};
    for (const auto& [name, on] : fresh.items()) EXPECT_EQ(a[0]["toolbar"][name], on) << name;
    EXPECT_EQ(a[0]["coins"], 0);
    EXPECT_EQ(a[0]["sound"], 1);

    EXPECT_EQ(a[2]["scene"], "OptionScene");
    EXPECT_EQ(a[2]["option"]["slider"], 0.5);
    EXPECT_EQ(a[2]["option"]["BrioScoreCenter"]["shown"], true);
    EXPECT_EQ(a[2]["option"]["BrioScoreCenter"]["on"], true);
    EXPECT_EQ(a[2]["option"]["GooglePlay"]["shown"], false);

    EXPECT_EQ(a[3]["ok"], true);
    EXPECT_EQ(a[4]["ok"], true);
    EXPECT_TRUE(a[5].contains("error"));
    // Moving the slider to 0 also turns the sound switch off and clears the toolbar's mark.
    EXPECT_EQ(a[6]["sound"], 0);
    EXPECT_EQ(a[6]["volume"], 0);
    EXPECT_EQ(a[6]["soundMark"], false);
    EXPECT_EQ(a[6]["option"]["BrioScoreCenter"]["on"], false);
    // Nobody touched this hidden toggle. Switching BrioScoreCenter off turned it on, because the
    // two are kept opposite.
    EXPECT_EQ(a[6]["option"]["GooglePlay"]["on"], true);

    EXPECT_EQ(a[7]["scene"], "MahjongScene");
    EXPECT_EQ(a[9]["toolbarShown"], true);
    EXPECT_EQ(a[9]["toolbar"]["Start"], true);
    EXPECT_EQ(a[10]["scene"], "StoreScene");
    EXPECT_EQ(a[11]["scene"], "MahjongScene");
    // By now the game scene is active again, so there is no slider to move.
    EXPECT_TRUE(a[12].contains("error"));
}

// A number with anything after it is no number: the command is refused and nothing moves.
TEST(ToolbarDriver, NumbersWithTrailingTextAreRefused) {
    const auto a = RunScript(
        "tap 5x\n"
        "where cell 3x\n"
        "choose 1x\n"
        "button Option\n"
        "slider 0.5x\n"
        "state\n",
        "");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0]["error"], "tap needs a cell from 1 to 144");
    EXPECT_EQ(a[1]["error"], "where cell needs a cell from 1 to 144");
    EXPECT_TRUE(a[2].contains("error"));
    EXPECT_EQ(a[4]["error"], "slider needs a value from 0 to 1");
    EXPECT_EQ(a[5]["option"]["slider"], 0.5);
}

// What the player sees besides colour, through the driver: the current
// tile's outline on exactly one tile, the count on the Time button, and the
// colour-vision switch kept across a restart.
TEST(ToolbarDriver, CueCountAndColourVisionSwitch) {
    const auto a = RunScript(
        "wait 0.6\n"
        "button Start\n"
        "wait 2\n"
        "state\n"  // 3
        "next\n"
        "wait 0.1\n"
        "state\n"  // 6
        "scene Option\n"
        "toggle ColourVision\n"
        "state\n"  // 9
        "back\n"
        "restart\n"
        "scene Option\n"
        "state\n",  // 13
        "");
    ASSERT_EQ(a.size(), 14u);
    // Returns the indices rather than a count, so that the tests below can check both that one
    // tile carries the cue and whether it is still the same tile.
    auto current = [](const nlohmann::json& state) {
        std::vector<int> out;
        for (const auto& t : state["tiles"])
            if (t["cue"] == "cue-current") out.push_back(t["index"]);
        return out;
    };
    // stoi reads the leading digits and stops at the text after them, so "3 more" gives 3.
    auto left = [](const nlohmann::json& state) {
        return std::stoi(state["kindLeft"].get<std::string>());
    };
    ASSERT_EQ(current(a[3]).size(), 1u);
    ASSERT_EQ(current(a[6]).size(), 1u);
    EXPECT_NE(a[3]["kindLeft"].get<std::string>().find(" more"), std::string::npos);
    // The counts compare only while the cue stays on the same tile. If the removal moved it, the
    // second count may belong to another kind.
    if (current(a[6]) == current(a[3])) {
        EXPECT_EQ(left(a[6]), left(a[3]) - 1) << "one of the kind taken";
    }
    EXPECT_EQ(a[9]["option"]["ColourVision"]["on"], true);
    EXPECT_EQ(a[13]["option"]["ColourVision"]["on"], true) << "kept in the preferences";
}

}  // namespace
