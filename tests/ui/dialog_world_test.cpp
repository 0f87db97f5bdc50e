// SPDX-License-Identifier: Apache-2.0
// Dialogs on the real shell, frame by frame on the simulated clock: what a
// dialog shows, which presses it takes, where each press goes, and the
// open-dialog count the rest of the game reads.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ui/dialog_commands.h"
#include "ui/shell_world.h"

namespace pellumo {
namespace {

using testing::ShellWorld;

// Opens dialogs in a simulated shell, presses them by button number, pointer or back key, and
// checks what was run, what is still open and what is still drawn. Button 0 is the cancel button
// and runs no command; numbers from 1 follow the list of records. An accepted press lowers the
// open count at once, while the dialog itself stays on screen for the closing frames. A case
// builds its own world, so counts and recorded commands start fresh.
TEST(Dialog, ShowsAtMostTenButtons) {
    struct Case {
        int records;
        int shown;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{10, 10}, Case{12, 10}}) {
        SCOPED_TRACE(c.records);
        ShellWorld w;
        w.shell->ShowDialog("Title", "", "Cancel", ShellWorld::Records(c.records, 1));
        ASSERT_EQ(w.Open().size(), 1u);
        const DialogController& d = w.Top();
        EXPECT_EQ(static_cast<int>(d.arrayDialogMessages.size()), c.shown);
        EXPECT_EQ(static_cast<int>(d.textsDialog.size()), c.shown);
        // Buttons past the last shown one, and 11 and 12 above all, cannot be
        // reached.
        for (int k = c.shown + 1; k <= 12; ++k) EXPECT_FALSE(w.shell->PressDialogButton(d.id, k));
        EXPECT_EQ(w.DialogsOpen(), 1);
        if (c.shown > 0) {
            EXPECT_TRUE(w.shell->PressDialogButton(d.id, c.shown));
            EXPECT_EQ(w.commands, std::vector<int>{c.shown});
        } else {
            EXPECT_TRUE(w.shell->PressDialogButton(d.id, 0));
            EXPECT_TRUE(w.commands.empty());
        }
        EXPECT_EQ(w.DialogsOpen(), 0);
    }
}

TEST(Dialog, TitleMessageAndSpacerShowOnlyWithText) {
    struct Case {
        const char* title;
        const char* message;
        bool title_shown, message_shown, spacer_shown;
    };
    // The four pairings of empty and filled text show that the spacer needs either one of the two,
    // not both.
    for (const Case c : {Case{"", "", false, false, false}, Case{"T", "", true, false, true},
                         Case{"", "M", false, true, true}, Case{"T", "M", true, true, true}}) {
        SCOPED_TRACE(std::string(c.title) + "|" + c.message);
        ShellWorld w;
        w.shell->ShowDialog(c.title, c.message, "OK", ShellWorld::Records(2));
        const DialogController& d = w.Top();
        EXPECT_EQ(d.ShowsTitle(), c.title_shown);
        EXPECT_EQ(d.ShowsMessage(), c.message_shown);
        EXPECT_EQ(d.ShowsSpacer(), c.spacer_shown);
    }
}

TEST(Dialog, LabelsJoinMainAndSubLabel) {
    ShellWorld w;
    // The space belongs to the sub-label: the two texts are joined with nothing put between them.
    w.shell->ShowDialog("", "", "Cancel",
                        {structDialogMessage("Login", " (me)", true, iVanta_Login),
                         structDialogMessage("Option", "", true, iVanta_Option)});
    const DialogController& d = w.Top();
    EXPECT_EQ(d.textsDialog, (std::vector<std::string>{"Login (me)", "Option"}));
    EXPECT_EQ(d.textsDialogSub, (std::vector<std::string>{" (me)", ""}));
    EXPECT_EQ(d.txtButtonCancel, "Cancel");
}

TEST(Dialog, DisabledButtonsCannotBePressed) {
    ShellWorld w;
    w.shell->ShowDialog("Q", "", "Cancel",
                        {structDialogMessage("End", "", false, iVanta_EndDo),
                         structDialogMessage("How many removable", "", true,
                                             iVanta_NotUseCoinByAskRemainingPairs)});
    const int id = w.Top().id;
    // A refused press must leave no trace: no command, and the dialog still open. The disabled
    // button keeps its number, so the next one is still 2.
    EXPECT_FALSE(w.shell->PressDialogButton(id, 1));
    EXPECT_TRUE(w.commands.empty());
    EXPECT_EQ(w.DialogsOpen(), 1);
    EXPECT_TRUE(w.shell->PressDialogButton(id, 2));
    EXPECT_EQ(w.commands, std::vector<int>{iVanta_NotUseCoinByAskRemainingPairs});
}

TEST(Dialog, ButtonThatOpensAnotherDialogLeavesTheCountAtOne) {
    ShellWorld w;
    ui::DialogCommandRegistry registry;
    registry.Register(iVanta_Info, [&w] { w.shell->_ShowMessage("12 pairs removable"); });
    // The shell gets a pointer, so the registry has to live until the press below has run its
    // action.
    w.shell->commands = &registry;
    w.shell->ShowDialog("", "", "Cancel", {structDialogMessage("Info", "", true, iVanta_Info)});
    ASSERT_TRUE(w.shell->PressDialogButton(w.Top().id, 1));
    // Asked before a frame has run: the first dialog stops counting and the new one starts within
    // the same press.
    EXPECT_EQ(w.DialogsOpen(), 1);
    // Time enough for the first dialog to finish closing, so that what is left is the message
    // alone.
    w.Advance(0.5);
    ASSERT_EQ(w.Open().size(), 1u);
    EXPECT_EQ(w.Top().txtDialogMessage, "12 pairs removable");
    EXPECT_EQ(w.Top().txtButtonCancel, "OK");
    EXPECT_TRUE(w.Top().arrayDialogMessages.empty());
}

TEST(Dialog, TwoDialogsEachDispatchTheirOwnList) {
    ShellWorld w;
    w.shell->ShowDialog("A", "", "Cancel", {structDialogMessage("a", "", true, iVanta_Info)});
    w.shell->ShowDialog("B", "", "Cancel", {structDialogMessage("b", "", true, iVanta_Demo)});
    // The ids are kept as numbers because a dialog leaves the open list once it is pressed, and
    // positions would shift.
    const int a = w.Open()[0]->id, b = w.Open()[1]->id;
    EXPECT_EQ(w.DialogsOpen(), 2);
    EXPECT_TRUE(w.shell->PressDialogButton(b, 1));
    EXPECT_TRUE(w.shell->PressDialogButton(a, 1));
    // Both presses were button 1, so only the dialog's own list can tell the codes apart; their
    // order is that of the presses.
    EXPECT_EQ(w.commands, (std::vector<int>{iVanta_Demo, iVanta_Info}));
    EXPECT_EQ(w.DialogsOpen(), 0);
}

TEST(Dialog, OneBackKeyCancelsEveryOpenDialogAndAsksNothing) {
    ShellWorld w;
    w.shell->ShowDialog("A", "", "Cancel", ShellWorld::Records(1));
    w.shell->ShowDialog("B", "", "Cancel", ShellWorld::Records(1));
    w.PressBack();
    EXPECT_EQ(w.DialogsOpen(), 0);
    EXPECT_TRUE(w.Open().empty());
    EXPECT_TRUE(w.commands.empty());  // cancelled, code 0
    // An exit question could also come up on a later frame, so the world runs on before the second
    // look.
    w.Advance(0.5);
    EXPECT_TRUE(w.Open().empty()) << "the back key that cancelled also asked to exit";
}

TEST(Dialog, ASecondPressOnAClosingDialogDoesNothing) {
    ShellWorld w;
    w.shell->ShowDialog("", "", "Cancel", ShellWorld::Records(2));
    // Kept up front: after the first press the dialog is no longer among the open ones, and only
    // the id still names it.
    const int id = w.Top().id;
    EXPECT_TRUE(w.shell->PressDialogButton(id, 1));
    EXPECT_FALSE(w.shell->PressDialogButton(id, 2));
    EXPECT_FALSE(w.shell->PressDialogButton(id, 0));
    EXPECT_EQ(w.commands, std::vector<int>{1});
    EXPECT_EQ(w.DialogsOpen(), 0);
}

TEST(Dialog, PressPlaysTheClickAndWorksWithoutAnAudioDevice) {
    // The sounds are the engine's: the shell needs no board to play them.
    ShellWorld w;
    w.shell->ShowDialog("", "m", "OK");
    EXPECT_TRUE(w.shell->PressDialogButton(w.Top().id, 0));
    EXPECT_EQ(w.audio.Played(), std::vector<std::string>{"click2.wav"});
    ShellWorld silent;
    // Only the engine's pointer is cleared; the world's own recorder stays and can show that no
    // sound reached it.
    silent.engine.audio = nullptr;
    silent.shell->ShowDialog("", "m", "OK");
    EXPECT_TRUE(silent.shell->PressDialogButton(silent.Top().id, 0));
    EXPECT_TRUE(silent.audio.Played().empty());
}

TEST(Dialog, ZoomsInThenOutAndIsGone) {
    ShellWorld w;
    w.shell->ShowDialog("", "m", "OK");
    const int id = w.Top().id;
    EXPECT_FLOAT_EQ(w.Top().fScaler, 0.f);
    w.Frame();
    // Ten units a second at 60 frames a second is one sixth a frame.
    EXPECT_NEAR(w.Top().fScaler, 10.f / 60.f, 1e-4);
    EXPECT_TRUE(w.Top().bNeedShowEffect);
    w.Advance(0.1);  // 6 more frames: past 1
    EXPECT_FLOAT_EQ(w.Top().fScaler, 1.f);
    EXPECT_FALSE(w.Top().bNeedShowEffect);
    ASSERT_TRUE(w.shell->PressDialogButton(id, 0));
    EXPECT_TRUE(w.Open().empty());  // closing: no longer open
    // Closing runs from 1 until below 0.5, at 10 a second: three frames.
    w.Frame();
    w.Frame();
    // Two closing steps leave the scale at about 0.67, above the limit, so the dialog is still
    // drawn though it takes no press.
    EXPECT_EQ(w.shell->DialogsOnScreen(), 1u);
    EXPECT_FALSE(w.shell->PressDialogButton(id, 0));
    // The third step lands on about 0.5, the limit itself; the fourth brings it clearly below, so
    // the check does not hang on rounding.
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.shell->DialogsOnScreen(), 0u);
    EXPECT_EQ(w.DialogsOpen(), 0);
}

