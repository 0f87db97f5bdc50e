// A stored move record played back on the board at the pace it was played:
// the deal revealed and opened as the demo does it, then every step after
// its own wait, each draw taking the tile the game drew.
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/mydeze.h"

namespace pellumo {
namespace {

constexpr double kRevealStep = 0.05;

}  // namespace

bool MyDeze::StartWatching(rules::MoveRecord record) {
    Qipan* board = Board();
    if (!board || IsPlayingRealGame() || bDisplayingZhongzi || XNUM != 12 || YNUM != 12) {
        Sound("bloop5.wav");
        return false;
    }
    // Only a record that replays is watched: a damaged one would stop halfway.
    int64_t played = 0;
    for (const rules::RecordStep& step : record.steps) played += step.ms;
    if (!rules::ReplayMoveRecord(record, played).verified) {
        Sound("bloop5.wav");
        return false;
    }
    if (bDemoStarted) StopDemo();
    Sound("click2.wav");
    HideOptionButton();
    watched = std::move(record);
    ++iDemoRun;
    bDemoStarted = bDemo = bWatching = true;
    _GameStage = _PlayingGame;
    ClearLastGame();
    int table[144][2] = {};
    for (int k = 0; k < 144; ++k) {
        table[k][0] = watched.deal[k];
        table[watched.deal[k]][1] = k;
    }
    board->SetDemoLayoutForLurio(table);
    ResetQiziFace();
    board->SetAllQiziToBackDirectly();
    // The opening hole draws the first current tile.
    GiveWatchedDraw(0);
    watchedStep = !watched.steps.empty() && watched.steps[0].kind == rules::StepKind::Draw ? 1 : 0;
    iFanQiziIndex = 0;
    FanchengMingpaiCallback(static_cast<float>(kRevealStep));
    return true;
}

void MyDeze::GiveWatchedDraw(size_t k) {
    if (k < watched.steps.size() && watched.steps[k].kind == rules::StepKind::Draw)
        play.drawNext = watched.deal[watched.steps[k].cell - 1];
}

void MyDeze::WatchNext(int iRun) {
    if (!bWatching || !DemoStillRunning(iRun) || watchedStep >= watched.steps.size()) return;
    const double wait = watched.steps[watchedStep].ms / 1000.0;
    E().scheduler.After(this, wait, [this, iRun] { WatchStep(iRun); });
}

void MyDeze::WatchStep(int iRun) {
    if (!bWatching || !DemoStillRunning(iRun) || watchedStep >= watched.steps.size()) return;
    const size_t k = watchedStep;
    const rules::RecordStep step = watched.steps[k];
    GiveWatchedDraw(k + 1);
    watchedStep +=
        k + 1 < watched.steps.size() && watched.steps[k + 1].kind == rules::StepKind::Draw ? 2 : 1;
    switch (step.kind) {
        case rules::StepKind::Remove:
            if (Board()) {
                Sound("click2.wav");
                RemoveTwoQizi(nullptr, Board()->QiziAt(Play().TileOn(step.cell)));
            }
            break;
        case rules::StepKind::Undo:
            Sound("click2.wav");
            ApplyPlay(rules::Undo(std::move(Play())));
            break;
        case rules::StepKind::Hint:
            ApplyPlay(rules::Hint(std::move(Play()), false));
            break;
        case rules::StepKind::Draw:
            break;
    }
    if (onWatchedStep) onWatchedStep(k);
    WatchNext(iRun);
}

}  // namespace pellumo
