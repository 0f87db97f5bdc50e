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
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo {

// ---------------------------------------------------------------- enabling

bool MyDeze::CanEnableOptionButton() const {
    return !bIsAboutToPlayExtraAd && NoDialog();
}

bool MyDeze::CanEnableNewButton() const {
    return !bIsAboutToPlayExtraAd && MayDealNew() && NoDialog();
}

bool MyDeze::CanEnableStartButton() const {
    return !bIsAboutToPlayExtraAd && MayStart() && NoDialog();
}

bool MyDeze::CanEnableEndButton() const {
    return !bIsAboutToPlayExtraAd && MayEnd() && NoDialog();
}

bool MyDeze::CanEnableDemoButton() const {
    return !bIsAboutToPlayExtraAd && !bDemo && !bDisplayingZhongzi;
}

bool MyDeze::SetButtonEnableAndTextColor(ToolbarButton* button, bool bEnabled) {
    if (!button) return false;
    const bool wasEnabled = button->interactable;
    const engine::Color wasColor = button->labelColor;
    button->interactable = bEnabled;
    if (button->hasLabel)
        button->labelColor = bEnabled ? App::colorButtonEnabled : App::colorButtonDisabled;
    return button->interactable != wasEnabled || !(button->labelColor == wasColor);
}

bool MyDeze::EnableButtons(float delay) {
    enableStep = 0;
    bool changed = false;
    if (panelToolbar) {
        Toolbar& bar = *panelToolbar;
        changed |= SetButtonEnableAndTextColor(bar.Find("Info"), CanEnableOptionButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("New"), CanEnableNewButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Start"), CanEnableStartButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("End"), CanEnableEndButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Demo"), CanEnableDemoButton());
        changed |= SetButtonEnableAndTextColor(bar.Find("Option"), CanEnableOptionButton());
    }
    // Twice a second, and without a frame while nothing changes.
    enableStep =
        E().scheduler.AfterQuietly(this, delay, [this, delay] { return EnableButtons(delay); });
    return changed;
}

// ---------------------------------------------------------------- the toolbar

void MyDeze::BuildToolbar() {
    panelToolbar = ctx_.toolbar;
    // Rewards of advertisements are credited here. The advertising
    // controller may outlive this controller, so its hook looks the game up
    // in the context when it runs.
    if (auto* ads = ctx_.ads)
        ads->creditReward = [&ctx = ctx_](double amount, const std::string& type) {
            if (ctx.game) ctx.game->ShowRewardedMessage(type, amount);
        };
    // The volume chosen in the option scene holds from the first sound on,
    // not only once the slider is moved again.
    if (E().audio)
        E().audio->SetSourceVolume(
            static_cast<float>(engine::Settings(Prefs()).GetSwitchValue(_iSwitchSoundVolumn, 50)) /
            100.f);
    if (!panelToolbar) return;
    using I = ToolbarIcon;
    // The loop's last refresh colours them; a press is weighed against the
    // game as it is now, so that a stale Start cannot deal again.
    auto managed = [this](std::string name, I icon, bool (MyDeze::*rule)() const,
                          std::function<void()> onClick) {
        ToolbarButton b;
        b.name = std::move(name);
        b.label = b.name;
        b.icon = icon;
        b.managed = true;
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
        b.enabled = [this] { return NoDialog(); };
        b.onClick = std::move(onClick);
        return b;
    };
    // Undo is held, like the managed buttons, while an advertisement is due.
    ToolbarButton undo =
        plain("Undo", I::Undo, [this] { onClickUseHint(iVanta_NotUseCoinByUndo); });
    // Only a game in play has moves to take back: after a win it waits.
    undo.enabled = [this] {
        return NoDialog() && !bIsAboutToPlayExtraAd && IsPlayingRealGame() && !bDisplayingZhongzi;
    };
    // Every press is heard: the menus' own handlers open their dialogs
    // silently, so their buttons click here.
    ToolbarButton demo =
        managed("Demo", I::Demo, &MyDeze::CanEnableDemoButton, [this] { CheckToDemo(); });
    panelToolbar->buttons = {
        managed("New", I::New, &MyDeze::CanEnableNewButton, [this] { onClickNew(); }),
        managed("Start", I::Start, &MyDeze::CanEnableStartButton, [this] { onClickStart(); }),
        managed("End", I::End, &MyDeze::CanEnableEndButton, [this] { onClickEnd(); }),
        std::move(undo),
        plain("Hint", I::Hint,
              [this] {
                  Sound("click2.wav");
                  OnClickGameForHintUndo();
              }),
        plain("Time", I::Time, [this] { onClickTime(); }),
        managed("Info", I::Info, &MyDeze::CanEnableOptionButton,
                [this] {
                    Sound("click2.wav");
                    onClickGame();
                }),
        managed("Option", I::Option, &MyDeze::CanEnableOptionButton, [this] { onClickOption(); }),
        std::move(demo),
        plain("Score", I::Score, [this] { onClickScore(0); }),
        plain("Sound", I::Sound, [this] { onSound(); }),
        plain("More", I::More,
              [this] {
                  Sound("click2.wav");
                  onClickMore();
              }),
    };
    panelToolbar->covered = [this] { return !NoDialog(); };
    panelToolbar->onClickCoins = [this] {
        if (NoDialog()) onClickCoinInfo();
    };
    panelToolbar->shown = bSceneActive;
    panelToolbar->panelTime.shown = false;
    panelToolbar->panelOptionShown = false;
    EnableButtons(static_cast<float>(kEnableButtonsDelay));
    SetSoundButtonColor();
    ShowCurrentTime();
    // The open time panel follows the clock, once a second.
    E().scheduler.EveryQuietly(this, 1.0, [this] { return ShowPanelString(); });
}

