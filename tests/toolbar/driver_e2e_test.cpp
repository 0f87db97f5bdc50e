// SPDX-License-Identifier: Apache-2.0
// The toolbar, the option scene and the coins through the driver of the
// real program, headless.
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

std::vector<nlohmann::json> RunScript(const std::string& script, const std::string& store) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script,
                                           "--store '" + store + "'");
}

TEST(ToolbarDriver, ButtonsSliderTogglesAndScenes) {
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
    for (const auto& j : a) ASSERT_FALSE(j.is_discarded());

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
    EXPECT_EQ(a[6]["sound"], 0);
    EXPECT_EQ(a[6]["volume"], 0);
    EXPECT_EQ(a[6]["soundMark"], false);
    EXPECT_EQ(a[6]["option"]["BrioScoreCenter"]["on"], false);
    EXPECT_EQ(a[6]["option"]["GooglePlay"]["on"], true);

    EXPECT_EQ(a[7]["scene"], "MahjongScene");
    EXPECT_EQ(a[9]["toolbarShown"], true);
    EXPECT_EQ(a[9]["toolbar"]["Start"], true);
    EXPECT_EQ(a[10]["scene"], "StoreScene");
    EXPECT_EQ(a[11]["scene"], "MahjongScene");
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

}  // namespace
