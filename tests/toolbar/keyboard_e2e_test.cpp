// SPDX-License-Identifier: Apache-2.0
// Keyboard play through the driver of the real program, headless: the focus
// ring's moves over the board and the tap its key makes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/script_run.h"

namespace {

std::vector<nlohmann::json> RunScript(const std::string& script) {
    return pellumo::testing::RunGameScript(PELLUMO_BINARY, PELLUMO_ASSETS, script);
}

// The keys that bring the ring from cell 1 (where it starts) to `cell` of a
// board 12 cells wide: the first key only shows it.
std::string KeysToCell(int cell) {
    std::string keys = "key right";
    for (int i = 0; i < (cell - 1) % 12; ++i) keys += " right";
    for (int i = 0; i < (cell - 1) / 12; ++i) keys += " down";
    return keys + "\n";
}

TEST(KeyboardPlay, TheRingMovesCellByCellAndWrapsAtTheEdges) {
    struct Case {
        const char* keys;
        int cell;
    };
    const Case cases[] = {
        {"up", 1},                    // the first key only shows the ring
        {"up up", 133},               // off the top: the bottom row
        {"left left", 12},            // off the left: the row's last cell
        {"down right right", 3},      // shown, then two to the right
        {"down down down", 25},       // two rows down
        {"left left right", 1},       // wraps and comes back
        {"down right up up", 122},    // from the top row to the bottom
        {"down left down down", 36},  // the last column
        {"down down up", 1},
    };
    std::string script = "wait 0.5\n";
    for (const Case& c : cases) script += std::string("key ") + c.keys + "\nstate\nrestart\n";
    const auto a = RunScript(script);
    ASSERT_EQ(a.size(), 1 + std::size(cases) * 3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& state = a[2 + i * 3];
        EXPECT_EQ(state["focus"]["cell"], cases[i].cell) << cases[i].keys;
        EXPECT_EQ(state["focus"]["shown"], true) << cases[i].keys;
    }
}

// What the game does after a tap: everything the driver's state says but
// the ring, and the sounds.
nlohmann::json Outcome(const std::vector<nlohmann::json>& a) {
    nlohmann::json state = a.at(a.size() - 2);
    state.erase("focus");
    return {{"state", state}, {"sounds", a.back()}};
}

// Return and Space on the focused cell do what a click there does (a
// finger's press and release in one frame), in each stage of a game: the
// waiting deal, the dealing, play (a removal and a tap that removes
// nothing), the end. Both runs move the ring the same way first, so that
// they take the same frames.
TEST(KeyboardPlay, ActivateTapsTheFocusedCellAsAFingerWould) {
    struct Case {
        const char* name;
        std::string before;
        int cell;  // 0: the cell a player clearing the current kind taps next
    };
    const std::string playing = "wait 0.5\nbutton Start\nwait 6\n";
    const Case cases[] = {
        {"waiting deal", "wait 0.5\n", 30},
        {"dealing", "wait 0.5\nbutton Start\nwait 0.3\n", 30},
        {"a removal", playing, 0},
        {"no removal", playing, 1},
        {"a removal after another", playing + "next\nwait 1\n", 0},
        {"after the end", playing + "button End\nwait 1\nchoose 1\nwait 4\n", 40},
    };
    for (const Case& c : cases) {
        const auto probe = RunScript(c.before + "state\n");
        ASSERT_FALSE(probe.empty()) << c.name;
        const int cell = c.cell ? c.cell : probe.back()["nextCell"].get<int>();
        ASSERT_GT(cell, 0) << c.name;
        const auto where = RunScript(c.before + "where cell " + std::to_string(cell) + "\n");
        const std::string click =
            "click " + where.back()["x"].dump() + " " + where.back()["y"].dump() + "\n";
        // The sounds of what came before are taken first.
        const std::string ring = c.before + KeysToCell(cell) + "sounds\n";
        const std::string after = "wait 1\nstate\nsounds\n";
        const auto clicked = RunScript(ring + click + after);
        for (const char* key : {"return", "space"}) {
            const auto keyed = RunScript(ring + "key " + key + "\n" + after);
            ASSERT_GE(keyed.size(), 3u) << c.name;
            EXPECT_EQ(keyed[keyed.size() - 2]["focus"]["cell"], cell) << c.name;
            EXPECT_EQ(nlohmann::json::diff(Outcome(clicked), Outcome(keyed)),
                      nlohmann::json::array())
                << c.name << " by " << key;
        }
    }
}

// The toolbar's keys press its buttons as a click does, and only when the
// button may be pressed; letters typed while no button waits do nothing.
TEST(KeyboardPlay, ShortcutsPressTheToolbarsButtons) {
    const auto a = RunScript(
        "wait 0.5\n"
        "key n\nstate\n"                       // 2: New waits until a game ends
        "key s\nwait 6\nstate\n"               // 5: dealt and in play
        "next\nwait 1\nnext\nwait 1\nstate\n"  // 10: two removals
        "key u\nwait 1\nstate\n"               // 13: one taken back
        "key ctrl+z\nwait 1\nstate\n"          // 16: and the other
        "key q x\nstate\n"                     // 18: keys of nothing
        "key h\nwait 1\nstate\ndialog\n");     // 21: the hint menu
    ASSERT_EQ(a.size(), 23u);
    EXPECT_EQ(a[2]["stage"], 2);
    EXPECT_EQ(a[2]["toolbar"]["New"], false);
    EXPECT_EQ(a[5]["stage"], 3);
    EXPECT_EQ(a[10]["steps"], 2);
    EXPECT_EQ(a[13]["steps"], 1);
    EXPECT_EQ(a[16]["steps"], 0);
    EXPECT_EQ(a[18]["steps"], 0);
    EXPECT_EQ(a[18]["stage"], 3);
    EXPECT_EQ(a[21]["dialogsOpen"], 1);
    EXPECT_EQ(a[22]["dialogs"][0]["buttons"][0]["command"], "iVanta_NotUseCoinByAskAllHint");
}

// A dialog's buttons answer the keyboard alone: the first answer waits
// under the focus, Tab and the arrows step through the buttons (past the
// last back to the first) and Return or Space presses the focused one.
// Nothing on the board moves meanwhile.
TEST(KeyboardPlay, DialogButtonsAnswerTabArrowsAndReturn) {
    struct Case {
        const char* keys;  // after Escape opened the quit dialog
        bool quits;
    };
    const Case cases[] = {
        {"return", true},
        {"space", true},
        {"tab return", false},  // Cancel
        {"down space", false},
        {"tab tab return", true},
        {"down up return", true},
        {"shift+tab return", false},
        {"right left up return", false},  // the arrows of nothing, then Cancel
    };
    for (const Case& c : cases) {
        const auto a = RunScript(std::string("wait 0.5\nkey back\nwait 0.5\nkey ") + c.keys +
                                 "\nwait 0.5\nstate\n");
        if (c.quits) {
            EXPECT_EQ(a.size(), 4u) << c.keys;  // nothing answers after the quit
            continue;
        }
        ASSERT_EQ(a.size(), 6u) << c.keys;
        EXPECT_EQ(a[5]["dialogsOpen"], 0) << c.keys;
        EXPECT_EQ(a[5]["focus"]["shown"], false) << c.keys;
    }
}

// The option scene's controls take the keys too: its Back, the last of
// them, is reached (more downs stay there) and pressed.
TEST(KeyboardPlay, TheOptionSceneIsLeftByKeys) {
    const auto a = RunScript(
        "wait 0.5\nscene Option\nwait 0.5\nkey down down down down down down down down "
        "return\nwait 0.5\nstate\n");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[1]["scene"], "OptionScene");
    EXPECT_EQ(a[5]["scene"], "MahjongScene");
}

