// SPDX-License-Identifier: Apache-2.0
// The toolbar's handlers and enabling rules, its menus and panels, and the
// actions of the dialog command codes. They sit with the controller rather
// than in ui/ so that the interface library stays below the game controller
// (the shell and the toolbar know nothing of `MyDeze`; it hands them its
// handlers).
#include "accounts/account_client.h"
#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"
#include "online/my_score_center.h"
#include "services/ad_controller.h"
#include "services/app_services.h"
#include "services/online_seams.h"
#include "session/game_menus.h"
#include "session/game_toolbar.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo {

using session::DefaultKeyBindings;
using session::KeyBinding;
using session::KeyMap;

// ---------------------------------------------------------------- enabling

bool session::GameToolbar::CanEnableOptionButton() const {
    // The Info and the Option button share this rule. It asks nothing about the stage of the game,
    // so both stay open to the player before, during and after play.
    return !game_.bIsAboutToPlayExtraAd && game_.NoDialog();
}

// MayDealNew is the same test that onClickNew makes again at the press. The rule here only decides
// how the button looks and whether the toolbar lets the press through; the handler still guards
// the deal itself.
bool session::GameToolbar::CanEnableNewButton() const {
    return !game_.bIsAboutToPlayExtraAd && game_.MayDealNew() && game_.NoDialog();
}

bool session::GameToolbar::CanEnableStartButton() const {
    return !game_.bIsAboutToPlayExtraAd && game_.MayStart() && game_.NoDialog();
}

// MayEnd is asked again in onClickEnd, and onClickEndDo checks the stage once more after the
// player confirms, so a change in the rule has to suit all three places.
bool session::GameToolbar::CanEnableEndButton() const {
    return !game_.bIsAboutToPlayExtraAd && game_.MayEnd() && game_.NoDialog();
}

// While bDemo is set, or the closing display runs, there is no demo to offer. Dealing anew clears
// bDemo in onClickNew_Do, so the button comes back with the next refresh.
bool session::GameToolbar::CanEnableDemoButton() const {
    return !game_.bIsAboutToPlayExtraAd && !game_.bDemo && !game_.bDisplayingZhongzi;
}

// Returns true only if the button looks or behaves differently from before, which EnableButtons
// adds up to decide whether a frame is needed. A null button counts as unchanged, so the result of
// Find can be passed in untested.
bool session::GameToolbar::SetButtonEnableAndTextColor(ToolbarButton* button, bool bEnabled) {
    if (!button) return false;
    const bool wasEnabled = button->interactable;
    const engine::Color wasColor = button->labelColor;
    button->interactable = bEnabled;
    // A button without a label keeps its colour; for such a button only a change of interactable
    // can be reported.
    if (button->hasLabel)
        button->labelColor = bEnabled ? App::colorButtonEnabled : App::colorButtonDisabled;
    return button->interactable != wasEnabled || !(button->labelColor == wasColor);
}

// Applies the rules to the managed buttons and then books its own next run with the same delay, so
// one call from Build keeps the loop going. The result tells the quiet scheduler whether this run
// changed anything visible.
bool session::GameToolbar::EnableButtons(float delay) {
    // The step that led here is spent, so its handle is cleared before the handle of the next one
    // is stored below.
    enableStep = 0;
    bool changed = false;
    if (panelToolbar) {
        Toolbar& bar = *panelToolbar;
        // The calls are joined with |= and not with ||, because || would stop at the first change:
        // if Info had just changed, New, Start and the rest would keep their old state until a
        // later run.
        changed |= SetButtonEnableAndTextColor(bar.Find("Info"), CanEnableOptionButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("New"), CanEnableNewButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Start"), CanEnableStartButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("End"), CanEnableEndButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Demo"), CanEnableDemoButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Option"), CanEnableOptionButton());
    }
    // Twice a second, and without a frame while nothing changes.
    enableStep = game_.E().scheduler.AfterQuietly(&game_, delay,
                                                  [this, delay] { return EnableButtons(delay); });
    return changed;
}

// ---------------------------------------------------------------- the toolbar

