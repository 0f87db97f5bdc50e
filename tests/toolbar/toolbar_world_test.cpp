// SPDX-License-Identifier: Apache-2.0
// The toolbar's enabling loop, the sound switch, the option scene and the
// menus, on the real game scene.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/game_world.h"
#include "ui/option_scene.h"
#include "ui/store_scene.h"

namespace {

using pellumo::MyDeze;
using pellumo::OptionSceneController;
using pellumo::Qipan;
using pellumo::Toolbar;
using pellumo::testing::GameWorld;

// The six buttons compared as a whole map. Undo, Hint and More are asked about one by one through
// Enabled.
const std::vector<std::string> kManaged = {"Info", "New", "Start", "End", "Demo", "Option"};

// Reads the present state of the six buttons. A button that is not found counts as disabled, so a
// lost name fails just the cases that expect it on.
std::map<std::string, bool> Managed(GameWorld& w) {
    std::map<std::string, bool> out;
    for (const auto& name : kManaged) {
        const auto* b = w.Bar().Find(name);
        out[name] = b && w.Bar().IsEnabled(*b);
    }
    return out;
}

// The same question for one button of any name, again with false for a button that is not found.
bool Enabled(GameWorld& w, const std::string& name) {
    const auto* b = w.Bar().Find(name);
    return b && w.Bar().IsEnabled(*b);
}

// Starts with all six names at false and then sets the given ones, so comparing with Managed also
// checks the buttons that must be off. Only({}) expects all six off. A name outside kManaged would
// add a seventh key and could never match.
std::map<std::string, bool> Only(std::initializer_list<const char*> on) {
    std::map<std::string, bool> out;
    for (const auto& name : kManaged) out[name] = false;
    for (const char* name : on) out[name] = true;
    return out;
}

// One state of the game, set directly instead of being played up to, and the buttons it should
// leave on. The cases fill the fields by position, so the order of the five flags matters.
struct EnablingCase {
    const char* what;
    pellumo::GameStage stage;
    bool dialog;
    bool adPending;
    bool demo;
    bool demoStarted;
    bool endDisplay;
    std::map<std::string, bool> expected;
};

// The table shows how the conditions combine. The stage chooses among New, Start and End. A
// pending advertisement turns off all six, a dialog all but Demo, and the end display all but Info
// and Option. The first demo flag turns Demo off, and a demo that is dealt but not yet revealed
// loses Start as well.
TEST(ToolbarEnabling, EachRuleOfTheSixButtons) {
    const std::vector<EnablingCase> cases = {
        {"fresh layout", pellumo::_ChangingLayout, false, false, false, false, false,
         Only({"Info", "Start", "Option", "Demo"})},
        {"playing", pellumo::_PlayingGame, false, false, false, false, false,
         Only({"Info", "End", "Option", "Demo"})},
        {"finished", pellumo::_FinishedGame, false, false, false, false, false,
         Only({"Info", "New", "Option", "Demo"})},
        {"finished, end display running", pellumo::_FinishedGame, false, false, false, false, true,
         Only({"Info", "Option"})},
        {"playing, end display running", pellumo::_PlayingGame, false, false, false, false, true,
         Only({"Info", "Option"})},
        {"fresh layout under a dialog", pellumo::_ChangingLayout, true, false, false, false, false,
         Only({"Demo"})},
        {"playing under a dialog", pellumo::_PlayingGame, true, false, false, false, false,
         Only({"Demo"})},
        {"finished under a dialog", pellumo::_FinishedGame, true, false, false, false, false,
         Only({"Demo"})},
        {"advertisement pending, fresh layout", pellumo::_ChangingLayout, false, true, false, false,
         false, Only({})},
        {"advertisement pending, playing", pellumo::_PlayingGame, false, true, false, false, false,
         Only({})},
        {"advertisement pending, finished", pellumo::_FinishedGame, false, true, false, false,
         false, Only({})},
        {"demo dealt, not yet revealed", pellumo::_ChangingLayout, false, false, true, true, false,
         Only({"Info", "Option"})},
        {"demo playing", pellumo::_PlayingGame, false, false, true, true, false,
         Only({"Info", "End", "Option"})},
        {"demo finished", pellumo::_FinishedGame, false, false, true, false, false,
         Only({"Info", "New", "Option"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that no flag or dialog carries over to the next one.
        GameWorld w;
        MyDeze& g = w.Game();
        w.Game().EnterStage(c.stage);
        g.HoldExtraAd(c.adPending);
        g.SetDemoFlags(c.demo, c.demoStarted);
        g.SetDisplayingZhongzi(c.endDisplay);
        if (c.dialog) w.Shell().ShowDialog("", "a question", "Cancel");
        // The buttons do not change at the moment a flag is set; the loop has to come round once
        // more and read the flags.
        w.Advance(0.51);
        EXPECT_EQ(Managed(w), c.expected);
    }
}

TEST(ToolbarEnabling, DialogsHoldTheButtonsWithinOneRound) {
    GameWorld w;
    w.StartPlaying();
    w.Advance(0.5);
    ASSERT_TRUE(Enabled(w, "End"));
    w.Game().onClickEnd();  // opens the end question
    w.Advance(0.5);
    // New and Start would be off in play without the dialog too; the other six are off because of
    // it.
    for (const char* name : {"New", "Start", "End", "Info", "Option", "Undo", "Hint", "More"})
        EXPECT_FALSE(Enabled(w, name)) << name;
    EXPECT_TRUE(Enabled(w, "Demo")) << "dialogs do not hold the demonstration";
    // Button 0 turns the end question down: End comes on again below, which it does only with a
    // game in play.
    w.Shell().PressDialogButton(w.Dialogs().front()->id, 0);
    w.Advance(0.5);
    // New and Start are missing from this list because the game goes on, and neither is on in
    // play.
    for (const char* name : {"End", "Info", "Option", "Undo", "Hint", "More"})
        EXPECT_TRUE(Enabled(w, name)) << name;
}

// Hint is checked beside Undo to show that the advertisement does not hold everything. Once it is
// released, the next round brings Undo and End back without any other action.
TEST(ToolbarEnabling, APendingAdvertisementHoldsUndoToo) {
    GameWorld w;
    w.StartPlaying();
    w.Game().HoldExtraAd(true);
    w.Advance(0.5);
    EXPECT_FALSE(Enabled(w, "Undo"));
    EXPECT_TRUE(Enabled(w, "Hint"));
    w.Game().HoldExtraAd(false);
    w.Advance(0.5);
    EXPECT_TRUE(Enabled(w, "Undo"));
    EXPECT_TRUE(Enabled(w, "End"));
}

TEST(ToolbarEnabling, DisabledLabelsTurnGrey) {
    // A fresh layout offers one button of each sort: Start is on and End is off.
    GameWorld w;
    w.Advance(0.5);
    const auto* start = w.Bar().Find("Start");
    const auto* end = w.Bar().Find("End");
    EXPECT_FLOAT_EQ(start->labelColor.r, 1.f);
    EXPECT_FLOAT_EQ(end->labelColor.r, 0.5f);
    // Only the brightness drops; the label stays opaque.
    EXPECT_FLOAT_EQ(end->labelColor.a, 1.f);
}

// ---------------------------------------------------------------- sound

TEST(SoundSwitch, FlipsTheStoredSwitchAndIsHeardOnlyWhenOn) {
    // The click is played by the new state of the switch, so turning the sound off is silent and
    // turning it on is heard. A switch never stored counts as on, which is why its first press
    // stores 0.
    struct Case {
        const char* what;
        int stored;  // -1: never stored
        int after;
        bool heard;
    };
    for (const Case c :
         {Case{"never stored", -1, 0, false}, Case{"on", 1, 0, false}, Case{"off", 0, 1, true}}) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        // Writing nothing for -1 leaves the key absent, so that case really tests the default.
        if (c.stored >= 0)
            pellumo::engine::Settings(w.engine.preferences)
                .SetSwitchValue(pellumo::_iSwitchSound, c.stored);
        // Opens the time panel so that its hiding can be seen. That click may play switch3.wav
        // itself, so the record is emptied before Sound is pressed.
        w.Game().toolbar().onClickTime();
        w.audio.TakePlayed();
        ASSERT_TRUE(w.Bar().Press("Sound"));
        // The fallback -1 is neither on nor off, so a switch that was not written cannot pass for
        // either.
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitchSound, -1),
                  c.after);
        EXPECT_EQ(w.Played("switch3.wav"), c.heard);
        EXPECT_EQ(w.Bar().toggleSound, c.after == 1);
        EXPECT_FALSE(w.Bar().panelTime.shown) << "Sound hides the panels";
        // The tint while pressed is opaque blue; all four parts are compared at once.
        const auto& tint = w.Bar().Find("Sound")->pressedTint;
        EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}),
                  (std::vector<float>{0, 0, 1, 1}));
    }
}

