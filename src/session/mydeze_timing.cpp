// SPDX-License-Identifier: Apache-2.0
// The play clock, the time score and what happens when a game finishes.
#include <algorithm>
#include <cstdio>

#include "board/app.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/time_options.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

std::string TwoDecimals(float p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(p));
    return buf;
}

}  // namespace

std::string MyDeze::GetTimeScore(int32_t iScore) {
    return session::TimeScoreText(iScore);
}

int32_t MyDeze::PlayTime() const {
    if (bPaused) return std::max<int32_t>(iPlayMsCarried, 1);
    return session::PlayMilliseconds(tRunWallFrom, Now(), E().Time() - tPlaySeenFrom, _time_factor,
                                     iPlayMsCarried);
}

std::string MyDeze::GetCurrentTimeString() const {
    if (_GameStage == _PlayingGame) return GetTimeScore(PlayTime());
    if (_GameStage == _FinishedGame) return GetTimeScore(iPuzzleScore);
    return GetTimeScore(0);
}

bool MyDeze::ShowCurrentTime() {
    const std::string before = strClockText;
    strClockText = ClockWordInsteadOfTime().value_or(GetCurrentTimeString());
    if (!toolbar_.Bar()) return false;
    const std::string left =
        _GameStage == _PlayingGame && qiziKenbo
            ? Format(NSLocalizedString("{0} more"), play.SameKindLeft(qiziKenbo->iArrayIndex))
            : std::string();
    Toolbar& bar = *toolbar_.Bar();
    const bool changed =
        strClockText != before || bar.clockText != strClockText || bar.kindLeftText != left;
    bar.clockText = strClockText;
    bar.kindLeftText = left;
    return changed;
}

std::optional<std::string> MyDeze::ClockWordInsteadOfTime() const {
    if (bRelaxed && (_GameStage == _PlayingGame || _GameStage == _FinishedGame))
        return NSLocalizedString("Relaxed");
    if (_GameStage == _PlayingGame && ui::TimeOptionOn(Prefs(), ui::kPrefHideClock))
        return NSLocalizedString("Time");
    return std::nullopt;
}

float MyDeze::GetCompletion() const {
    return session::Completion(play.step);
}

void MyDeze::FinishGame(bool bPressEndButton) {
    bDemoStarted = false;
    if (bPressEndButton)
        bHintFoundPairs = true;
    else
        Sound("wingame.wav");
    _GameStage = _FinishedGame;
    iPuzzleScore = PlayTime();
    bPaused = false;
    strDateFinished = session::LocalDateTimeText(Now());
    // The history takes the game at the same moment as the high scores; a
    // relaxed game goes into neither.
    if (!bDemo && !bRelaxed) AddGameToHistory(!bPressEndButton);
    // A win is kept here, at the tap that wins it, not when its display ends:
    // a kill, a quit or the background during the display would lose it.
    if (!bDemo && !bPressEndButton && !bRelaxed)
        saved_.AddLocalHighScore();
    else if (!bDemo)
        saved_.ForgetSavedGame();
    if (bDemo && !demo_.PlaysARecord()) coins_.EarnOne();
    demo_.RecordOver();
    ShowCurrentTime();
    FinishGame_Pattern2_majiang(bPressEndButton);
}

void MyDeze::FinishGame_Pattern2_majiang(bool bPressEndButton) {
    auto* shell = Shell();
    if (bPressEndButton) {
        if (!bDemo && shell) shell->ShowInstantMessage(NSLocalizedString("Please try again!"));
        Sound("Qoz_End_Have_Pair.wav");
        return;
    }
    ReportToLeaderBoard();
    // The game-over screen, with its score message and the high-score
    // record, follows the display (session/end_of_game.cpp).
    endDisplay_.DisplayZhongziFixed12x12();
}

void MyDeze::ShowOhMyGod(float) {
    if (bDemo) return;
    const float p = GetCompletion();
    if (p <= 0) return;
    // At 49.5 the text reads "Completion: 49.50%" under the game-over line; from exactly 50 the
    // "What a pity" line is added.
    std::string text = p < 50
                           ? Format("{0}\n\n{1}: {2}%", NSLocalizedString("Game Over"),
                                    NSLocalizedString("Completion"), TwoDecimals(p))
                           : Format("{0}\n\n{1}\nCompletion: {2}%", NSLocalizedString("Game Over"),
                                    NSLocalizedString("What a pity"), TwoDecimals(p));
    if (Shell()) Shell()->_ShowMessage(text);
}

void MyDeze::NoticeEnd() {
    bEndNoticeAnnounced = false;
    // One pending check is enough: a later arm makes the same check later.
    E().scheduler.CancelStep(noticeStep);
    auto check = [this] {
        noticeStep = 0;
        if (touch_.Drag().IsMoving()) {
            if (_GameStage == _PlayingGame && !bEndNoticeAnnounced) NoticeEnd();
            return;
        }
        if (IsPlayingRealGame() && !rules_.SeekMatchableQizi(false, false, true))
            AnnounceEndNoticeResult(false);
    };
    noticeStep = E().scheduler.After(this, 2.0, check);
}

}  // namespace pellumo