void session::GameToolbar::Build() {
    // The panel may be null. The reward hook and the sound volume are therefore set up before the
    // test for it further down, and hold even without a toolbar.
    panelToolbar = game_.context().toolbar;
    // Rewards of advertisements are credited here. The advertising
    // controller may outlive this controller, so its hook looks the game up
    // in the context when it runs.
    if (auto* ads = game_.context().ads)
        ads->creditReward = [&ctx = game_.context()](double amount, const std::string& type) {
            // The controller's destructor sets ctx.game to null, so a reward that arrives after
            // that is dropped instead of being credited through a dangling pointer.
            if (ctx.game) ctx.game->coins().ShowRewardedMessage(type, amount);
        };
    // The volume chosen in the option scene holds from the first sound on,
    // not only once the slider is moved again.
    if (game_.E().audio)
        game_.E().audio->SetSourceVolume(
            static_cast<float>(
                engine::Settings(game_.Prefs()).GetSwitchValue(_iSwitchSoundVolumn, 50)) /
            100.f);
    // Without a panel neither the enabling loop nor the time panel's refresh is started, since
    // both begin further down.
    if (!panelToolbar) return;
    using I = ToolbarIcon;
    // The loop's last refresh colours them; a press is weighed against the
    // game as it is now, so that a stale Start cannot deal again.
    auto managed = [this](std::string name, I icon, bool (GameToolbar::*rule)() const,
                          std::function<void()> onClick) {
        ToolbarButton b;
        // The name is the key that Find looks up and doubles as the first label. SetButtonName
        // later translates the label alone, so lookups by name work in any language.
        b.name = std::move(name);
        b.label = b.name;
        b.icon = icon;
        b.managed = true;
        // The rule is a pointer to one of the CanEnable methods, the same ones EnableButtons
        // calls. Evaluating it when asked, and not storing its result, is what makes the answer
        // current between two refreshes.
        b.enabled = [this, rule] { return (this->*rule)(); };
        b.onClick = std::move(onClick);
        return b;
    };
    // Buttons outside the enabling loop still wait while a dialog is open:
    // the dialog holds the player's answer.
    auto plain = [this](std::string name, I icon, std::function<void()> onClick) {
        ToolbarButton b;
        b.name = std::move(name);
        b.label = b.name;
        b.icon = icon;
        b.enabled = [this] { return game_.NoDialog(); };
        b.onClick = std::move(onClick);
        return b;
    };
    // Undo is held, like the managed buttons, while an advertisement is due.
    ToolbarButton undo =
        plain("Undo", I::Undo, [this] { game_.coins().onClickUseHint(iVanta_NotUseCoinByUndo); });
    // Only a game in play has moves to take back: after a win it waits.
    undo.enabled = [this] {
        // This replaces the dialog test that plain() installed. The pause is part of the rule
        // because PlayTime stands still while bPaused is set, and moves should not be taken back
        // on a stopped clock.
        return game_.NoDialog() && !game_.bIsAboutToPlayExtraAd && game_.IsPlayingRealGame() &&
               !game_.bDisplayingZhongzi && !game_.bPaused;
    };
    // Every press is heard: the menus' own handlers open their dialogs
    // silently, so their buttons click here.
    ToolbarButton demo = managed("Demo", I::Demo, &GameToolbar::CanEnableDemoButton,
                                 [this] { game_.demo().CheckToDemo(); });
    // The list has to be in place before the shortcuts, the first EnableButtons and
    // SetSoundButtonColor below, which all find their buttons in it by name.
    panelToolbar->buttons = {
        managed("New", I::New, &GameToolbar::CanEnableNewButton, [this] { game_.onClickNew(); }),
        managed("Start", I::Start, &GameToolbar::CanEnableStartButton,
                [this] { game_.onClickStart(); }),
        managed("End", I::End, &GameToolbar::CanEnableEndButton, [this] { game_.onClickEnd(); }),
        std::move(undo),
        plain("Hint", I::Hint,
              [this] {
                  game_.Sound("click2.wav");
                  game_.coins().OnClickGameForHintUndo();
              }),
        plain("Time", I::Time, [this] { onClickTime(); }),
        managed("Info", I::Info, &GameToolbar::CanEnableOptionButton,
                [this] {
                    game_.Sound("click2.wav");
                    game_.menus().onClickGame();
                }),
        managed("Option", I::Option, &GameToolbar::CanEnableOptionButton,
                [this] { game_.menus().onClickOption(); }),
        std::move(demo),
        plain("Score", I::Score, [this] { game_.menus().onClickScore(0); }),
        plain("Sound", I::Sound, [this] { onSound(); }),
        plain("More", I::More,
              [this] {
                  game_.Sound("click2.wav");
                  game_.menus().onClickMore();
              }),
    };
    // The key settings are loaded first, so that the shortcuts written on the buttons are the keys
    // now in force. The default bindings serve only as the list of actions; the text comes from
    // the current keys, and an action without a toolbar button is skipped.
    game_.keys().ReloadKeys();
    for (const KeyBinding& k : DefaultKeyBindings())
        if (ToolbarButton* b = panelToolbar->Find(KeyMap::ToolbarButtonOf(k.action)))
            b->shortcut = game_.keys().Keys().Shown(k.action);
    // This is a question the toolbar can ask at any moment, not a flag, so no code has to tell it
    // when a dialog opens or closes.
    panelToolbar->covered = [this] { return !game_.NoDialog(); };
    panelToolbar->onClickCoins = [this] {
        if (game_.NoDialog()) game_.coins().onClickCoinInfo();
    };
    panelToolbar->onClickPause = [this] {
        if (!game_.NoDialog()) return;
        game_.Sound("switch3.wav");
        // One control does both: Pause is tried first, and when it reports that it did not pause,
        // the game is resumed.
        if (!game_.Pause()) game_.Resume();
    };
    // OnActiveSceneChanged records the scene even while there is no bar to show or hide, so a
    // change that came before this point is caught up here.
    panelToolbar->shown = game_.bSceneActive;
    panelToolbar->panelTime.shown = false;
    panelToolbar->panelOptionShown = false;
    // This first call colours the buttons at once and also starts the repeating refresh.
    EnableButtons(static_cast<float>(kEnableButtonsDelay));
    SetSoundButtonColor();
    // Fills the clock text now; otherwise it would stay empty until the first tick of the
    // one-second timer that MyDeze::Start sets after this method returns.
    game_.ShowCurrentTime();
    // The open time panel follows the clock, once a second.
    game_.E().scheduler.EveryQuietly(&game_, 1.0, [this] { return ShowPanelString(); });
}