// ---------------------------------------------------------------- option scene

OptionSceneController& OpenOptions(GameWorld& w) {
    // Presses Option as a player would and returns the new scene's controller. The reference is
    // good only until the scene is left, after which the engine no longer finds a controller. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(w.Bar().Press("Option"));
    // The scene changes with the next frame, so looking for the controller before it would be too
    // early.
    w.Frame();
    EXPECT_EQ(w.engine.ActiveScene(), "OptionScene");
    return *w.engine.Find<pellumo::OptionSceneController>();
}

TEST(OptionScene, VolumeSliderSetsTheSourceAndTheSoundSwitch) {
    // The stored volume is a whole percentage, cut and not rounded: 0.737 is stored as 73. The
    // sound switch goes by the slider itself, so 0.004 stores volume 0 and still leaves the sound
    // on; only exactly 0 turns it off.
    struct Case {
        float value;
        int sound;
        int volume;
    };
    for (const Case c : {Case{0.f, 0, 0}, Case{0.004f, 1, 0}, Case{0.25f, 1, 25},
                         Case{0.737f, 1, 73}, Case{1.f, 1, 100}}) {
        SCOPED_TRACE(c.value);
        GameWorld w;
        // Stores the opposite of what is expected, so that the check passes only if the slider
        // writes the switch.
        pellumo::engine::Settings(w.engine.preferences)
            .SetSwitchValue(pellumo::_iSwitchSound, 1 - c.sound);
        OptionSceneController& o = OpenOptions(w);
        o.MoveSlider(c.value);
        // The source gets the slider's own value, without the cut to whole percents.
        EXPECT_FLOAT_EQ(w.audio.SourceVolume(), c.value);
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitchSound, -1),
                  c.sound);
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitchSoundVolumn, -1),
                  c.volume);
        EXPECT_EQ(w.Bar().toggleSound, c.sound == 1) << "the toolbar's mark follows";
    }
}

