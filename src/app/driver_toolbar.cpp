// SPDX-License-Identifier: Apache-2.0
#include <cmath>

#include "app/driver.h"
#include "common/command_line.h"
#include "engine/settings.h"
#include "online/daily_scene.h"
#include "online/score_scene.h"
#include "session/daily_play.h"
#include "session/mydeze.h"
#include "ui/option_scene.h"
#include "ui/statistics_scene.h"
#include "ui/store_scene.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

// Lets a script read and work the toolbar, the option scene and the other scenes over the board.
// One state writer reports buttons, sound, coins and options, and the commands call the same
// controllers that hold that state. A handler checks its arguments first, then that the toolbar,
// scene or game it needs exists, then acts, runs a frame and replies. Refusals go out through
// Error() before any frame has run, while `where` and a bare `scene` only look and run none.
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

}  // namespace

void RegisterToolbarCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        // With no toolbar these keys are left out altogether, so a reader can tell "no toolbar"
        // from "toolbar hidden", which is toolbarShown false.
        if (Toolbar* bar = driver.context().toolbar) {
            auto buttons = nlohmann::json::object();
            // The name is the key, so button names must be unique: a second button of the same
            // name would overwrite the first one's entry.
            for (const auto& b : bar->buttons) buttons[b.name] = bar->IsEnabled(b);
            j["toolbar"] = buttons;
            j["toolbarShown"] = bar->shown;
            j["timePanel"] = bar->panelTime.shown;
            j["clockText"] = bar->clockText;
            j["soundMark"] = bar->toggleSound;
            j["kindLeft"] = bar->kindLeftText;
        }
        if (MyDeze* g = driver.game()) j["coins"] = g->coins().Coins();
        j["sound"] = engine::Settings(driver.engine().preferences).GetSwitchValue(_iSwitchSound, 1);
        j["volume"] =
            engine::Settings(driver.engine().preferences).GetSwitchValue(_iSwitchSoundVolumn, 50);
        // Audio is optional in the engine; without it the key is missing, not 0.
        if (driver.engine().audio) j["sourceVolume"] = driver.engine().audio->SourceVolume();
        j["scene"] = driver.engine().ActiveScene();
        // The "option" object appears as soon as the controller can be found, whether or not it
        // has `started`, which `slider` and `toggle` below also demand.
        if (auto* o = driver.engine().Find<OptionSceneController>()) {
            // Gives each toggle the same two fields. Toggles that have no "Shown" member of their
            // own pass a constant true, so only the first three can report themselves hidden.
            auto toggle = [](bool shown, bool on) {
                return nlohmann::json{{"shown", shown}, {"on", on}};
            };
            j["option"] = {{"slider", o->sliderSound},
                           {"userName", o->txtGuestUserName},
                           {"CoinConfirmation",
                            toggle(o->toggleCoinConfirmationShown, o->toggleCoinConfirmation)},
                           {"GooglePlay", toggle(o->toggleSubmitScoreToGooglePlayShown,
                                                 o->toggleSubmitScoreToGooglePlay)},
                           {"BrioScoreCenter", toggle(o->toggleSubmitScoreToBrioScoreCenterShown,
                                                      o->toggleSubmitScoreToBrioScoreCenter)},
                           {"Speech", toggle(true, o->toggleSpeech)},
                           {"PauseWhenAway", toggle(true, o->togglePauseWhenAway)},
                           {"HideClock", toggle(true, o->toggleHideClock)},
                           {"Relaxed", toggle(true, o->toggleRelaxed)},
                           {"ReduceMotion", toggle(true, o->toggleReduceMotion)},
                           {"ColourVision", toggle(true, o->toggleColourVisionTiles)}};
        }
    });
    // The option scene's volume slider, moved by hand to VALUE (0 to 1).
    driver.Register("slider", [&driver](const Driver::Args& a) {
        // A wrong number of arguments and a text ParseNumber turns down both end as nullopt, so
        // one test and one message cover them. The size is tested before a[0] is read.
        const auto value =
            a.size() == 1 ? common::ParseNumber<float>(a[0], 0.f, 1.f) : std::nullopt;
        if (!value) return Error("slider needs a value from 0 to 1");
        const float v = *value;
        auto* o = driver.engine().Find<OptionSceneController>();
        // A controller that exists but has not started counts as closed, so the slider is not
        // moved before its scene is ready.
        if (!o || !o->started) return Error("the option scene is not open");
        o->MoveSlider(v);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    driver.Register("toggle", [&driver](const Driver::Args& a) {
        if (a.size() != 1)
            return Error(
                "toggle needs a name (GooglePlay, BrioScoreCenter, CoinConfirmation, "
                "ColourVision)");
        auto* o = driver.engine().Find<OptionSceneController>();
        if (!o || !o->started) return Error("the option scene is not open");
        std::string why;
        // The name is not checked here: FlipToggle decides, and the reason it leaves in `why`
        // becomes the error reply. No frame runs when it refuses.
        if (!o->FlipToggle(a[0], &why)) return Error(why);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // `back`: the Back button of the option or store scene on top.
    driver.Register("back", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("back takes no arguments");
        // The name is used only to pick one branch. The reply asks for the active scene again
        // after the frame, because going back may have changed it.
        const std::string& top = driver.engine().ActiveScene();
        // Both tests are needed: the name says the scene is on top, and Find() that its controller
        // is there to call. If either fails the chain falls through to the error, so no null
        // pointer is called.
        if (top == "OptionScene" && driver.engine().Find<OptionSceneController>())
            driver.engine().Find<OptionSceneController>()->OnClickBack();
        else if (top == "StoreScene" && driver.engine().Find<StoreSceneController>())
            driver.engine().Find<StoreSceneController>()->OnClickBack();
        else if (top == "ScoreScene" && driver.engine().Find<online::ScoreSceneController>())
            driver.engine().Find<online::ScoreSceneController>()->backToMain();
        else if (top == "StatisticsScene" && driver.engine().Find<StatisticsSceneController>())
            driver.engine().Find<StatisticsSceneController>()->OnClickBack();
        else if (top == "DailyScene" && driver.engine().Find<online::DailySceneController>())
            driver.engine().Find<online::DailySceneController>()->OnClickBack();
        else
            return Error("no scene with a Back button is open");
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}, {"scene", driver.engine().ActiveScene()}};
    });
    // `scene`: which scene is on top; `scene Option` or `scene Store` opens
    // it as its menu entry would.
    driver.Register("scene", [&driver](const Driver::Args& a) {
        if (a.size() > 1)
            return Error("scene takes at most a name (Option, Store, Score, Statistics, Daily)");
        // With no argument this block is skipped, so asking for the scene needs no game and does
        // not advance the engine.
        if (a.size() == 1) {
            MyDeze* g = driver.game();
            // A game is required for every name, even for Daily, which then uses only the context.
            if (!g) return Error("there is no game");
            if (a[0] == "Option")
                g->menus().onClickOption();
            else if (a[0] == "Store")
                g->menus().onClickStore();
            else if (a[0] == "Score")
                g->menus().onClickScore(0);
            else if (a[0] == "Statistics")
                g->onClickStatistics();
            else if (a[0] == "Daily")
                OpenDailyPage(driver.context());
            else
                return Error("scene opens Option, Store, Score, Statistics or Daily");
            // An unknown name has returned by now. The frames run before the reply, so it names
            // the scene that is on top after them.
            driver.platform.Frame(driver.engine());
            driver.platform.Frame(driver.engine());
        }
        return nlohmann::json{{"scene", driver.engine().ActiveScene()}};
    });
    // `where cell N`, `where button NAME`: where a player would put a finger,
    // in screen pixels, so that scripts can press, slide and release there.
    driver.Register("where", [&driver](const Driver::Args& a) {
        if (a.size() != 2 || (a[0] != "cell" && a[0] != "button"))
            return Error("where needs cell N or button NAME");
        if (a[0] == "cell") {
            // Cells count from 1; the `next` command uses 0 to mean that there is no cell.
            const auto cell = common::ParseNumber<int>(a[1], 1, 144);
            if (!cell) return Error("where cell needs a cell from 1 to 144");
            const engine::Vec2 c = driver.CellCentre(*cell);
            return nlohmann::json{{"x", c.x}, {"y", c.y}};
        }
        if (!driver.context().toolbar) return Error("there is no toolbar");
        const engine::Rect r = driver.context().toolbar->ButtonRect(a[1]);
        // A rectangle without width is taken as the sign of an unknown name, and this test keeps
        // it from being answered as a point.
        if (r.w <= 0) return Error("no button named " + a[1]);
        // The point is the middle of the button: x 100 with width 60 gives 130. The size goes
        // along so that a script can slide within the button or off it; a cell's reply has only
        // the point.
        return nlohmann::json{{"x", r.x + r.w / 2}, {"y", r.y + r.h / 2}, {"w", r.w}, {"h", r.h}};
    });
    // The pause line of the time panel: the game paused, or resumed.
    driver.Register("timepause", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("timepause takes no arguments");
        if (!driver.context().toolbar) return Error("there is no toolbar");
        std::string why;
        // PressPause can refuse, and its reason is then the reply. The one command serves for both
        // pausing and resuming, so a script reads "paused" in the state to know which it got.
        if (!driver.context().toolbar->PressPause(&why)) return Error(why);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // The coin line of the time panel: the coin centre.
    driver.Register("coins", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("coins takes no arguments");
        if (!driver.context().toolbar) return Error("there is no toolbar");
        std::string why;
        // As with the pause line, a refusal returns the toolbar's reason and leaves the frame
        // unrun.
        if (!driver.context().toolbar->PressCoins(&why)) return Error(why);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
}

}  // namespace pellumo