// Has to run after Build, which creates the buttons with their untranslated names as labels. The
// same names serve as the keys of the translations.
void session::GameToolbar::SetButtonName() {
    if (!panelToolbar) return;
    for (const char* name : {"New", "Start", "End", "Info", "Option", "Demo"})
        if (ToolbarButton* b = panelToolbar->Find(name); b && b->hasLabel)
            b->label = game_.NSLocalizedString(name);
    // The buttons this game adds carry labels of their own; the Time button
    // shows the clock instead.
    for (const char* name : {"Undo", "Hint", "Score", "Sound", "More"})
        if (ToolbarButton* b = panelToolbar->Find(name)) b->label = game_.NSLocalizedString(name);
    game_.menus().SetGroupIndexText();
}

// Closes the option panel and the time panel together and leaves the buttons alone. A new deal, a
// start and a confirmed end all call it, as do the handlers that open a scene.
void session::GameToolbar::HideOptionButton() {
    if (!panelToolbar) return;
    panelToolbar->panelOptionShown = false;
    panelToolbar->panelTime.shown = false;
}

// ---------------------------------------------------------------- menus

void session::GameMenus::onClickMore() {
    if (!game_.Shell()) return;
    // The entry carries the code iVanta_Login in both cases. onClickLogin looks at the login state
    // again when the entry is chosen, so the text here decides nothing.
    const std::string login =
        IsLoggedInAsRegisteredName()
            ? Format("{0} ({1})", game_.NSLocalizedString("Logout"), GetUserName())
            : Format("{0} ({1})", game_.NSLocalizedString("Login"),
                     game_.NSLocalizedString("Brio Score Center"));
    // As with the login entry, one code serves both texts: CheckToDemo is called whether the entry
    // reads Stop Demo or Demo.
    const std::string demo =
        Format("{0}\u25B6", game_.NSLocalizedString(game_.bDemoStarted ? "Stop Demo" : "Demo"));
    game_.Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage(login, "", true, iVanta_Login),
         structDialogMessage("Option", "", true, iVanta_Option),
         structDialogMessage("Change Color", "", true, iVanta_ChangeBackground),
         structDialogMessage("Help", "", true, iVanta_Help),
         structDialogMessage(demo, "", true, iVanta_Demo),
         structDialogMessage("Review_this_product", "", true, iVanta_Review_This_Product),
         structDialogMessage(game_.NSLocalizedString("Home page"), "", true, iVanta_GoToHP),
         structDialogMessage(game_.NSLocalizedString("Daily deal"), "", true, iVanta_Daily)});
}

void session::GameMenus::onClickGame() {
    OnClickShowInfo();
}