// The stored percentage is divided by 100, so 80 puts the slider at 0.8. A stored 0 stays 0 and is
// not taken for a missing value, which gives 0.5.
TEST(OptionScene, SliderStartsAtTheStoredVolume) {
    struct Case {
        int stored;  // -1: never stored
        float slider;
    };
    for (const Case c : {Case{-1, 0.5f}, Case{0, 0.f}, Case{80, 0.8f}}) {
        SCOPED_TRACE(c.stored);
        GameWorld w;
        if (c.stored >= 0)
            pellumo::engine::Settings(w.engine.preferences)
                .SetSwitchValue(pellumo::_iSwitchSoundVolumn, c.stored);
        EXPECT_FLOAT_EQ(OpenOptions(w).sliderSound, c.slider);
    }
}

TEST(OptionScene, ScoreTogglesShowOnlyForGooglePlayInstalls) {
    struct Case {
        const char* installer;
        bool brioShown;
    };
    for (const Case c :
         {Case{"com.android.vending", true}, Case{"com.amazon.venezia", false}, Case{"", false}}) {
        SCOPED_TRACE(c.installer);
        GameWorld w;
        // Set before the scene is opened, so that the scene comes up with this installer.
        w.system.installer = c.installer;
        OptionSceneController& o = OpenOptions(w);
        EXPECT_EQ(o.toggleSubmitScoreToBrioScoreCenterShown, c.brioShown);
        // This toggle and the coin confirmation stay hidden for all three installers, the Play one
        // included.
        EXPECT_FALSE(o.toggleSubmitScoreToGooglePlayShown);
        EXPECT_FALSE(o.toggleCoinConfirmationShown);
        EXPECT_TRUE(o.toggleSubmitScoreToBrioScoreCenter) << "1071 defaults to on";
        EXPECT_FALSE(o.toggleSubmitScoreToGooglePlay) << "1070 defaults to off";
        std::string why;
        // FlipToggle goes by what is shown: it succeeds exactly where the score centre's toggle is
        // visible, and refuses a hidden one.
        EXPECT_EQ(o.FlipToggle("BrioScoreCenter", &why), c.brioShown) << why;
        EXPECT_FALSE(o.FlipToggle("CoinConfirmation", &why)) << "a hidden toggle";
    }
}

