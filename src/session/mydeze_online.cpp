// SPDX-License-Identifier: Apache-2.0
// The game controller's side of the score centre: the report at the end of
// a game, the sign-in notice, and challenge deals.
#include "board/qipan.h"
#include "common/base64.h"
#include "engine/log.h"
#include "online/my_score_center.h"
#include "services/app_links.h"
#include "session/history_scenes.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

void MyDeze::ReportToLeaderBoard() {
    // A relaxed game has no time to tell anyone.
    if (bDemo || bRelaxed) return;
    const int32_t score = iPuzzleScore;
    if (onRecordedWin && bGameTotallyCompleted) {
        if (moveRecorder.Open()) {
            onRecordedWin(moveRecorder.Record(), score);
        } else if (const Qipan* board = Board();
                   board && board->iRandomToNatural.size() == common::kDealTiles) {
            // A game whose moves are not all known: its deal alone, no steps.
            rules::MoveRecord dealOnly;
            for (int k = 0; k < common::kDealTiles; ++k)
                dealOnly.deal[k] = board->GetNaturalIndexFromRandomPosition(k);
            onRecordedWin(dealOnly, score);
        }
    }
    online::MyScoreCenter* centre = ctx_.scoreCenter;
    if (!centre) return;
    if (centre->IsScoreSentToGooglePlay()) {
        if (centre->HasPlayGames()) centre->ReportToLeaderBoardForGooglePlay(score);
        return;
    }
    if (bGameTotallyCompleted && moveRecorder.Open())
        centre->KeepMoveRecord(
            score, common::Base64Encode(rules::EncodeMoveRecord(moveRecorder.Record())));
    centre->ReportScore(score);
    std::function<void(const online::DealStandingReply&)> standing;
    // A fresh deal has no other players: only a challenge says something (a
    // daily deal's standing comes from its own board).
    if (strGameChallenge && kindOfDeal != GameKind::Daily && Prefs())
        standing = [prefs = Prefs()](const online::DealStandingReply& s) {
            prefs->SetString(kChallengeStandingKey,
                             std::to_string(s.players) + "\t" + std::to_string(s.fasterThan));
        };
    // The day's deal is no challenge for others to rehearse before their run.
    if (kindOfDeal != GameKind::Daily)
        centre->ReportGame(saved_.GetGameStringToEncoded(), score, std::move(standing));
}

void MyDeze::ShowLoginGameCenterMessage(bool bForce, bool bPlayGames) {
    if (!bForce && bLoginGameCenterMessageShown) return;
    bLoginGameCenterMessageShown = true;
    if (!Shell()) return;
    // Play Games is named only where the player asked for it; results held
    // back for the score centre ask to sign in there.
    const std::string text = NSLocalizedString("Log in Game Center");
    Shell()->ShowInstantMessage(
        bPlayGames ? services::ChangeGameCenterToGameCircle(text)
                   : services::ChangeGameCenterTo(text, NSLocalizedString("Brio Score Center")));
}

void MyDeze::onClickShowLeaderboard() {
    online::MyScoreCenter* centre = ctx_.scoreCenter;
    if (centre && centre->IsLoggedInToGooglePlay()) {
        centre->ShowGoogleLeaderboard(0);
        return;
    }
    ctx_.online->StartupGooglePlayServiceDo();
}

int MyDeze::onClickNew_Challenge() {
    if (!coins_.HaveEnoughCoinToNewGameChallenge()) {
        coins_.ShowNeededCoin(0);
        return 0;
    }
    if (ctx_.scoreCenter)
        ctx_.scoreCenter->LoadGameFromScoreCenter(
            online::_MyScoreCenterGame,
            [this](const std::string& deal, int32_t score) { onChallengeDelivered(deal, score); });
    return 0;
}

}  // namespace pellumo