TEST(Dialog, CodesWithoutAnActionOnlyClose) {
    // Takes codes from outside the table on both sides as well as codes that stand for no action;
    // either way the button must still close its dialog.
    for (int code :
         std::initializer_list<int>{-1, 0, iVanta_GetCoinByWinGame, iVanta_UseCoinByAskOfflinePlay,
                                    iVanta_Escape, ui::kLastDialogCommand + 1, 1000}) {
        SCOPED_TRACE(code);
        ShellWorld w;
        w.shell->ShowDialog("", "", "Cancel", {structDialogMessage("x", "", true, code)});
        EXPECT_TRUE(w.shell->PressDialogButton(w.Top().id, 1));
        EXPECT_TRUE(w.commands.empty());
        EXPECT_EQ(w.DialogsOpen(), 0);
        // Holds for iVanta_Escape too: from a dialog button it does not end the game.
        EXPECT_FALSE(w.engine.QuitRequested());
    }
}

TEST(Dialog, EveryCodeReachesItsOwner) {
    // Walks the table by code and asks that an entry carry the code it was found under, so a gap
    // or a swapped row fails here.
    for (int code = 0; code <= ui::kLastDialogCommand; ++code) {
        const ui::DialogCommand* command = ui::DialogCommandFor(code);
        ASSERT_NE(command, nullptr);
        ASSERT_EQ(command->code, code);
        SCOPED_TRACE(std::string(command->name));
        // A new world per code keeps the effects of one command out of the next.
        ShellWorld w;
        w.shell->ShowDialog("", "", "Cancel", {structDialogMessage("x", "", true, code)});
        ASSERT_TRUE(w.shell->PressDialogButton(w.Top().id, 1));
        // One route: the registry's action runs once, and a code without an
        // owner has none to run.
        if (command->owner == ui::CommandOwner::None) {
            EXPECT_FALSE(w.registry.Has(code));
            EXPECT_TRUE(w.commands.empty());
        } else {
            // Compared as a whole list, so a command that ran twice fails as well as one that did
            // not run.
            EXPECT_EQ(w.commands, std::vector<int>{code});
        }
    }
    EXPECT_EQ(ui::DialogCommandFor(-1), nullptr);
    EXPECT_EQ(ui::DialogCommandFor(ui::kLastDialogCommand + 1), nullptr);
}