void MyDeze::SetButtonName() {
    if (!panelToolbar) return;
    for (const char* name : {"New", "Start", "End", "Info", "Option", "Demo"})
        if (ToolbarButton* b = panelToolbar->Find(name); b && b->hasLabel)
            b->label = NSLocalizedString(name);
    // The buttons this game adds carry labels of their own; the Time button
    // shows the clock instead.
    for (const char* name : {"Undo", "Hint", "Score", "Sound", "More"})
        if (ToolbarButton* b = panelToolbar->Find(name)) b->label = NSLocalizedString(name);
    SetGroupIndexText();
}

void MyDeze::HideOptionButton() {
    if (!panelToolbar) return;
    panelToolbar->panelOptionShown = false;
    panelToolbar->panelTime.shown = false;
}

// ---------------------------------------------------------------- menus

void MyDeze::onClickMore() {
    if (!Shell()) return;
    const std::string login = IsLoggedInAsRegisteredName()
                                  ? Format("{0} ({1})", NSLocalizedString("Logout"), GetUserName())
                                  : Format("{0} ({1})", NSLocalizedString("Login"),
                                           NSLocalizedString("Brio Score Center"));
    const std::string demo =
        Format("{0}\u25B6", NSLocalizedString(bDemoStarted ? "Stop Demo" : "Demo"));
    Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage(login, "", true, iVanta_Login),
         structDialogMessage("Option", "", true, iVanta_Option),
         structDialogMessage("Change Color", "", true, iVanta_ChangeBackground),
         structDialogMessage("Help", "", true, iVanta_Help),
         structDialogMessage(demo, "", true, iVanta_Demo),
         structDialogMessage("Review_this_product", "", true, iVanta_Review_This_Product),
         structDialogMessage(NSLocalizedString("Home page"), "", true, iVanta_GoToHP),
         structDialogMessage(NSLocalizedString("Daily deal"), "", true, iVanta_Daily)});
}

void MyDeze::onClickGame() {
    OnClickShowInfo();
}

void MyDeze::OnClickShowInfo() {
    if (!Shell()) return;
    Shell()->ShowDialog(
        "", "", "Cancel",
        {structDialogMessage("Info", "", true, iVanta_Info),
         structDialogMessage(NSLocalizedString("Brio Score Center"), "", true,
                             iVanta_Score_Brio_Center),
         structDialogMessage(NSLocalizedString("Statistics"), "", true, iVanta_Statistics)});
}

std::string MyDeze::GetInfoString() const {
    return Format(NSLocalizedString("History_Score"), KnownBestScoreText(), KnownWinCount(),
                  GetCurrentTimeString());
}

