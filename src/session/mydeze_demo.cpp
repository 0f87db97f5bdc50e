// SPDX-License-Identifier: Apache-2.0
// The game playing itself: a fixed deal, revealed and opened as a real game,
// then one removal every 2 s by the tap rule until the board is empty or the
// player stops it.
#include <array>

#include "board/qipan.h"
#include "engine/engine.h"
#include "session/demo_player.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

void InstantMessage(MainCameraController* shell, const std::string& text) {
    if (shell) shell->ShowInstantMessage(text);
}

constexpr double kRevealStep = 0.05;
constexpr double kRemovalDelay = 0.6;
constexpr double kStepInterval = 2.0;

// The demo deal as natural indices by cell index, row by row from the top.
constexpr std::array<int, 144> kDemoDeal = {
    110, 86,  48,  109, 117, 39,  2,   40,  105, 53,  43,  95,   //
    67,  97,  119, 8,   99,  80,  129, 49,  96,  51,  6,   10,   //
    26,  60,  15,  124, 138, 68,  98,  128, 59,  28,  46,  21,   //
    65,  30,  16,  5,   41,  127, 111, 112, 72,  106, 74,  131,  //
    73,  70,  84,  120, 143, 71,  118, 63,  37,  140, 64,  54,   //
    20,  125, 50,  3,   108, 115, 101, 18,  36,  121, 92,  57,   //
    102, 14,  123, 56,  83,  104, 135, 132, 17,  31,  69,  34,   //
    9,   122, 88,  29,  134, 44,  91,  13,  113, 76,  130, 107,  //
    100, 38,  12,  133, 55,  35,  33,  126, 136, 94,  1,   77,   //
    58,  79,  22,  19,  90,  85,  116, 93,  139, 24,  66,  61,   //
    142, 75,  82,  47,  62,  7,   141, 89,  23,  11,  25,  87,   //
    27,  114, 52,  42,  137, 0,   78,  45,  81,  32,  103, 4,    //
};

// Row k: the natural index dealt on cell index k, and the cell index of
// natural index k (the inverse permutation), as the board takes them.
struct DemoTable {
    int rows[144][2];
};

constexpr DemoTable MakeDemoTable() {
    DemoTable t{};
    for (int k = 0; k < 144; ++k) {
        t.rows[k][0] = kDemoDeal[k];
        t.rows[k][1] = 0;
    }
    for (int k = 0; k < 144; ++k) t.rows[kDemoDeal[k]][1] = k;
    return t;
}

constexpr DemoTable kDemoTable = MakeDemoTable();
static_assert(kDemoTable.rows[0][0] == 110 && kDemoTable.rows[0][1] == 137);
static_assert(kDemoTable.rows[143][0] == 4 && kDemoTable.rows[143][1] == 52);

}  // namespace

const int (&session::DemoPlayer::DemoDealTable())[144][2] {
    return kDemoTable.rows;
}

bool session::DemoPlayer::DemoStillRunning(int iRun) const {
    return game_.bDemo && game_.bDemoStarted && iRun == iDemoRun;
}

void session::DemoPlayer::CheckToDemo() {
    if (game_.bDemoStarted)
        StopDemo();
    else
        StartDemoGame();
}

void session::DemoPlayer::StartDemoGame() {
    game_.Sound("click2.wav");
    game_.toolbar().HideOptionButton();
    if (game_.IsPlayingRealGame()) {
        game_.Sound("bloop5.wav");
        InstantMessage(game_.Shell(),
                       game_.NSLocalizedString("Please finish the current game first."));
        return;
    }
    Qipan* board = game_.Board();
    if (!board) return;
    // The end-of-game display runs its own timed steps over the board.
    if (game_.bDisplayingZhongzi) {
        game_.Sound("bloop5.wav");
        return;
    }
    // A new run: whatever the last demo still has pending is not this one's.
    ++iDemoRun;
    game_.bDemoStarted = game_.bDemo = true;
    game_._GameStage = _PlayingGame;
    InstantMessage(game_.Shell(), game_.NSLocalizedString("Demo will start"));
    // The board is cleared as New clears it: a won game's character and
    // certificate go, and the demo counts its own steps.
    game_.ClearLastGame();
    if (game_.XNUM == 12 && game_.YNUM == 12) board->SetDemoLayoutForLurio(DemoDealTable());
    game_.ResetQiziFace();
    board->SetAllQiziToBackDirectly();
    game_.iFanQiziIndex = 0;
    game_.FanchengMingpaiCallback(static_cast<float>(kRevealStep));
}

void session::DemoPlayer::StopDemo() {
    game_.bDemoStarted = false;
    bWatching = false;
    game_._GameStage = _FinishedGame;
    // A reveal still running would begin play on a stopped demo.
    game_.E().scheduler.CancelStep(game_.revealStep);
    game_.revealStep = 0;
    InstantMessage(game_.Shell(), game_.NSLocalizedString("_AUTO_CANCEL"));
    // What the demo leaves is no game: a fresh deal takes the board and the
    // clock, as New makes it, and the Demo button may be pressed again.
    game_.onClickNew_Do(std::nullopt);
}

std::string session::DemoPlayer::GetDemoName(bool bDemoStarted0) const {
    if (bDemoStarted0) return Format("{0}\u25B6", game_.NSLocalizedString("Stop Demo"));
    return game_.NSLocalizedString("Demo");
}

void session::DemoPlayer::StartAutoMovingQiziForKenbo() {
    if (bWatching && game_.bDemoStarted)
        WatchNext(iDemoRun);
    else if (game_.bDemo && game_.bDemoStarted)
        BackSpriteKenbo(iDemoRun);
}

CCQizi* session::DemoPlayer::GetOneSameQiziForKenbo() const {
    CCQizi* next = game_.boardRules().GetNextQiziToTap();
    return next == game_.qiziKenbo ? nullptr : next;
}

void session::DemoPlayer::BackSpriteKenbo(int iRun) {
    if (!DemoStillRunning(iRun)) return;
    const int n = game_.boardRules().GetRemainingSameQiziCountFor(game_.qiziKenbo);
    if (n == 0) return;
    game_.Sound("click2.wav");
    CCQizi* tile = game_.boardRules().GetNextQiziToTap();
    if (tile) {
        game_.boardRules().SelectQiziByIndex(tile->iArrayIndex, true, false);
        tile->SetToSelectedColor(true);
        const int index = tile->iArrayIndex;
        game_.E().scheduler.After(&game_, kRemovalDelay, [this, iRun, index] {
            CCQizi* gone = game_.Board() ? game_.Board()->QiziAt(index) : nullptr;
            // The removal's own sound is the "winpoint.wav" of this step.
            if (DemoStillRunning(iRun) && gone && gone->bActive)
                game_.boardRules().RemoveTwoQizi(nullptr, gone);
        });
    }
    game_.E().scheduler.After(&game_, kStepInterval, [this, iRun] { BackSpriteKenbo(iRun); });
}

}  // namespace pellumo