// The handlers are called through member pointers because FlipToggle would refuse the toggles that
// are hidden here. Switching either one off switches the other on, so exactly one is on after each
// call.
TEST(OptionScene, TheTwoScoreTogglesStayOpposite) {
    struct Case {
        const char* what;
        void (OptionSceneController::*flip)(bool);
        bool isOn;
        int googlePlay;  // 1070
        int brio;        // 1071
    };
    const std::vector<Case> cases = {
        {"Google Play on", &OptionSceneController::onToggleToGooglePlay, true, 1, 0},
        {"Google Play off", &OptionSceneController::onToggleToGooglePlay, false, 0, 1},
        {"score centre on", &OptionSceneController::onToggleToBrioScoreCener, true, 0, 1},
        {"score centre off", &OptionSceneController::onToggleToBrioScoreCener, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        OptionSceneController& o = OpenOptions(w);
        (o.*c.flip)(c.isOn);
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitch_SubmitToGooglePlay, -1),
                  c.googlePlay);
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitch_SubmitToBrioCener, -1),
                  c.brio);
        // The fields the scene shows must agree with the stored switches, for the toggle that was
        // called and for its opposite.
        EXPECT_EQ(o.toggleSubmitScoreToGooglePlay, c.googlePlay == 1);
        EXPECT_EQ(o.toggleSubmitScoreToBrioScoreCenter, c.brio == 1);
    }
}

TEST(OptionScene, CoinConfirmationIsStored) {
    // Calls the handler directly, since this toggle is hidden and FlipToggle would refuse it. Both
    // values run in a new world, so neither can pass on what the other stored.
    for (const bool on : {true, false}) {
        GameWorld w;
        OpenOptions(w).onToggleCoinConfirmation(on);
        EXPECT_EQ(pellumo::engine::Settings(w.engine.preferences)
                      .GetSwitchValue(pellumo::_iSwitchCoinConfirmation, -1),
                  on ? 1 : 0);
    }
}

