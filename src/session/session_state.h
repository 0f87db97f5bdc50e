// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/ccqizi.h"
#include "engine/scheduler.h"
#include "rules/move_record.h"
#include "rules/play_state.h"
#include "rules/zhongzi.h"
#include "storage/game_history.h"

namespace pellumo {

// Stored in the saved game as its number; any number a file holds is kept.
enum GameStage : int {
    _PreparingNewGame = 0,
    _DetermingRedBlack = 1,
    _ChangingLayout = 2,
    _PlayingGame = 3,
    _FinishedGame = 4,
    _PlayingBack = 5,
    _PlayingBackPaused = 6,
};

namespace session {

// The game in play as the controller keeps it, as a value beside the board:
// the state of play, the stage, the demo flags, the reveal and the
// end-of-game display under way, the clock's facts and the current tile.
// The controller alone changes it (by its operations); the driver, the
// scenes and the tests read it through `MyDeze::Session()`.
struct SessionState {
    // The state of play as a value; the moves are the pure transitions of
    // rules/play_state.h, which the controller applies (`ApplyPlay`). Its
    // fields carry the allowances, the step count and the step table.
    // Its tiles, current and selected tile and stage follow the board and
    // the controller, read again by `MyDeze::Play()` even in a const operation.
    mutable rules::PlayState play;
    // The moves of the game in play, sent with its time so the score centre
    // can replay them; none for a demo or a game resumed from its save.
    rules::MoveRecorder moveRecorder;

    GameStage _GameStage = _PreparingNewGame;
    int XNUM = 12, YNUM = 12, TNUM = 144;
    int TOTALHINT = 1, TOTALUNDO = 1;
    int This_Product_Index = 0;
    std::optional<std::string> strGameChallenge;
    // What the deal on the board is, when New was given one that is not a
    // challenge (the daily deal); New forgets it.
    std::optional<GameKind> kindOfDeal;
    bool bGameTotallyCompleted = false;
    bool bDemo = false, bDemoStarted = false;
    int iFanQiziIndex = 0;
    bool bDisplayingZhongzi = false;
    bool bEndNoticeAnnounced = false;
    rules::ZhongziPattern zhongzi;
    // The running wave or reveal, so that the one never steps over the other.
    engine::Scheduler::StepId waveStep = 0, revealStep = 0, noticeStep = 0;

    double _tPuzzleStartTime = 0;
    // A game paused by the player: the board is covered and the clock holds
    // `iPlayMsCarried`. After a resume the clock counts from `tRunWallFrom`
    // (the wall clock; the start of play until the first pause) on top of it.
    bool bPaused = false;
    // A relaxed game (chosen before its Start): no clock, nothing sent, no
    // local high score or history entry.
    bool bRelaxed = false;
    int32_t iPlayMsCarried = 0;
    double tRunWallFrom = 0;
    int32_t iPuzzleScore = 0;
    std::string strDateFinished;
    bool bHintFoundPairs = false;

    CCQizi* qiziKenbo = nullptr;
    CCQizi* selectedQizi = nullptr;
    bool bIsAboutToPlayExtraAd = false;
    // How far a tile may slide each way (by direction), as last worked out.
    float iMovableDistance[5] = {0, 0, 0, 0, 0};

    bool IsPlayingRealGame() const { return _GameStage == _PlayingGame && !bDemo; }
    bool IsPlayingOrDemo() const { return _GameStage == _PlayingGame; }
    // What New, Start and End need of the game when they are pressed, as
    // the toolbar's rules need it for their refresh: a game in play ends
    // only by finishing, by End or by the early tap.
    bool MayDealNew() const { return _GameStage == _FinishedGame && !bDisplayingZhongzi; }
    bool MayStart() const {
        return _GameStage == _ChangingLayout && !bDemo && !bDemoStarted && revealStep == 0;
    }
    bool MayEnd() const { return _GameStage == _PlayingGame && !bDisplayingZhongzi; }
};

}  // namespace session
}  // namespace pellumo