TEST(Dialog, APointerPressReachesTheTopDialog) {
    // A notice without title, message or buttons has its one button in the
    // middle of the panel, which stands at the middle of the screen's width
    // and 47 % of its height.
    ShellWorld w;
    w.shell->ShowDialog("", "", "OK");
    w.shell->ShowDialog("", "", "OK");
    // Zooming in takes about a tenth of a second; after 0.3 the panels stand at full size and the
    // button is where the pointer goes.
    w.Advance(0.3);
    const float x = w.engine.camera.screenWidth * 0.5f, y = w.engine.camera.screenHeight * 0.47f;
    // Both dialogs lie at the same point, so the first click must close one and leave the other,
    // and the second click closes that one.
    for (int left : {1, 0}) {
        SCOPED_TRACE(left);
        w.engine.input.Press(x, y);
        // Press and release each get a frame of their own, because the interface library reads the
        // button's state once per frame and needs to see both.
        w.Frame();
        EXPECT_TRUE(w.engine.input.overInterface);
        w.engine.input.Release(x, y);
        w.Frame();
        EXPECT_EQ(w.DialogsOpen(), left);
        // Lets the closed dialog disappear before the next press at the same point.
        w.Advance(0.3);
    }
    // Outside the panel the veil takes the press and nothing happens.
    w.shell->ShowDialog("", "", "OK");
    w.Advance(0.3);
    w.engine.input.Press(x, 10);
    w.Frame();
    EXPECT_TRUE(w.engine.input.overInterface);
    w.engine.input.Release(x, 10);
    w.Frame();
    EXPECT_EQ(w.DialogsOpen(), 1);
}