// The entries hold only codes. Choosing Info, for example, comes back through the action
// registered for iVanta_Info, and OnClickInfo then opens a second dialog with the scores.
void session::GameMenus::OnClickShowInfo() {
    if (!game_.Shell()) return;
    game_.Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage("Info", "", true, iVanta_Info),
         structDialogMessage(game_.NSLocalizedString("Brio Score Center"), "", true,
                             iVanta_Score_Brio_Center),
         structDialogMessage(game_.NSLocalizedString("Statistics"), "", true, iVanta_Statistics)});
}

// The History_Score text takes three values in this order: best score, number of wins, and the
// time or score of the current game.
std::string session::GameMenus::GetInfoString() const {
    return Format(game_.NSLocalizedString("History_Score"), KnownBestScoreText(), KnownWinCount(),
                  game_.GetCurrentTimeString());
}

// A score is a play time in milliseconds, so the smaller one is better, and 0 or less means none.
// With 0 from online and local games of 83000 and 71500, best becomes 83000 and then 71500; with
// 65000 from online, neither local game replaces it. The result is never negative.
int32_t session::GameMenus::KnownBestScore() const {
    int32_t best = game_.context().online->GetBestScorePast();
    for (const auto& r : game_.savedGame().highScores().savedGames)
        if (r.totalScore > 0 && (best <= 0 || r.totalScore < best)) best = r.totalScore;
    return std::max<int32_t>(0, best);
}

// The larger count is taken and the two are not added, so a win known to both is not counted
// twice: 12 online and 9 local give 12. The cast is needed because std::max wants both arguments
// of one type.
int32_t session::GameMenus::KnownWinCount() const {
    return std::max(game_.context().online->GetTotalWinCountToReport(),
                    static_cast<int32_t>(game_.savedGame().highScores().savedGames.size()));
}

std::string session::GameMenus::KnownBestScoreText() const {
    const int32_t best = KnownBestScore();
    // Zero stands for no score yet and is shown as a dash, since a time of zero would read as an
    // unbeatable record.
    return best > 0 ? game_.GetTimeScore(best) : "\u2013";
}

void session::GameMenus::OnClickInfo() {
    if (game_.Shell()) game_.Shell()->ShowDialog(GetInfoString(), "", "Ok");
}

// ---------------------------------------------------------------- panels and scenes

void session::GameMenus::OpenScene(const char* name) {
    game_.Sound("click2.wav");
    game_.E().LoadScene(name);
    // A scene change shows or hides the bar but does not touch the panel flags. Closing the panels
    // here keeps one from still being open when the player comes back.
    game_.toolbar().HideOptionButton();
}

void session::GameMenus::onClickOption() {
    OpenScene("OptionScene");
}

void session::GameMenus::onClickStore() {
    OpenScene("StoreScene");
}

void session::GameToolbar::onSound() {
    // The switch holds 1 for on and 0 for off, and an unset one reads as 1, so the first press
    // stores 0 and the next one 1. It must be stored before SetSoundButtonColor, which reads the
    // setting again.
    engine::Settings(game_.Prefs())
        .SetSwitchValue(_iSwitchSound,
                        1 - engine::Settings(game_.Prefs()).GetSwitchValue(_iSwitchSound, 1));
    game_.Sound("switch3.wav");
    SetSoundButtonColor();
    HideOptionButton();
}

void session::GameToolbar::SetSoundButtonColor() {
    if (!panelToolbar) return;
    if (ToolbarButton* b = panelToolbar->Find("Sound")) b->pressedTint = {0, 0, 1, 1};
    // The state shown comes from the stored setting and not from a copy. The default of 1 has to
    // match the one in onSound, or a fresh installation would show one state and toggle from the
    // other.
    panelToolbar->toggleSound =
        engine::Settings(game_.Prefs()).GetSwitchValue(_iSwitchSound, 1) == 1;
}

void session::GameToolbar::onClickTime() {
    game_.Sound("switch3.wav");
    if (!panelToolbar) return;
    panelToolbar->panelOptionShown = false;
    panelToolbar->panelTime.shown = !panelToolbar->panelTime.shown;
    // An opened panel is filled at once instead of showing old text for up to a second. If the
    // press closed it, the call returns without doing anything.
    ShowPanelString();
}