// What speech says in a scripted game, as the recorder keeps it: the
// focused cell with its tile, the current kind and how many of it are left,
// each removal, the time on request.
TEST(KeyboardPlay, SpeechSaysTheCellTheCurrentKindEachRemovalAndTheTime) {
    const auto a = RunScript(
        "wait 0.5\nspeech record\n"
        "key right\nspeech\n"             // 3: the ring shown on the first cell
        "key down\nspeech\n"              // 5
        "button Start\nwait 6\nspeech\n"  // 8: play began: the current kind
        "next\nwait 1\nspeech\n"          // 11: a removal
        "key t\nspeech\n");               // 13: the time
    ASSERT_EQ(a.size(), 14u);
    auto texts = [](const nlohmann::json& j) {
        std::vector<std::string> out;
        for (const auto& line : j["said"]) out.push_back(line["text"]);
        return out;
    };
    EXPECT_EQ(texts(a[3]), std::vector<std::string>{"Row 1, column 1: 1 of characters"});
    EXPECT_EQ(a[3]["said"][0]["interrupts"], true);
    EXPECT_EQ(texts(a[5]), std::vector<std::string>{"Row 2, column 1: 4 of characters"});
    ASSERT_FALSE(texts(a[8]).empty());
    EXPECT_EQ(texts(a[8]).back().rfind("Current: ", 0), 0u) << texts(a[8]).back();
    const auto removal = texts(a[11]);
    ASSERT_EQ(removal.size(), 2u);
    EXPECT_EQ(removal[0].rfind("Removed: ", 0), 0u) << removal[0];
    EXPECT_EQ(removal[1].rfind("Current: ", 0), 0u) << removal[1];
    EXPECT_EQ(texts(a[13]), std::vector<std::string>{"Time: 0:06"});
}

