// SPDX-License-Identifier: Apache-2.0
#include "online/game_center_controller.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/play_games.h"
#include "engine/settings.h"
#include "online/score_protocol.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo::online {
namespace {

// Tracks a best time, where lower is better, and a count of won games, and reports both to their
// leaderboards. Start signs in and loads the boards' own values, or falls back on the copies in
// the settings. New results go into the unreported fields first, then to the client, and a report
// that succeeds moves them into the past fields. Past values are mirrored in the settings clamped
// to 32 bits, while the sums here are kept in 64.
constexpr int kBestTimeSetting = _iSwitch_iBestTimePas;
constexpr int kWinCountSetting = _iSwitch_iCompletion;

}  // namespace

GameCenterController::GameCenterController(const Localizer& language,
                                           engine::PlayGamesClient* client,
                                           MainCameraController* shell)
    : language_(language), client_(client), shell_(shell) {}

GameCenterController::~GameCenterController() = default;

// The settings copies are read only when the client is not signed in right after SignIn returns. A
// later successful answer loads both boards over them.
void GameCenterController::Start() {
    if (!client_) return;
    client_->SignIn([this](bool success) {
        if (!success) {
            E().log.Info("Failed to authenticate");
            return;
        }
        E().log.Info(Format("Authenticated, checking achievements {0}{1}", client_->PlayerId(),
                            client_->PlayerName()));
        LoadBothLeaderboards();
    });
    if (client_->IsSignedIn()) {
        LoadBothLeaderboards();
        return;
    }
    iBestTimePast = E().settings().GetSwitchValue(kBestTimeSetting, 0);
    iWinCountPast = E().settings().GetSwitchValue(kWinCountSetting, 0);
}

void GameCenterController::LoadBothLeaderboards() {
    LoadLeaderboard(strLeaderboardWinCount);
    LoadLeaderboard(strLeaderboardScore);
}

// The answer may come after this returns, so the id is captured by value and compared again to
// choose which counter and which setting it fills. A failed load leaves the values from the
// settings standing.
void GameCenterController::LoadLeaderboard(const std::string& id) {
    if (!client_) return;
    // Results not reported yet stay so: only a report that went through
    // clears them.
    client_->LoadOwnEntry(id, [this, id](bool ok, int64_t value) {
        if (!ok) return;
        if (id == strLeaderboardWinCount) {
            iWinCountPast = value;
            E().settings().SetSwitchValue(kWinCountSetting, ClampToInt32(value));
        } else if (id == strLeaderboardScore) {
            iBestTimePast = value;
            E().settings().SetSwitchValue(kBestTimeSetting, ClampToInt32(value));
        }
    });
}

// Zero stands for no time yet in both fields, so it is tested before comparing; otherwise 0 would
// win as the lowest time. With a past best of 90, a score of 75 makes both fields 75, and a
// following 80 changes neither.
void GameCenterController::ReportTimeScoreDirectly(int64_t score) {
    if (score <= 0) return;
    if (iUnreportedBestScore == 0 || score < iUnreportedBestScore) iUnreportedBestScore = score;
    iBestTimePast = iBestTimePast > 0 ? std::min(iBestTimePast, score) : score;
    // Sends the best time still waiting, not the score just passed in: a slower game after a
    // failed report sends the earlier, better time again.
    if (client_ && client_->IsSignedIn()) ReportScore(iUnreportedBestScore, strLeaderboardScore);
    E().settings().SetSwitchValue(kBestTimeSetting, ClampToInt32(iBestTimePast));
}

// Takes the number of newly won games, not a total. With 2 games waiting and 40 on the board, 42
// is reported, and success sets the past count to 42 and the waiting count to 0.
void GameCenterController::ReportCountScore(int64_t score) {
    iUnreportedCompletion += score;
    if (iUnreportedCompletion > 0 && client_) {
        client_->LoadOwnEntry(strLeaderboardWinCount, [this](bool ok, int64_t value) {
            // Without the board's own count the total is not known: the games
            // wait, as a failed report leaves them.
            if (!ok) return;
            ReportScore(iUnreportedCompletion + value, strLeaderboardWinCount);
        });
    }
    // Saved without waiting for the answers above, so the stored total counts the waiting games
    // even when nothing could be sent.
    E().settings().SetSwitchValue(kWinCountSetting,
                                  ClampToInt32(iWinCountPast + iUnreportedCompletion));
}

void GameCenterController::ReportCountScoreDirectly(int64_t iWinCountTotal) {
    ReportScore(iWinCountTotal, strLeaderboardWinCount);
}

// The unreported fields are cleared only in the success branch. A refused report changes no
// counter, so the result stays waiting for the next attempt.
void GameCenterController::ReportScore(int64_t score, const std::string& id) {
    if (!client_) return;
    E().log.Info("Reporting score " + std::to_string(score) + " on leaderboard " + id);
    client_->ReportScore(id, score, [this, score, id](bool ok) {
        if (!ok) {
            E().log.Info("Reporting score " + std::to_string(score) + " failed");
            return;
        }
        if (id == strLeaderboardWinCount) {
            iWinCountPast = score;
            E().settings().SetSwitchValue(kWinCountSetting, ClampToInt32(score));
            iUnreportedCompletion = 0;
        } else if (id == strLeaderboardScore) {
            // The lower time is kept here too, so reporting a slower time does not replace a
            // better past one.
            iBestTimePast = iBestTimePast > 0 ? std::min(iBestTimePast, score) : score;
            E().settings().SetSwitchValue(kBestTimeSetting, ClampToInt32(iBestTimePast));
            iUnreportedBestScore = 0;
        }
        // With a time reported but a won game still waiting, nothing is shown; the message appears
        // once both fields are empty.
        if (!HaveUnreportedScore()) Message("Score reported");
    });
}

void GameCenterController::onClickLeaderboardButton() {
    E().sounds().Play("click2.wav");
    // An empty std::function throws when called, so its presence is tested before the call.
    if (!(isInternetConnected && isInternetConnected())) {
        Message(language_.Localize("Please connect to internet."));
        return;
    }
    if (!client_ || !client_->IsSignedIn()) {
        Message(language_.Localize("Please log in to Game Center."));
        return;
    }
    client_->ShowLeaderboards();
}

int32_t GameCenterController::GetTotalWinCountToReport() const {
    // The sum is formed in 64 bits and clamped afterwards, so it cannot wrap on the way to the
    // 32-bit result.
    return ClampToInt32(iWinCountPast + iUnreportedCompletion);
}

int32_t GameCenterController::GetBestScorePast() const {
    return ClampToInt32(iBestTimePast);
}

bool GameCenterController::HaveUnreportedScore() const {
    return iUnreportedBestScore > 0 || iUnreportedCompletion > 0;
}

void GameCenterController::Message(const std::string& text) {
    if (shell_) shell_->ShowInstantMessage(text);
}

}  // namespace pellumo::online