TEST(OptionScene, BackReturnsToTheGameWithItsToolbar) {
    GameWorld w;
    w.StartPlaying();
    // Kept for comparison after the return, to show that the same game goes on and was not dealt
    // anew.
    const int steps = w.Game().Session().play.step;
    OptionSceneController& o = OpenOptions(w);
    EXPECT_FALSE(w.Bar().shown);
    o.OnClickBack();
    // The option scene is gone after this frame, and its controller with it, so the reference o
    // must not be used from here on.
    w.Frame();
    EXPECT_EQ(w.engine.ActiveScene(), "MahjongScene");
    EXPECT_EQ(w.engine.Find<pellumo::OptionSceneController>(), nullptr);
    EXPECT_TRUE(w.Bar().shown);
    EXPECT_EQ(w.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_EQ(w.Game().Session().play.step, steps);
}

// ---------------------------------------------------------------- menus and panels

std::vector<int> Codes(const pellumo::DialogController* d) {
    // Lists the entries by their message index in menu order, which stays the same when an entry's
    // text changes with the state.
    std::vector<int> out;
    for (const auto& m : d->arrayDialogMessages) out.push_back(m.iMessageIndex);
    return out;
}

TEST(Menus, MoreMenuEntriesInOrder) {
    // Only the first and fifth texts depend on the state. The codes, their order and their being
    // enabled are the same in all cases.
    struct Case {
        const char* what;
        std::string username;
        bool demoRunning;
        std::string first;
        std::string fifth;
    };
    const std::vector<Case> cases = {
        {"guest", "", false, "Login (Brio Score Center)", "Demo\u25B6"},
        {"registered", "alice", false, "Logout (alice)", "Demo\u25B6"},
        {"demo running", "", true, "Login (Brio Score Center)", "Stop Demo\u25B6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        if (!c.username.empty()) w.preferences.SetString("username", c.username);
        // The second flag alone turns the entry into Stop Demo; the first stays false here.
        w.Game().SetDemoFlags(false, c.demoRunning);
        w.Game().menus().onClickMore();
        ASSERT_EQ(w.Dialogs().size(), 1u);
        const auto* d = w.Dialogs().front();
        EXPECT_EQ(Codes(d), (std::vector<int>{10, 4, 31, 12, 3, 29, 30, 37}));
        EXPECT_EQ(d->textsDialog[0], c.first);
        EXPECT_EQ(d->textsDialog[4], c.fifth);
        EXPECT_TRUE(d->txtDialogTitle.empty());
        EXPECT_TRUE(d->txtDialogMessage.empty());
        for (const auto& m : d->arrayDialogMessages) EXPECT_TRUE(m.bEnabled);
    }
}

TEST(Menus, TheHomePageEntryIsNamedAndALinkNoBrowserTookIsTold) {
    struct Case {
        const char* what;
        bool browser;
        std::vector<std::string> opened;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"a browser", true, {"http://127.0.0.1:8746/"}, {}},
        {"no browser",
         false,
         {},
         {"No browser could be opened. The page is http://127.0.0.1:8746/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pellumo::services::ServicesConfig config;
        // Set without a closing slash; the page that is opened has one added.
        config.webUrl = "http://127.0.0.1:8746";
        GameWorld w({}, config);
        w.system.canOpenLinks = c.browser;
        w.Game().menus().onClickMore();
        ASSERT_EQ(w.Dialogs().size(), 1u);
        EXPECT_EQ(w.Dialogs().front()->textsDialog[6], "Home page")
            << "named as what it is, not by its address";
        // Entries are pressed by numbers that start at 1, while textsDialog starts at 0, so 7
        // presses the entry just read as textsDialog[6].
        w.Shell().PressDialogButton(w.Dialogs().front()->id, 7);
        // Each case fills one of the two lists and leaves the other empty: the page is either
        // opened or told, not both.
        EXPECT_EQ(w.system.openedUrls, c.opened);
        EXPECT_EQ(w.Shell().TakeRequestedMessages(), c.told);
    }
}

TEST(Menus, PageEntriesHideTheTimePanel) {
    // Positions in the More menu, counted from 1. Entry 4, for example, is the one with code 12 in
    // the order checked above.
    for (const int entry : {4 /* Help */, 6 /* rating */, 7 /* home page */}) {
        SCOPED_TRACE(entry);
        GameWorld w;
        w.Game().toolbar().onClickTime();
        ASSERT_TRUE(w.Bar().panelTime.shown);
        w.Game().menus().onClickMore();
        w.Shell().PressDialogButton(w.Dialogs().front()->id, entry);
        EXPECT_EQ(w.Bar().panelTime.shown, entry == 6)
            << "only the rating page leaves the panels as they are";
    }
}

TEST(Menus, TimeFoldsThePanelOutAndInAndFillsIt) {
    GameWorld w;
    w.StartPlaying();
    EXPECT_FALSE(w.Bar().panelTime.shown);
    // Empties the record, so that the sound found next can only come from the press of Time.
    w.audio.TakePlayed();
    ASSERT_TRUE(w.Bar().Press("Time"));
    EXPECT_TRUE(w.Played("switch3.wav"));
    EXPECT_TRUE(w.Bar().panelTime.shown);
    w.Advance(2.0);
    const auto& p = w.Bar().panelTime;
    // Refreshed with the clock, once a second.
    EXPECT_EQ(p.txtScoreTime, "Time: " + w.Bar().clockText);
    // Keeping the old text proves that the panel moves on. Comparing it with the clock alone would
    // also pass if both stood still.
    const std::string before = p.txtScoreTime;
    w.Advance(1.0);
    EXPECT_NE(p.txtScoreTime, before);
    EXPECT_EQ(p.txtScoreTime, "Time: " + w.Bar().clockText);
    // Without a win or a signed-in user the panel shows placeholders and zeros rather than empty
    // lines.
    EXPECT_EQ(p.txtScoreBestTime, "Best Score: \u2013");  // no best yet
    EXPECT_EQ(p.txtScoreWins, "Completion: 0");
    EXPECT_EQ(p.txtUserName, "-");
    EXPECT_EQ(p.txtCoins, "Your total number of coins: 0");
    ASSERT_TRUE(w.Bar().Press("Time"));
    EXPECT_FALSE(w.Bar().panelTime.shown);
}

// After a restart, offline and signed out, the score centre knows none of
// the games won here; Info and the time panel still show them.
TEST(Menus, InfoShowsTheGamesWonHereAfterARestart) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pellumo-known-" + std::to_string(::getpid()));
    // Removes what an earlier run with the same id may have left, since a win stored there would
    // change the count.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Declared outside the block because the score is needed after the first world is gone.
    int32_t won = 0;
    {
        // The block ends this world before the second one opens the same folder, which is what
        // makes it a restart.
        GameWorld w(folder);
        w.StartPlaying();
        // The limit keeps a game that cannot be finished from looping for ever; the check after
        // the loop then reports it.
        for (int i = 0; i < 106 && w.Game().Session()._GameStage == pellumo::_PlayingGame; ++i)
            w.PlayOneStep();
        ASSERT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
        won = w.Game().Session().iPuzzleScore;
        w.Advance(15);
    }
    GameWorld w(folder);
    // The second world has played nothing, so both values can only come from what the folder kept.
    EXPECT_EQ(w.Game().menus().KnownBestScore(), won);
    EXPECT_EQ(w.Game().menus().KnownWinCount(), 1);
    ASSERT_TRUE(w.Bar().Press("Time"));
    // The panel is refreshed once a second, so this covers at least one refresh.
    w.Advance(1.5);
    EXPECT_EQ(w.Bar().panelTime.txtScoreBestTime, "Best Score: " + MyDeze::GetTimeScore(won));
    EXPECT_EQ(w.Bar().panelTime.txtScoreWins, "Completion: 1");
    std::filesystem::remove_all(folder);
}

// Every button says what it does, and every one looks as it waits under a
// dialog's dark layer.
TEST(Menus, EveryButtonIsLabelledAndWaitsUnderADialog) {
    GameWorld w;
    w.Advance(8);
    for (const auto& b : w.Bar().buttons) {
        EXPECT_TRUE(b.hasLabel) << b.name;
        EXPECT_FALSE(b.label.empty()) << b.name;
    }
    EXPECT_TRUE(Enabled(w, "Demo"));
    w.Shell().AskToExitGame();
    w.Advance(1);
    // LooksEnabled is a different question from IsEnabled: a dialog leaves Demo enabled, yet Demo
    // must look as if it waits like the others.
    for (const auto& b : w.Bar().buttons) EXPECT_FALSE(w.Bar().LooksEnabled(b)) << b.name;
}

// A won game has no move to take back: Undo waits, so that it cannot say
// that a limit the player never reached was reached.
TEST(Menus, UndoWaitsAfterAWin) {
    GameWorld w;
    w.StartPlaying();
    // Undo is on while the game is in play, so finding it off later is the work of the win.
    EXPECT_TRUE(Enabled(w, "Undo"));
    for (int i = 0; i < 106 && w.Game().Session()._GameStage == pellumo::_PlayingGame; ++i)
        w.PlayOneStep();
    ASSERT_EQ(w.Game().Session()._GameStage, pellumo::_FinishedGame);
    EXPECT_FALSE(Enabled(w, "Undo"));
    // Drops any messages from the game itself, so that the last check sees only what pressing Undo
    // brings.
    w.Shell().TakeRequestedMessages();
    // A press on a disabled button is refused and returns false. Time still passes afterwards, so
    // that a message that came late would be caught too.
    EXPECT_FALSE(w.Bar().Press("Undo"));
    w.Advance(0.5);
    EXPECT_EQ(w.Shell().TakeRequestedMessages(), std::vector<std::string>{});
}

TEST(Menus, GameMenuAndStatisticsNotice) {
    GameWorld w;
    ASSERT_TRUE(w.Bar().Press("Info"));
    ASSERT_EQ(w.Dialogs().size(), 1u);
    // Info, the score centre, and the player's own statistics.
    EXPECT_EQ(Codes(w.Dialogs().front()), (std::vector<int>{1, 7, pellumo::iVanta_Statistics}));
    // Presses the first entry, the one with code 1. The menu closes as the notice opens, so there
    // is one dialog again, and the list has to be fetched anew.
    w.Shell().PressDialogButton(w.Dialogs().front()->id, 1);
    const auto dialogs = w.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->txtDialogTitle, w.Game().menus().GetInfoString());
    EXPECT_EQ(dialogs.front()->txtButtonCancel, "Ok");
    // A notice carries no entries, only its Ok button.
    EXPECT_TRUE(dialogs.front()->arrayDialogMessages.empty());
}

}  // namespace