// Rewrites the texts of the open time panel and reports whether one of them differs from the copy
// taken before, so that the one-second timer asks for a frame only then. A text added to the panel
// must also join the comparison at the end, or its changes alone will not be drawn.
bool session::GameToolbar::ShowPanelString() {
    if (!panelToolbar || !panelToolbar->panelTime.shown) return false;
    TimePanel& p = panelToolbar->panelTime;
    const TimePanel before = p;
    const std::string now = game_.GetCurrentTimeString();
    p.txtUserName = game_.menus().GetUserName();
    // A word from ClockWordInsteadOfTime replaces the whole line, label included, so a relaxed
    // game or a hidden clock shows no figures here.
    p.txtScoreTime = game_.ClockWordInsteadOfTime().value_or(
        game_.NSLocalizedString(game_.IsPlayingOrDemo() ? "Time" : "Score") + ": " + now);
    p.txtScoreBestTime =
        game_.NSLocalizedString("Best Score") + ": " + game_.menus().KnownBestScoreText();
    p.txtScoreWins = game_.NSLocalizedString("Completion") + ": " +
                     std::to_string(game_.menus().KnownWinCount());
    // Once a game is finished the date stays at the moment it ended; in the other stages it is the
    // present time, which makes the panel change as the clock runs.
    p.txtScoreDate = game_._GameStage == _FinishedGame ? game_.strDateFinished
                                                       : session::LocalDateTimeText(game_.Now());
    p.txtCoins = game_.coins().GetTotalCoinNumberString();
    // The text is empty when there is nothing to pause: no real game in play, or the closing
    // display running.
    p.txtPause = !game_.IsPlayingRealGame() || game_.bDisplayingZhongzi
                     ? std::string()
                     : game_.NSLocalizedString(game_.bPaused ? "Resume" : "Pause");
    return p.txtUserName != before.txtUserName || p.txtScoreTime != before.txtScoreTime ||
           p.txtScoreBestTime != before.txtScoreBestTime || p.txtScoreWins != before.txtScoreWins ||
           p.txtScoreDate != before.txtScoreDate || p.txtCoins != before.txtCoins ||
           p.txtPause != before.txtPause;
}

void session::GameMenus::onClickHelp() {
    // The app services play the click and open the page.
    if (auto* s = game_.context().services) s->onClickHelp();
    // The panels are closed even when there are no app services and no page was opened.
    game_.toolbar().HideOptionButton();
}

void session::GameMenus::onClickGotoHP() {
    if (auto* s = game_.context().services) s->onClickGotoHP();
    game_.toolbar().HideOptionButton();
}

void session::GameMenus::onClickReviewThisProduct() {
    if (auto* s = game_.context().services) s->onClickReviewThisProduct();
}

void session::GameMenus::onClickShare() {
    if (auto* s = game_.context().services) s->onClickShare();
    game_.toolbar().HideOptionButton();
}

void session::GameMenus::onClickScore(int iForGooglePlay) {
    game_.Sound("click2.wav");
    // The choice is stored before the scene is loaded, so that it is already there for the scene
    // to read. The Score button and the Brio Score Center entry pass 0, the Game Center command
    // passes 1.
    engine::Settings(game_.Prefs()).SetSwitchValue(_iSwitch_Google_Play_Score, iForGooglePlay);
    // Until the score scene is part of the build the engine only logs that
    // it has no such scene.
    game_.E().LoadScene("ScoreScene");
    game_.toolbar().HideOptionButton();
}

void session::GameMenus::onClickLogin() {
    game_.Sound("click2.wav");
    if (IsLoggedInAsRegisteredName()) {
        // The session goes too, here and on the server.
        accounts::EndSession(game_.E(), AccountConfigOf(game_.context()));
        // Without a score centre the stored name is emptied directly. That is enough to log out
        // here, because IsLoggedInAsRegisteredName judges by this same preference.
        if (game_.context().scoreCenter)
            game_.context().scoreCenter->Logout();
        else if (game_.E().preferences)
            game_.E().preferences->SetString(kPrefUserName, "");
    } else {
        game_.E().LoadScene("LoginScene");
    }
    game_.toolbar().HideOptionButton();
}

// Opens the login scene whatever the login state, whereas onClickLogin logs a registered player
// out.
void session::GameMenus::onClickGroup() {
    OpenScene("LoginScene");
}

void session::GameMenus::SetGroupIndexText() {
    txtGroup = game_.NSLocalizedString("Login");
}

std::string session::GameMenus::GetUserName() const {
    // The online part is used without a test for null, here and in the best score and win count,
    // so it must be in the context before a panel or menu asks for them.
    return game_.context().online->GetUserName();
}

