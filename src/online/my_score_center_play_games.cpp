// SPDX-License-Identifier: Apache-2.0
// `MyScoreCenter`'s Play Games half: the same results as the score centre's,
// sent to the games platform's two leaderboards and five achievements.
#include <algorithm>

#include "engine/log.h"
#include "engine/play_games.h"
#include "engine/preferences.h"
#include "engine/settings.h"
#include "online/my_score_center.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::online {
namespace {

// Sends results to the games platform and reads the player's standing back from it. A successful
// sign-in can start loading the standing, which fills the remembered best time and win count. A
// report first goes through HoldBack, then sends what is still unreported and clears each part
// only when the platform confirms it. The answers arrive in callbacks that capture this object and
// change its fields, so it must outlive every pending request.
constexpr int kBestTimeSetting = _iSwitch_iBestTimePas;
constexpr int kWinCountSetting = _iSwitch_iCompletion;

}  // namespace

// The client is kept as a plain pointer, and null is allowed: sign-in then only runs its
// continuation, and loading and reporting return at once.
void MyScoreCenter::SetPlayGamesClient(engine::PlayGamesClient* client, PlayGamesIds ids) {
    playGames_ = client;
    playGamesIds_ = std::move(ids);
}

void MyScoreCenter::SignInToGooglePlay(std::function<void()> then, bool quiet) {
    if (!playGames_) {
        // The continuation runs on this path too, so a caller can chain its next step without
        // knowing whether a client exists.
        if (then) then();
        return;
    }
    signingIn_ = true;
    // Configured and activated again on every attempt.
    playGames_->Configure(true);
    playGames_->SetDebugLog(true);
    playGames_->Activate();
    playGames_->SignIn([this, then = std::move(then), quiet](bool success) {
        signingIn_ = false;
        if (!success) {
            // Told once: the game's own attempts after it stay quiet.
            if (listener_ && !quiet) listener_->ShowLoginNotice(false, true);
            log().Info("Authentication failed");
        } else {
            // The load is started before the continuation runs, but its answers may come later; a
            // continuation must not count on the standing being there.
            if (IsScoreSentToGooglePlay()) LoadOnlineBestScoresForGoogle();
            log().Info("Authentication successful");
            log().Info(playGames_->PlayerName());
            log().Info(playGames_->PlayerId());
        }
        if (then) then();
    });
}

void MyScoreCenter::LoadOnlineBestScoresForGoogle() {
    // BeginBestScores can refuse a load. Once it agrees, both callbacks below call
    // BestScoreAnswered, whether they succeed or fail.
    if (!playGames_ || !BeginBestScores()) return;
    googleStanding_.Reset();
    auto ready = [this](StandingAnswers::Board board, bool success) {
        if (googleStanding_.Answer(board, success) && shell_) shell_->ShowScoreCenterIsReady(true);
    };
    playGames_->LoadOwnEntry(playGamesIds_.bestTime, [this, ready](bool ok, int64_t v) {
        if (ok) {
            // The values are stored before ready is called, so whoever is told that the standing
            // is loaded already finds them.
            iBestTimePast = ClampToInt32(v);
            if (auto* p = Prefs()) p->SetInt(strLeaderboardScore, ClampToInt32(v));
            engine::Settings(Prefs()).SetSwitchValue(kBestTimeSetting, ClampToInt32(v));
        }
        ready(StandingAnswers::kBestTime, ok);
        BestScoreAnswered(ok);
    });
    playGames_->LoadOwnEntry(playGamesIds_.winCount, [this, ready](bool ok, int64_t v) {
        if (ok) {
            // The full 64-bit count stays in memory; just the stored copies are clamped.
            iWinCountPast = v;
            if (auto* p = Prefs()) p->SetInt(strLeaderboardWinCount, ClampToInt32(v));
            engine::Settings(Prefs()).SetSwitchValue(kWinCountSetting, ClampToInt32(v));
        }
        ready(StandingAnswers::kWinCount, ok);
        BestScoreAnswered(ok);
    });
}

void MyScoreCenter::ReportToLeaderBoardForGooglePlay(int32_t score) {
    if (!HoldBack(score, true)) return;
    // What goes out is the unreported best and count, not the score passed in, so results left
    // from earlier failures go along.
    RecordAndReportScoreLevelForOnlineForGooolePlay(iUnreportedBestScore, iUnreportedCompletion);
}

void MyScoreCenter::RecordAndReportScoreLevelForOnlineForGooolePlay(int64_t best, int64_t count) {
    if (!playGames_) return;
    if (best > 0) {
        // Lower is better, and 0 or less means no time yet. With 90000 remembered, a best of
        // 120000 leaves 90000 to be sent; with 0 remembered, 120000 is taken.
        if (!(iBestTimePast > 0 && iBestTimePast <= best)) iBestTimePast = best;
        if (auto* p = Prefs()) p->SetInt(strLeaderboardScore, ClampToInt32(iBestTimePast));
        engine::Settings(Prefs()).SetSwitchValue(kBestTimeSetting, ClampToInt32(iBestTimePast));
        playGames_->ReportScore(playGamesIds_.bestTime, iBestTimePast, [this](bool ok) {
            if (!ok) {
                Message("Submission has failed.");
                return;
            }
            // Clears the time alone and passes the count back unchanged, since its own report may
            // still be under way. The submitted notice waits until neither is left.
            SetUnreported(0, iUnreportedCompletion);
            if (!HaveUnreportedScore() && shell_) shell_->ShowScoreSubmitted();
        });
    }
    if (count > 0) {
        if (auto* p = Prefs())
            p->SetInt(strLeaderboardWinCount, ClampToInt32(iWinCountPast + count));
        // The leaderboard holds a total, so the new wins are added to the platform's own figure:
        // 40 there and 3 unreported give 43.
        playGames_->LoadOwnEntry(playGamesIds_.winCount, [this, count](bool ok, int64_t v) {
            if (!ok) return;  // the count stays unreported
            iWinCountPast = count + v;
            playGames_->ReportScore(playGamesIds_.winCount, iWinCountPast, [this](bool done) {
                if (!done) {
                    Message("Submission has failed.");
                    return;
                }
                SetUnreported(iUnreportedBestScore, 0);
                if (!HaveUnreportedScore() && shell_) shell_->ShowScoreSubmitted();
            });
            // Progress follows from the new total and is sent without waiting for the
            // leaderboard's answer.
            lastProgressSent = AchievementProgressFor(iWinCountPast);
            for (const auto& a : lastProgressSent)
                playGames_->ReportProgress(playGamesIds_.achievements[size_t(a.index)], a.percent,
                                           [](bool) {});
        });
    }
}

void MyScoreCenter::ShowGoogleLeaderboard(int index0) {
    if (!playGames_ || !playGames_->IsSignedIn()) {
        // The request is not remembered: after signing in, the player has to ask for the
        // leaderboard again.
        SignInToGooglePlay();
        if (listener_) listener_->ShowLoginNotice(true, true);
        return;
    }
    if (index0 != 0)
        playGames_->ShowAchievements();
    else
        playGames_->ShowLeaderboards();
}

}  // namespace pellumo::online
