// SPDX-License-Identifier: Apache-2.0
// The course of a game: controller creation and scene start, New with its
// dealing wave, Start with its row reveal and the opening hole, End, and the
// stage every other part consults.
#include <algorithm>

#include "board/app.h"
#include "board/qipan.h"
#include "common/base64.h"
#include "common/deal_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/ad_controller.h"
#include "session/mydeze.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"
#include "ui/time_options.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

constexpr double kWaveStep = 0.01;
constexpr double kRevealStep = 0.05;

}  // namespace

MyDeze::MyDeze(GameContext& context) : ctx_(context) {
    keepAcrossScenes = true;
    This_Product_Index = App::This_Product_Index;
}

MyDeze::~MyDeze() {
    // The shell and the other controllers may be gone already (they go in
    // the order they were made); what they call back reaches this
    // controller only through the context, which outlives them all.
    if (ctx_.game == this) ctx_.game = nullptr;
    ctx_.commands = ui::DialogCommandRegistry();
}

Qipan* MyDeze::Board() const {
    return ctx_.board;
}

MainCameraController* MyDeze::Shell() const {
    return ctx_.dialogs;
}

bool MyDeze::NoDialog() const {
    return !ctx_.dialogs || ctx_.dialogs->iTotalNumOfDialogShowing <= 0;
}

void MyDeze::Sound(const char* name) const {
    ctx_.sounds().Play(name);
}

void MyDeze::ShowMessage(const std::string& text) const {
    if (Shell()) Shell()->_ShowMessage(text);
}

std::string MyDeze::NSLocalizedString(const std::string& key) const {
    return ctx_.language.LocalizedTemplate(key);
}

void MyDeze::Start() {
    TOTALHINT = App::TOTALHINT;
    TOTALUNDO = App::TOTALUNDO;
    XNUM = App::XNUM0;
    YNUM = App::YNUM0;
    TNUM = XNUM * YNUM;
    play.steps.Allocate(TNUM, TNUM);
    if (!E().assetsDir.empty()) {
        auto choice = ctx_.language.Load(E().assetsDir / "lang",
                                         E().system ? E().system->SystemLanguage() : "en");
        for (const auto& p : choice.problems) log().Warning(p.ToString());
    }
    const std::string model = E().system ? E().system->DeviceModel() : "";
    touch_.SetDevice(model.find("iPad") != std::string::npos);
    zhongzi = rules::SetZhongZiInfoFixed12x12();
    if (Qipan* board = Board()) {
        board->SetQiziScale();
        if (board->arrayQizi.empty()) board->ZhunbeiKongPai();
    }
    ApplyMotionChoice();
    menus_.RegisterDialogCommands();
    onClickNew_Do(std::nullopt);
    saved_.UsePersistentFiles();
    if (saved_.HasSavedGameFile()) saved_.LoadGameFromFileName(saved_.GetSavedFileName());
    toolbar_.Build();
    // The clock once a second, with a frame only when its text changes.
    E().scheduler.EveryQuietly(this, 1.0, [this] { return ShowCurrentTime(); });
    toolbar_.SetButtonName();
    ShowInstantWelcome();
    TellConfigurationProblem();
    if (Shell()) Shell()->GetGuestUserName();
}

void MyDeze::TellConfigurationProblem() {
    auto& line = ctx_.config.fileProblemLine;
    if (!line || !Shell()) return;
    Shell()->ShowInstantMessage(
        *line > 0 ? Format(NSLocalizedString("Line {0} of pellumo.conf cannot be used and was "
                                             "left out."),
                           *line)
                  : NSLocalizedString("pellumo.conf cannot be read; the game runs without it."));
    line.reset();
}

void MyDeze::ShowInstantWelcome() {
    if (Shell())
        Shell()->ShowInstantMessage(
            Format(NSLocalizedString("Welcome to %@"), NSLocalizedString("Pellumo")));
}

void MyDeze::OnActiveSceneChanged(const std::string& sceneName) {
    bSceneActive = sceneName == "MahjongScene" || sceneName == "WindowsMahjongScene";
    // Back from the option scene, the motion choice may have changed.
    if (bSceneActive) ApplyMotionChoice();
    if (toolbar_.Bar()) toolbar_.Bar()->shown = bSceneActive;
}

// ---------------------------------------------------------------- New

void MyDeze::ApplyMotionChoice() {
    bReduceMotion = ui::TimeOptionOn(Prefs(), ui::kPrefReduceMotion);
    if (Qipan* board = Board())
        for (auto& q : board->arrayQizi) q->bReduceMotion = bReduceMotion;
}