int32_t MyDeze::KnownBestScore() const {
    int32_t best = ctx_.online->GetBestScorePast();
    for (const auto& r : highScores.savedGames)
        if (r.totalScore > 0 && (best <= 0 || r.totalScore < best)) best = r.totalScore;
    return std::max<int32_t>(0, best);
}

int32_t MyDeze::KnownWinCount() const {
    return std::max(ctx_.online->GetTotalWinCountToReport(),
                    static_cast<int32_t>(highScores.savedGames.size()));
}

std::string MyDeze::KnownBestScoreText() const {
    const int32_t best = KnownBestScore();
    return best > 0 ? GetTimeScore(best) : "\u2013";
}

void MyDeze::OnClickInfo() {
    if (Shell()) Shell()->ShowDialog(GetInfoString(), "", "Ok");
}

// ---------------------------------------------------------------- panels and scenes

void MyDeze::onClickOption() {
    Sound("click2.wav");
    E().LoadScene("OptionScene");
    HideOptionButton();
}

void MyDeze::onClickStore() {
    Sound("click2.wav");
    E().LoadScene("StoreScene");
    HideOptionButton();
}

void MyDeze::onSound() {
    engine::Settings(Prefs()).SetSwitchValue(
        _iSwitchSound, 1 - engine::Settings(Prefs()).GetSwitchValue(_iSwitchSound, 1));
    Sound("switch3.wav");
    SetSoundButtonColor();
    HideOptionButton();
}

void MyDeze::SetSoundButtonColor() {
    if (!panelToolbar) return;
    if (ToolbarButton* b = panelToolbar->Find("Sound")) b->pressedTint = {0, 0, 1, 1};
    panelToolbar->toggleSound = engine::Settings(Prefs()).GetSwitchValue(_iSwitchSound, 1) == 1;
}

void MyDeze::onClickTime() {
    Sound("switch3.wav");
    if (!panelToolbar) return;
    panelToolbar->panelOptionShown = false;
    panelToolbar->panelTime.shown = !panelToolbar->panelTime.shown;
    ShowPanelString();
}

bool MyDeze::ShowPanelString() {
    if (!panelToolbar || !panelToolbar->panelTime.shown) return false;
    TimePanel& p = panelToolbar->panelTime;
    const TimePanel before = p;
    const std::string now = GetCurrentTimeString();
    p.txtUserName = GetUserName();
    p.txtScoreTime = NSLocalizedString(IsPlayingOrDemo() ? "Time" : "Score") + ": " + now;
    p.txtScoreBestTime = NSLocalizedString("Best Score") + ": " + KnownBestScoreText();
    p.txtScoreWins = NSLocalizedString("Completion") + ": " + std::to_string(KnownWinCount());
    p.txtScoreDate =
        _GameStage == _FinishedGame ? strDateFinished : session::LocalDateTimeText(Now());
    p.txtCoins = GetTotalCoinNumberString();
    return p.txtUserName != before.txtUserName || p.txtScoreTime != before.txtScoreTime ||
           p.txtScoreBestTime != before.txtScoreBestTime || p.txtScoreWins != before.txtScoreWins ||
           p.txtScoreDate != before.txtScoreDate || p.txtCoins != before.txtCoins;
}

void MyDeze::onClickHelp() {
    // The app services play the click and open the page.
    if (auto* s = ctx_.services) s->onClickHelp();
    HideOptionButton();
}

void MyDeze::onClickGotoHP() {
    if (auto* s = ctx_.services) s->onClickGotoHP();
    HideOptionButton();
}

void MyDeze::onClickReviewThisProduct() {
    if (auto* s = ctx_.services) s->onClickReviewThisProduct();
}

void MyDeze::onClickShare() {
    if (auto* s = ctx_.services) s->onClickShare();
    HideOptionButton();
}

void MyDeze::onClickScore(int iForGooglePlay) {
    Sound("click2.wav");
    engine::Settings(Prefs()).SetSwitchValue(_iSwitch_Google_Play_Score, iForGooglePlay);
    // Until the score scene is part of the build the engine only logs that
    // it has no such scene.
    E().LoadScene("ScoreScene");
    HideOptionButton();
}