// The interface library keeps every window it has seen for the life of the
// program: a window name of their own for each dialog would grow it by one
// window per dialog, game after game.
TEST(Dialog, ThousandsOfDialogsLeaveAFewWindowsBehind) {
    ShellWorld w;
    w.Advance(0.1);
    // Taken after a few frames, so that windows present without a dialog are already in the count.
    const int before = ImGui::GetCurrentContext()->Windows.Size;
    const float x = w.engine.camera.screenWidth * 0.5f, y = w.engine.camera.screenHeight * 0.47f;
    for (int k = 0; k < 1000; ++k) {
        w.shell->ShowDialog("", "m", "OK");
        // Every third round stacks two dialogs: 334 of the 1000 rounds, for 1334 dialogs in all.
        if (k % 3 == 0) w.shell->ShowDialog("", "on top", "OK");
        w.Advance(0.2);
        while (!w.Open().empty()) ASSERT_TRUE(w.shell->PressDialogButton(w.Top().id, 0));
        // Outlasts the closing animation, so the next round starts with no dialog on screen.
        w.Advance(0.4);
    }
    // No more than two dialogs are open at once, so at most two windows may have been added.
    EXPECT_LE(ImGui::GetCurrentContext()->Windows.Size, before + 2);
    // A reused window still takes its dialog's press.
    w.shell->ShowDialog("", "", "OK");
    w.Advance(0.3);
    w.engine.input.Press(x, y);
    w.Frame();
    w.engine.input.Release(x, y);
    w.Frame();
    EXPECT_EQ(w.DialogsOpen(), 0);
}

}  // namespace
}  // namespace pellumo