// The speech switch of the option scene is kept in the preferences; where
// Speech Dispatcher is missing (as here) the game stays silent.
TEST(KeyboardPlay, TheSpeechSwitchIsKeptAndSilentWithoutSpeechDispatcher) {
    const auto a = RunScript(
        "wait 0.5\nscene Option\nstate\ntoggle Speech\nstate\nspeech\n"
        "back\nrestart\nwait 0.5\nscene Option\nstate\n");
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[2]["option"]["Speech"]["on"], false);
    EXPECT_EQ(a[4]["option"]["Speech"]["on"], true);
    EXPECT_TRUE(a[5].contains("error"));  // nothing records, nothing speaks
    EXPECT_EQ(a[10]["option"]["Speech"]["on"], true);
}

// A dialog is said as it opens, then each button the focus comes to.
TEST(KeyboardPlay, SpeechSaysADialogAndTheButtonUnderTheFocus) {
    const auto a =
        RunScript("wait 0.5\nspeech record\nkey back\nwait 0.5\nspeech\nkey tab\nspeech\n");
    ASSERT_EQ(a.size(), 7u);
    std::vector<std::string> opened, moved;
    for (const auto& line : a[4]["said"]) opened.push_back(line["text"]);
    for (const auto& line : a[6]["said"]) moved.push_back(line["text"]);
    EXPECT_EQ(opened, (std::vector<std::string>{"Quit the game?", "Yes"}));
    EXPECT_EQ(moved, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(a[6]["said"][0]["interrupts"], true);
}

// P pauses the game in play and P again resumes it; the covered board
// takes no tap meanwhile.
TEST(KeyboardPlay, ThePauseKeyPausesAndResumes) {
    const auto a = RunScript(
        "wait 0.5\nbutton Start\nwait 6\nkey p\nwait 1\nstate\nkey right return\nwait 1\n"
        "state\nkey p\nwait 1\nstate\n");
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[5]["paused"], true);
    EXPECT_EQ(a[8]["paused"], true);
    EXPECT_EQ(a[8]["steps"], 0);
    EXPECT_EQ(a[8]["focus"]["shown"], false);
    EXPECT_EQ(a[11]["paused"], false);
}

}  // namespace