void MyDeze::onClickNew() {
    // A press that the toolbar's last refresh let through is still only a
    // click while a game is in play.
    if (!MayDealNew()) {
        Sound("click2.wav");
        return;
    }
    onClickNew_Do(std::nullopt);
}

void MyDeze::onClickNew_Do(const std::optional<std::string>& strGame) {
    Qipan* board = Board();
    if (!board) return;
    if (IsPlayingRealGame()) saved_.ForgetSavedGame();  // the player leaves the game in play
    strGameChallenge = strGame;
    kindOfDeal.reset();
    Sound("click2.wav");
    bDemoStarted = bDemo = false;
    toolbar_.HideOptionButton();
    ClearLastGame();
    board->XiPai_Sort();
    ResetQiziFace();
    board->ResetQiziPosition();
    _GameStage = _ChangingLayout;
    moveRecorder.Forget();
    play.left.undo = TOTALUNDO;
    play.left.hints = TOTALHINT;
    play.left.hintOne = 1;
    play.left.remainingNotice = 1;
    play.undone = false;
    play.waitingAfterHint = false;
    play.drawNext = -1;
    Sound("ding_dong.wav");
    board->FanChengAnPaiCallBack();
    iFanQiziIndex = 0;
    FanQiziCallBack(static_cast<float>(kWaveStep));
}

void MyDeze::ClearLastGame() {
    // A wave or reveal still under way belongs to the deal being replaced.
    E().scheduler.CancelStep(waveStep);
    E().scheduler.CancelStep(revealStep);
    waveStep = revealStep = 0;
    bGameTotallyCompleted = false;
    endDisplay_.RemoveArrayZhongzi(0);
    endDisplay_.ShowCertification(false);
    if (Board()) Board()->ResetAllQiziActive();
    // Nothing of the last game may stay current, recorded or counted.
    qiziKenbo = selectedQizi = nullptr;
    touch_.ResetArrayOfMovingQizi();
    play.step = 0;
}

void MyDeze::ResetQiziFace() {
    Qipan* board = Board();
    if (!board) return;
    for (auto& q : board->arrayQizi) {
        q->iPosition = board->GetRandomPositionIndexFromNatualIndex(q->iArrayIndex) + 1;
        q->setPosition(board->GetPositionFromiPos(q->iPosition));
        q->bMatched = false;
    }
}

void MyDeze::FanQiziCallBack(float dt) {
    waveStep = 0;
    const int k = ++iFanQiziIndex;
    const int n = XNUM + YNUM;
    if (k <= n - 1)
        for (int x = k > YNUM ? k - YNUM + 1 : 1; x <= XNUM; ++x)
            for (int y = 1; y <= YNUM && x + y <= k + 1; ++y)
                SetQiziStartFaceForiPos(board::GetiPositionFromXY(x, y), false);
    if (k >= 3 && k <= n + 1)
        for (int x = 1; x <= XNUM; ++x)
            for (int y = 1; y <= YNUM && x + y <= k - 1; ++y)
                SetQiziStartFaceForiPos(board::GetiPositionFromXY(x, y), true);
    if (k < n + 1)
        waveStep = E().scheduler.After(this, dt, [this, dt] { FanQiziCallBack(dt); });
    else
        iFanQiziIndex = 0;
}

void MyDeze::SetQiziStartFaceForiPos(int iPos, bool bVisible) {
    Qipan* board = Board();
    CCQizi* q = board ? board->GetQiziFromPos(iPos) : nullptr;
    if (!q) return;
    q->iCXMove = q->iCYMove = 0;
    q->iPosition = iPos;
    q->setPosition(board->GetPositionFromiPos(iPos));
    q->SetScale(board->fScaleQizi);
    q->SetToSelectedColor(false);
    // Less motion: the wave's faces come up in a short fade instead of a
    // sweep of sudden turns.
    if (bVisible && bReduceMotion && !q->IsFaceUp())
        q->TurnFront();
    else if (bVisible)
        q->SetToFrontDirectly();
    else
        q->SetToBackDirectly();
}

// ---------------------------------------------------------------- Start