void MyDeze::onClickLogin() {
    Sound("click2.wav");
    if (IsLoggedInAsRegisteredName()) {
        // The session goes too, here and on the server.
        accounts::EndSession(E(), AccountConfigOf(ctx_));
        if (ctx_.scoreCenter)
            ctx_.scoreCenter->Logout();
        else if (E().preferences)
            E().preferences->SetString(kPrefUserName, "");
    } else {
        E().LoadScene("LoginScene");
    }
    HideOptionButton();
}

void MyDeze::onClickGroup() {
    Sound("click2.wav");
    E().LoadScene("LoginScene");
    HideOptionButton();
}

void MyDeze::SetGroupIndexText() {
    txtGroup = NSLocalizedString("Login");
}

std::string MyDeze::GetUserName() const {
    return ctx_.online->GetUserName();
}

bool MyDeze::IsLoggedInAsRegisteredName() const {
    return E().preferences && E().preferences->GetString(kPrefUserName, "").size() > 1;
}

// ---------------------------------------------------------------- commands

void MyDeze::RegisterDialogCommands() {
    ui::DialogCommandRegistry& r = ctx_.commands;
    auto on = [this, &r](int code, std::function<void()> action) {
        if (!r.Register(code, std::move(action)))
            log().Error(engine::Cat("dialog command ", code, " has a second action"));
    };
    // The shell's own: leaving through the exit question.
    if (MainCameraController* shell = Shell())
        on(iVanta_AskExitGame, [shell] { shell->ExitGameAndroid(); });
    // The pages and sharing are the app services'; the panels they leave
    // open are ours to close.
    on(iVanta_Help, [this] { onClickHelp(); });
    on(iVanta_GoToHP, [this] { onClickGotoHP(); });
    on(iVanta_Review_This_Product, [this] { onClickReviewThisProduct(); });
    on(iVanta_Share, [this] { onClickShare(); });
    // The game controller's.
    on(iVanta_Info, [this] { OnClickInfo(); });
    on(iVanta_Statistics, [this] { onClickStatistics(); });
    on(iVanta_Time, [this] { ShowPanelString(); });
    on(iVanta_Demo, [this] { CheckToDemo(); });
    on(iVanta_Option, [this] { onClickOption(); });
    on(iVanta_Store, [this] { onClickStore(); });
    on(iVanta_GetCoinByBuy, [this] { onClickStore(); });
    on(iVanta_Sound, [this] { onSound(); });
    on(iVanta_Score_Brio_Center, [this] { onClickScore(0); });
    on(iVanta_Score_Game_Center, [this] { onClickScore(1); });
    on(iVanta_Login, [this] { onClickLogin(); });
    on(iVanta_Login_GooglePlay, [this] { ctx_.online->StartupGooglePlayServiceDo(); });
    on(iVanta_EndDo, [this] { onClickEndDo(); });
    // Like the New button, only once the game in play is over.
    on(iVanta_NewDo, [this] { onClickNew(); });
    for (int code :
         {iVanta_NewChallenge, iVanta_UseCoinByAskRemainingPairs, iVanta_UseCoinByAskOnePairHint,
          iVanta_UseCoinByAskAllHint, iVanta_UseCoinByUndo, iVanta_NotUseCoinByAskRemainingPairs,
          iVanta_NotUseCoinByUndo, iVanta_NotUseCoinByAskAllHint})
        on(code, [this, code] { onClickUseHint(code); });
    on(iVanta_GetCoinByViewCoinAds, [this] { onClickRewardVideo(); });
    on(iVanta_CoinCenter, [this] { onClickCoinInfo(); });
    on(iVanta_ViewRewardAds, [this] { onClickRewardVideo_ShowNow(); });
    on(iVanta_ChangeBackground, [this] {
        if (Board()) Board()->OnClickChangeBackgroundColor();
    });
    on(iVanta_ChangeTextColor, [this] {
        if (Board()) Board()->OnClickChangeTextColor();
    });
    on(iVanta_ShowLeaderboard, [this] { onClickShowLeaderboard(); });
    if (MainCameraController* shell = Shell()) shell->commands = &r;
}

}  // namespace pellumo
