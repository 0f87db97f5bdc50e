// SPDX-License-Identifier: Apache-2.0
// A stored move record played back on the board at the pace it was played:
// the deal revealed and opened as the demo does it, then every step after
// its own wait, each draw taking the tile the game drew.
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/demo_player.h"
#include "session/mydeze.h"

namespace pellumo {
namespace {

constexpr double kRevealStep = 0.05;

}  // namespace

bool session::DemoPlayer::StartWatching(rules::MoveRecord record) {
    Qipan* board = game_.Board();
    if (!board || game_.IsPlayingRealGame() || game_.bDisplayingZhongzi || game_.XNUM != 12 ||
        game_.YNUM != 12) {
        game_.Sound("bloop5.wav");
        return false;
    }
    // Only a record that replays is watched: a damaged one would stop halfway.
    int64_t played = 0;
    for (const rules::RecordStep& step : record.steps) played += step.ms;
    if (!rules::ReplayMoveRecord(record, played).verified) {
        game_.Sound("bloop5.wav");
        return false;
    }
    if (game_.bDemoStarted) StopDemo();
    game_.Sound("click2.wav");
    game_.toolbar().HideOptionButton();
    watched = std::move(record);
    ++iDemoRun;
    game_.bDemoStarted = game_.bDemo = bWatching = true;
    game_._GameStage = _PlayingGame;
    game_.ClearLastGame();
    int table[144][2] = {};
    for (int k = 0; k < 144; ++k) {
        table[k][0] = watched.deal[k];
        table[watched.deal[k]][1] = k;
    }
    board->SetDemoLayoutForLurio(table);
    game_.ResetQiziFace();
    board->SetAllQiziToBackDirectly();
    // The opening hole draws the first current tile.
    GiveWatchedDraw(0);
    watchedStep = !watched.steps.empty() && watched.steps[0].kind == rules::StepKind::Draw ? 1 : 0;
    game_.iFanQiziIndex = 0;
    game_.FanchengMingpaiCallback(static_cast<float>(kRevealStep));
    return true;
}

bool session::DemoPlayer::IsWatching() const {
    return bWatching && game_.bDemoStarted;
}

void session::DemoPlayer::GiveWatchedDraw(size_t k) {
    if (k < watched.steps.size() && watched.steps[k].kind == rules::StepKind::Draw)
        game_.play.drawNext = watched.deal[watched.steps[k].cell - 1];
}

void session::DemoPlayer::WatchNext(int iRun) {
    if (!bWatching || !DemoStillRunning(iRun) || watchedStep >= watched.steps.size()) return;
    const double wait = watched.steps[watchedStep].ms / 1000.0;
    game_.E().scheduler.After(&game_, wait, [this, iRun] { WatchStep(iRun); });
}

void session::DemoPlayer::WatchStep(int iRun) {
    if (!bWatching || !DemoStillRunning(iRun) || watchedStep >= watched.steps.size()) return;
    const size_t k = watchedStep;
    const rules::RecordStep step = watched.steps[k];
    GiveWatchedDraw(k + 1);
    watchedStep +=
        k + 1 < watched.steps.size() && watched.steps[k + 1].kind == rules::StepKind::Draw ? 2 : 1;
    switch (step.kind) {
        case rules::StepKind::Remove:
            if (game_.Board()) {
                game_.Sound("click2.wav");
                game_.boardRules().RemoveTwoQizi(
                    nullptr, game_.Board()->QiziAt(game_.Play().TileOn(step.cell)));
            }
            break;
        case rules::StepKind::Undo:
            game_.Sound("click2.wav");
            game_.ApplyPlay(rules::Undo(std::move(game_.Play())));
            break;
        case rules::StepKind::Hint:
            game_.ApplyPlay(rules::Hint(std::move(game_.Play()), false));
            break;
        case rules::StepKind::Draw:
            break;
    }
    if (onWatchedStep) onWatchedStep(k);
    WatchNext(iRun);
}

}  // namespace pellumo