void MyDeze::onClickStart() {
    Qipan* board = Board();
    if (!board) return;
    Sound("click2.wav");
    // Only a fresh deal is started, once: a second press would shuffle the
    // game in play (or the demo's deal) and cut a second hole into it.
    if (!MayStart()) return;
    // Relaxed play is chosen before Start: the choice at the press holds for the game.
    bRelaxed = ui::TimeOptionOn(Prefs(), ui::kPrefRelaxed);
    // The reveal steps the same counter as the dealing wave; a wave still
    // running is stopped here, since every tile is turned face down anyway.
    E().scheduler.CancelStep(waveStep);
    E().scheduler.CancelStep(revealStep);
    waveStep = revealStep = 0;
    if (strGameChallenge)
        board->XiPai_FromStringGame(*strGameChallenge);
    else
        board->XiPai();
    board->SetAllQiziToBackDirectly();
    ResetQiziFace();
    iFanQiziIndex = 0;
    FanchengMingpaiCallback(static_cast<float>(kRevealStep));
    Sound("fanfare.wav");
    toolbar_.HideOptionButton();
}

void MyDeze::FanchengMingpaiCallback(float dt) {
    revealStep = 0;
    Qipan* board = Board();
    if (!board) return;
    const int r = iFanQiziIndex;
    ApplyPlay(rules::RevealRow(std::move(Play()), r, XNUM));
    iFanQiziIndex = r + 1;
    if (r + 1 < YNUM)
        revealStep = E().scheduler.After(this, dt, [this, dt] { FanchengMingpaiCallback(dt); });
    else
        BeginPlay();
}

void MyDeze::BeginPlay() {
    _GameStage = _PlayingGame;
    _tPuzzleStartTime = Now();
    tPlaySeenFrom = E().Time();
    tRunWallFrom = _tPuzzleStartTime;
    iPlayMsCarried = 0;
    bPaused = false;
    if (bDemo) bRelaxed = false;
    KeepRelaxedBesideSavedGame();
    StartMoveRecord();
    NoticeEnd();
    if (!saved_.IsSaved()) RemoveSomeQiziForKenbo();
    if (bDemoStarted) demo_.StartAutoMovingQiziForKenbo();
}

void MyDeze::StartMoveRecord() {
    const Qipan* board = Board();
    if (bDemo || saved_.IsSaved() || !board ||
        board->iRandomToNatural.size() != static_cast<size_t>(common::kDealTiles)) {
        moveRecorder.Forget();
        return;
    }
    common::Deal deal{};
    for (int k = 0; k < common::kDealTiles; ++k)
        deal[k] = board->GetNaturalIndexFromRandomPosition(k);
    moveRecorder.Begin(deal);
}

void MyDeze::SetZhongZiInfoFixed12x12() {
    zhongzi = rules::SetZhongZiInfoFixed12x12();
}

void MyDeze::RemoveSomeQiziForKenbo() {
    Qipan* board = Board();
    if (!board) return;
    SetZhongZiInfoFixed12x12();
    const auto cells = rules::PatternCells(zhongzi);
    ApplyPlay(rules::OpenHole(std::move(Play()), cells, E().random));
}

// ---------------------------------------------------------------- End

void MyDeze::onClickEnd() {
    Sound("click2.wav");
    if (!MayEnd() || !Shell()) return;
    Shell()->ShowDialog(
        "Do you want to end the game?", "", "Cancel",
        {structDialogMessage("End", "", IsPlayingOrDemo(), iVanta_EndDo),
         structDialogMessage("How many removable", "",
                             play.left.remainingNotice > 0 && _GameStage == _PlayingGame,
                             iVanta_NotUseCoinByAskRemainingPairs)});
}

void MyDeze::onClickEndDo() {
    Sound("click2.wav");
    // The game may have finished while the question was open.
    if (!IsPlayingOrDemo()) return;
    if (bDemoStarted) {
        demo_.StopDemo();
    } else {
        rules_.onHint(iNetRoleRedBlack, true);
    }
    toolbar_.HideOptionButton();
    PlayExtraAdAfterEnd();
}

void MyDeze::PlayExtraAdAfterEnd() {
    services::PlayExtraAdAfterEnd(ctx_.ads, this, &bIsAboutToPlayExtraAd);
}

// ---------------------------------------------------------------- challenge

void MyDeze::onChallengeDelivered(const std::string& encodedDeal, int32_t averageScore) {
    // Only a whole deal of every tile replaces the game on the board; anything
    // else from the server leaves the player's game alone.
    auto text = common::Base64Decode(encodedDeal);
    if (!text || !common::ParseDealText(*text)) {
        log().Info("challenge deal does not decode; ignored");
        return;
    }
    onClickNew_Do(*text);
    if (Shell())
        Shell()->ShowDialog(
            "Challege Game",
            Format(NSLocalizedString("Challenging game is ready. Its average score is: {0}"),
                   GetTimeScore(averageScore)),
            "OK");
}

}  // namespace pellumo