bool session::GameMenus::IsLoggedInAsRegisteredName() const {
    // An empty name or one of a single character counts as not logged in, and so does a game
    // without preferences.
    return game_.E().preferences && game_.E().preferences->GetString(kPrefUserName, "").size() > 1;
}

// ---------------------------------------------------------------- commands

void session::GameMenus::RegisterDialogCommands() {
    // The registry belongs to the context, while the actions put into it hold pointers to this
    // object. The controller's destructor therefore replaces it with an empty one, so that no
    // action outlives what it points to.
    ui::DialogCommandRegistry& r = game_.context().commands;
    auto on = [this, &r](int code, std::function<void()> action) {
        // A code may have one action. A second registration makes Register return false, which is
        // logged as an error, so a code listed twice below shows up at the first start.
        if (!r.Register(code, std::move(action)))
            game_.log().Error(engine::Cat("dialog command ", code, " has a second action"));
    };
    // The shell's own: leaving through the exit question.
    if (MainCameraController* shell = game_.Shell())
        on(iVanta_AskExitGame, [shell] { shell->ExitGameAndroid(); });
    // The pages and sharing are the app services'; the panels they leave
    // open are ours to close.
    on(iVanta_Help, [this] { onClickHelp(); });
    on(iVanta_GoToHP, [this] { onClickGotoHP(); });
    on(iVanta_Review_This_Product, [this] { onClickReviewThisProduct(); });
    on(iVanta_Share, [this] { onClickShare(); });
    // The game controller's.
    on(iVanta_Info, [this] { OnClickInfo(); });
    on(iVanta_Statistics, [this] { game_.onClickStatistics(); });
    // This only refreshes a time panel that is already open; opening and closing it is the work of
    // onClickTime.
    on(iVanta_Time, [this] { game_.toolbar().ShowPanelString(); });
    on(iVanta_Demo, [this] { game_.demo().CheckToDemo(); });
    on(iVanta_Option, [this] { onClickOption(); });
    on(iVanta_Store, [this] { onClickStore(); });
    on(iVanta_GetCoinByBuy, [this] { onClickStore(); });
    on(iVanta_Sound, [this] { game_.toolbar().onSound(); });
    on(iVanta_Score_Brio_Center, [this] { onClickScore(0); });
    on(iVanta_Score_Game_Center, [this] { onClickScore(1); });
    on(iVanta_Login, [this] { onClickLogin(); });
    on(iVanta_Login_GooglePlay, [this] { game_.context().online->StartupGooglePlayServiceDo(); });
    on(iVanta_EndDo, [this] { game_.onClickEndDo(); });
    // Like the New button, only once the game in play is over.
    on(iVanta_NewDo, [this] { game_.onClickNew(); });
    // These codes share one handler, which tells them apart by the code it is given. The code is
    // captured by value because the loop variable is gone by the time an action runs.
    for (int code :
         {iVanta_NewChallenge, iVanta_UseCoinByAskRemainingPairs, iVanta_UseCoinByAskOnePairHint,
          iVanta_UseCoinByAskAllHint, iVanta_UseCoinByUndo, iVanta_NotUseCoinByAskRemainingPairs,
          iVanta_NotUseCoinByUndo, iVanta_NotUseCoinByAskAllHint})
        on(code, [this, code] { game_.coins().onClickUseHint(code); });
    on(iVanta_GetCoinByViewCoinAds, [this] { game_.coins().onClickRewardVideo(); });
    on(iVanta_CoinCenter, [this] { game_.coins().onClickCoinInfo(); });
    on(iVanta_ViewRewardAds, [this] { game_.coins().onClickRewardVideo_ShowNow(); });
    on(iVanta_ChangeBackground, [this] {
        // The board is looked up when the command runs, not when it is registered, so a board that
        // is missing or set later is handled.
        if (game_.Board()) game_.Board()->OnClickChangeBackgroundColor();
    });
    on(iVanta_ChangeTextColor, [this] {
        if (game_.Board()) game_.Board()->OnClickChangeTextColor();
    });
    on(iVanta_ShowLeaderboard, [this] { game_.onClickShowLeaderboard(); });
    // The shell receives the address of the registry once it is filled. Emptying the registry
    // later is done by assignment to the same object, so this pointer stays valid.
    if (MainCameraController* shell = game_.Shell()) shell->commands = &r;
}

}  // namespace pellumo