TEST(OptionScene, TheColourVisionTilesAreOffUntilChosenAndKept) {
    GameWorld w;
    // Records each request for a tile sheet, while sheetDrawn is the host's answer. Both are
    // captured by reference, so the test can change the answer halfway.
    std::vector<bool> asked;
    bool sheetDrawn = true;
    w.engine.useTileSheet = [&](bool colourVision) {
        asked.push_back(colourVision);
        return sheetDrawn;
    };
    OptionSceneController& o = OpenOptions(w);
    EXPECT_FALSE(o.toggleColourVisionTiles);
    // Opening the scene only reads the setting; nothing is stored until the player chooses.
    EXPECT_FALSE(w.engine.preferences->HasKey(pellumo::kPrefColourVisionTiles));
    std::string why;
    ASSERT_TRUE(o.FlipToggle("ColourVision", &why)) << why;
    EXPECT_TRUE(o.toggleColourVisionTiles);
    EXPECT_EQ(w.engine.preferences->GetInt(pellumo::kPrefColourVisionTiles, 0), 1);
    EXPECT_EQ(asked, std::vector<bool>{true});

    // A sheet the host cannot draw changes nothing the player would see.
    sheetDrawn = false;
    // The flip still reports success, because the toggle was there to be pressed. The switch and
    // the stored value stay on, as the sheet for off was not drawn.
    ASSERT_TRUE(o.FlipToggle("ColourVision", &why)) << why;
    EXPECT_TRUE(o.toggleColourVisionTiles);
    EXPECT_EQ(w.engine.preferences->GetInt(pellumo::kPrefColourVisionTiles, 0), 1);
    // The second request, for the ordinary tiles, did reach the host, so the unchanged switch
    // comes from the host's answer.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    // Opened again, the scene shows what was kept.
    o.OnClickBack();
    // Lets the game scene come back first, since OpenOptions presses a button of its toolbar.
    w.Frame();
    EXPECT_TRUE(OpenOptions(w).toggleColourVisionTiles);
}
