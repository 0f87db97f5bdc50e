#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/ccqizi.h"
#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/scheduler.h"
#include "rules/move_record.h"
#include "rules/one_move.h"
#include "rules/play_state.h"
#include "rules/reachability.h"
#include "rules/step_table.h"
#include "rules/zhongzi.h"
#include "session/game_context.h"
#include "storage/high_scores.h"

namespace pellumo {

class Toolbar;
struct ToolbarButton;
class Qipan;
class MainCameraController;

enum GameStage {
    _PreparingNewGame = 0,
    _DetermingRedBlack = 1,
    _ChangingLayout = 2,
    _PlayingGame = 3,
    _FinishedGame = 4,
    _PlayingBack = 5,
    _PlayingBackPaused = 6,
};

// The game controller: the session, the rules of play, the assists and the
// toolbar's handlers. Declared once here and defined in this folder alone:
//   session/mydeze_reach.cpp    kind test, reachability, free distances
//   session/mydeze_touch.cpp    the pointer state machine and dragged runs
//   session/mydeze_rules.cpp    tap rule, removal steps, current tile, undo
//   session/mydeze_hints.cpp    hints, removable pairs, the end of the board
//   session/mydeze_session.cpp  creation, scene start, New, Start, End, stages
//   session/mydeze_timing.cpp   clock, time score, FinishGame, game-over texts
//   session/mydeze_toolbar.cpp  toolbar handlers, assists, dialog commands
//   session/mydeze_demo.cpp     demo play
//   session/end_of_game.cpp     the end-of-game display, certificate, game-over screen
//   session/mydeze_saved_game.cpp  saved game, deal text, local high scores
class MyDeze : public engine::Behaviour {
  public:
    // The game it runs; the board, the dialogs and the services are the
    // context's, and so is the registry of dialog commands it fills.
    explicit MyDeze(GameContext& context);
    ~MyDeze() override;
    void Start() override;
    void Update(float dt) override;
    void OnActiveSceneChanged(const std::string& sceneName) override;
    // Defined in session/mydeze_layout.cpp.
    void OnScreenResized() override;

    std::string NSLocalizedString(const std::string& key) const;

    // ================================================================ play
    // The state of play as a value; the moves are the pure transitions of
    // rules/play_state.h, which this controller applies (`ApplyPlay`). The
    // fields below of the same meaning are names for parts of it.
    // Its tiles, current and selected tile and stage follow the board and
    // this controller, read again by `Play()` even in a const operation.
    mutable rules::PlayState play;
    // The moves of the game in play, sent with its time so the score centre
    // can replay them; none for a demo or a game resumed from its save.
    rules::MoveRecorder moveRecorder;
    // `play` with the tiles, the current and selected tile and the stage as
    // the board and this controller have them now.
    rules::PlayState& Play() const;
    // Takes the new state and plays its effects on the board, the dialogs
    // and the sounds, in order. `afterRemoval` runs after each removal's
    // sparks (a tap's removal lets go of the dragged run there).
    void ApplyPlay(rules::Transition t, const std::function<void()>& afterRemoval = nullptr);
    void PlayEffect(const rules::Effect& effect);

    // ================================================================ session
    int _GameStage = _PreparingNewGame;
    int XNUM = 12, YNUM = 12, TNUM = 144;
    int TOTALHINT = 1, TOTALUNDO = 1;
    int This_Product_Index = 0;
    int& iGameHints = play.left.hints;
    int& iGameUndo = play.left.undo;
    int& iGameHintOne = play.left.hintOne;
    int& iRemaingNotice = play.left.remainingNotice;
    int& iCurrStepNumber = play.step;
    bool& bQozUndoed = play.undone;
    std::optional<std::string> strGameChallenge;
    bool bGameTotallyCompleted = false;
    bool bDemo = false, bDemoStarted = false;
    int iFanQiziIndex = 0;
    bool bTobrinGameSaved = false;
    bool bSceneActive = true;
    bool bDisplayingZhongzi = false;
    bool bEndNoticeAnnounced = false;
    std::vector<int> arrayMovingHistory;
    rules::ZhongziPattern zhongzi;
    // The running wave or reveal, so that the one never steps over the other.
    engine::Scheduler::StepId waveStep = 0, revealStep = 0, noticeStep = 0;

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
    void onClickNew();
    void onClickNew_Do(const std::optional<std::string>& strGame);
    // The half of a challenge game that follows the score centre's delivery:
    // decode the deal, run New with it and tell the player its average.
    void onChallengeDelivered(const std::string& encodedDeal, int32_t averageScore);
    // Asks the score centre for a challenge deal; always 0.
    int onClickNew_Challenge();
    // The end of a won game: the result to Play Games or to our server.
    void ReportToLeaderBoard();
    void ShowLoginGameCenterMessage(bool bForce);
    // Play Games' leaderboards when signed in there, else its sign-in.
    void onClickShowLeaderboard();
    bool bLoginGameCenterMessageShown = false;
    void FanQiziCallBack(float dt);
    void SetQiziStartFaceForiPos(int iPos, bool bVisible);
    void ResetQiziFace();
    // What New and a demo start both take off the board: the last game's
    // character and certificate, its current tile, its steps.
    void ClearLastGame();
    void onClickStart();
    void FanchengMingpaiCallback(float dt);
    void BeginPlay();
    void StartMoveRecord();
    void RemoveSomeQiziForKenbo();
    void SetZhongZiInfoFixed12x12();
    void onClickEnd();
    void onClickEndDo();
    void HideOptionButton();
    void ShowInstantWelcome();
    // Tells the player, once a run, that pellumo.conf did not read whole.
    void TellConfigurationProblem();

    // ================================================================ timing
    static constexpr float _time_factor = 1000.f;
    double _tPuzzleStartTime = 0;
    // The engine's time (Time(), which only moves forward) at which the game
    // in play had taken no time: when play began, or as long before a resume
    // as the wall clock says the game had lasted.
    double tPlaySeenFrom = 0;
    // The game in play's time so far (session::PlayMilliseconds).
    int32_t PlayTime() const;
    int32_t iPuzzleScore = 0;
    std::string strDateFinished;
    bool bHintFoundPairs = false;
    static std::string GetTimeScore(int32_t iScore);
    std::string GetCurrentTimeString() const;
    bool ShowCurrentTime();  // true when the clock's text changed
    void FinishGame(bool bPressEndButton);
    void FinishGame_Pattern2_majiang(bool bPressEndButton);
    void ShowOhMyGod(float delay);
    void NoticeEnd();
    float GetCompletion() const;

    // ================================================================ rules
    bool& bWaitingForUserRemvoingAfterHint = play.waitingAfterHint;
    CCQizi* qiziKenbo = nullptr;
    CCQizi* selectedQizi = nullptr;
    CCQizi* qiziMoveFrom = nullptr;
    CCQizi* qiziMoveTo = nullptr;
    int iNetRoleRedBlack = 1;
    rules::StepTable& iStepQiziStatus = play.steps;
    OneMove moveOneTouched;
    bool bIsAboutToPlayExtraAd = false;

    bool CanRemoveTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanRemoveTwoQiziByXY(float x1, float y1, float x2, float y2) const;
    bool CanMatchTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanMatchFromQizi1ToQizi2(const CCQizi* qiziFrom, const CCQizi* qiziTo);
    void SetMovableDistanceForDirection(const CCQizi* qizi, int iDirection);
    CCQizi* GetLastQiziAtDirection(CCQizi* qizi, int iDirection) const;
    CCQizi* GetNextQiziAtDirectionByiPosition(int iPos0, int iDirection) const;
    CCQizi* GetNextQiziAtDirection(const CCQizi* qizi, int iDirection) const;
    rules::BoardView MakeBoardView() const;
    float PitchFor(int iDirection) const;

    bool GetOneTouchMoveForNormalGame();
    bool GetOneTouchMoveForNormalGame_ByTouchedQizi(CCQizi* touchedQizi);
    void DoMoveOnAMessage(const OneMove* move);
    void SelectQiziByIndex(int iArrayIndex, bool bSelect, bool bForever);
    void RemoveTwoQizi(CCQizi* qizi1, CCQizi* qizi2);
    void Explosion(engine::Vec3 p);
    void SelectNextQiziForKenbo();
    void ShowRuleForKenbo();
    int GetRemainingSameQiziCountFor(const CCQizi* qizi0) const;
    // The tile a player clearing the current kind taps next: the first other
    // live tile of that kind in list order, else the current tile itself;
    // none without a current tile. The demo, the driver and the tests all
    // play through this.
    CCQizi* GetNextQiziToTap() const;
    bool CanEnableUndo() const;
    void Undo();
    void ShowUndoMessage();

    void SelectAllRemainingSameQizi();
    void onHint(int iRedBlack, bool bFinishGame);
    int GetCountOfSeekMatchableQizi();
    bool SeekMatchableQizi(bool bRotateQizi, bool bResetColor, bool bReturnOnceFoundMatched);
    bool CanHintOne() const;
    int GetRemaingQiziCount() const;
    void CheckIfIsGameFinished();

    // ================================================================ touch
    bool bMouseDown = false;
    bool bMoved = false;
    engine::Vec3 initialTouchPosition;
    CCQizi* qiziMovingFirstTouched = nullptr;
    float fTouchDistance = 2.f;
    int biPad = 0;
    int iCurrMovingDirection = _iMovingStopped;
    CCQizi* qiziMoving = nullptr;
    std::vector<CCQizi*> arrayQiziMoving;
    float iMovableDistance[5] = {0, 0, 0, 0, 0};

    void ccTouchBegan();
    void ccTouchMoved();
    void ProcessTouchEnd();
    engine::Vec2 MyInputPosition() const;
    engine::Vec3 toWorld(engine::Vec2 v) const;
    CCQizi* GetTouchedVisibleQizi() const;
    void SetArrayOfMovingQizi(CCQizi* qizi, int iDirection);
    bool FinishMovingQiziArray();
    CCQizi* GetMatchedMovingQizi() const;
    void MoveBackMovingQizi();
    void FixMovingQizi();
    void ResetArrayOfMovingQizi();

    // ================================================================ assists
    int iCoinsTotal = 0;
    static constexpr int iNeededCoinNumberOfRemaing = 0;
    static constexpr int iNeededCoinNumberOfHintOnce = 0;
    static constexpr int iNeededCoinNumberOfHintAll = 0;
    static constexpr int iNeededCoinNumberOfUndo = 0;
    static constexpr int iNeededCoinNumberOfChalengeGame = 0;
    static constexpr int TOTALHINTONE = 1;
    static constexpr int TOTALREMAINING = 1;
    bool CanShowRemainingRemovablePairs() const;
    bool CanHintsAll() const;
    void onClickUseHint(int iType);
    void onClickUseHint_Do(int iType);
    void OnClickAskRemainingRemovablePairs();
    void onClickOneHint();
    void onClickAllHints();
    void onClickUndo();
    void ShowNeededCoin(int count);
    void ShowMaximuUsageNumber(int count);

    // ================================================================ toolbar
    Toolbar* panelToolbar = nullptr;
    std::string strClockText = "0:00";
    bool CanEnableNewButton() const;
    bool CanEnableStartButton() const;
    bool CanEnableEndButton() const;
    void SetButtonName();

    // ================================================================ saved game, high scores
    // Defined in session/mydeze_saved_game.cpp.
    int iGroupIndex = 0;
    std::string GetSavedFileName() const;
    bool SaveGameToFile();
    // After every removal and undo, so that a crash or a kill in the
    // foreground resumes at the last step. Leaves the saved flag alone.
    void SaveGameAfterStep();
    // The game in play is over (won, ended, or replaced by New): its saved
    // game must not come back.
    void ForgetSavedGame();
    // There is a file, readable or not (GetSavedGameString gives only a good one).
    bool HasSavedGameFile() const;
    // Told once a run that the game cannot be saved, however often it fails.
    bool bToldCannotSave = false;
    std::string GetGameString_Body_Normal() const;
    std::optional<std::string> GetSavedGameString() const;
    bool LoadGameFromFileName(const std::string& strFileName);
    bool LoadGameFromString_Body_Normal(const std::string& strGame);
    void CheckToRemoveSavedGame();
    std::string GetGameStringToEncoded() const;
    static std::string GetStringToEncoded(const std::string& str);
    static std::string GetDecodedStringFromEncoded(const std::string& strEncoded);
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    // Scene start: the data folder and clock of the high scores, the save on quitting.
    void UsePersistentFiles();
    // A won real game enters the local high scores, at the finish and before
    // its saved game goes, so that nothing from here on can lose it.
    void AddLocalHighScore();
    // A win the last run had not finished recording (it was killed between
    // the files) is recorded now, once, and its saved game is not resumed.
    void RecordWinLeftByLastRun();
    // The start time the saved-game file holds, when it holds a record.
    std::optional<double> SavedGameStart() const;
    // Told once a run that wins are not kept on the disk.
    bool bToldWinsNotKept = false;
    // This game's local high scores, in its data folder and on its clock.
    HighScores highScores;

  private:
    // The game in play into the saved-game file; the player is told once a run
    // when that fails.
    bool WriteSavedGame();
    // `record` into the high scores, and what went wrong with them told.
    void RecordInHighScores(const HighScoreRecord& record);
    // A damaged file kept aside, an unreadable one, a win not written.
    void TellHighScoreTrouble(bool written);

  public:
    // ================================================================ demo
    // Defined in session/mydeze_demo.cpp.
    // Counts demo starts, so that the timed steps of a stopped demo know
    // they are not the running one's.
    int iDemoRun = 0;
    static const int (&DemoDealTable())[144][2];
    void CheckToDemo();
    void StartDemoGame();
    void StopDemo();
    std::string GetDemoName(bool bDemoStarted0) const;
    void StartAutoMovingQiziForKenbo();
    void BackSpriteKenbo(int iRun);
    CCQizi* GetOneSameQiziForKenbo() const;
    bool DemoStillRunning(int iRun) const;

    // ================================================================ watching
    // Defined in session/mydeze_watch.cpp. A stored move record played back
    // on this board at its own pace, as the demo plays (no score, no coin).
    bool StartWatching(rules::MoveRecord record);
    bool IsWatching() const { return bWatching && bDemoStarted; }
    // Called after each watched step that has a time, with its index.
    std::function<void(size_t)> onWatchedStep;

  private:
    void WatchNext(int iRun);
    void WatchStep(int iRun);
    // Hands the draw that follows step `k` of the watched record, if any,
    // to the rules, so the board draws what the game drew.
    void GiveWatchedDraw(size_t k);
    bool bWatching = false;
    rules::MoveRecord watched;
    size_t watchedStep = 0;

  public:
    // ================================================================ end of a game
    // Defined in session/end_of_game.cpp. The character and fill tiles are
    // not the board's: they never take part in play.
    std::vector<std::unique_ptr<CCQizi>> arrayQiziZhongzi;
    std::vector<std::unique_ptr<CCQizi>> arrayQiziFa;  // made once, reused by every display
    int iCurrBiHuaIndex = 0;
    int iCurrCiBiPositionIndex = -1;
    float fZhongziStepInterval = 0.2f;  // the wait before the next display step
    // When the pending display step is meant to run: each wait counts from
    // there, not from the frame that ran the step, so frames never add up.
    double tZhongziStepDue = 0;
    engine::Node* boardZhongzi = nullptr;
    engine::Node* boardFa = nullptr;
    engine::Node* boardScore = nullptr;
    engine::Node* text_iCert1Title = nullptr;
    engine::Node* text_iCert2UserName = nullptr;
    engine::Node* text_iCert3BestScore = nullptr;
    engine::Node* text_iCert4LastScore = nullptr;
    engine::Node* text_iCert5Completion = nullptr;
    engine::Node* text_iCert6Time = nullptr;
    engine::Node* text_iCert7App = nullptr;
    void DisplayZhongzi() { DisplayZhongziFixed12x12(); }
    void DisplayZhongziFixed12x12();
    void DisplayZhongziCallBackFixed12x12(float dt);
    bool IsSamePosQiziInArrayQiziZhongzi(int iPos) const;
    void RemoveArrayZhongzi(float dt);
    void RangZidanFeiFixed12x12(std::vector<std::unique_ptr<CCQizi>>& array);
    void ShowGameOverCallBack(float dt);
    void ShowGameOver();
    void ShowCertification(bool bShow);
    void AnnounceEndNoticeResult(bool bHaveMore);
    // The timed moves of the character and fill tiles, once a frame.
    void UpdateZhongziTiles(float dt);
    // Runs `fn` dt after the due time of the last display step.
    void AfterFromDue(double dt, std::function<void()> fn);

    // ================================================================ menus, panels, coins
    // Defined in session/mydeze_toolbar.cpp (the enabling loop, the More and
    // game menus, the statistics notice, the time panel, sound, the option
    // and store scenes) and session/mydeze_coins.cpp (the hint menu, the coin
    // centre, rewards).
    static constexpr double kEnableButtonsDelay = 0.5;
    engine::Scheduler::StepId enableStep = 0;
    bool EnableButtons(float delay);  // true when a button changed
    bool SetButtonEnableAndTextColor(ToolbarButton* button, bool bEnabled);
    bool CanEnableOptionButton() const;
    bool CanEnableDemoButton() const;
    void onClickMore();
    void onClickGame();
    void OnClickShowInfo();
    void OnClickInfo();
    std::string GetInfoString() const;
    void onClickOption();
    void onClickStore();
    void onSound();
    void SetSoundButtonColor();
    void onClickTime();
    bool ShowPanelString();  // true when a text of the open panel changed
    void onClickHelp();
    void onClickGotoHP();
    void onClickReviewThisProduct();
    void onClickShare();
    // The score and login scenes come with their own controllers; these
    // handlers load them when they are there.
    void onClickScore(int iForGooglePlay);
    void onClickLogin();
    // Opens the account screens whoever is signed in (the option scene's
    // Account button).
    void onClickGroup();
    void SetGroupIndexText();
    std::string txtGroup;
    std::string GetUserName() const;
    bool IsLoggedInAsRegisteredName() const;

    void OnClickGameForHintUndo();
    void onClickCoinInfo();
    void onClickRewardVideo();
    void onClickRewardVideo_ShowNow();
    void ShowRewardedMessage(const std::string& type, double amount);
    std::string GetTotalCoinNumberString() const;
    int GetCoinNumberNeed(int iType) const;
    bool IsUserPermittedToUseCoin() const { return true; }
    bool HaveEnoughCoinToShowRemainingRemovablePairs() const;
    bool HaveEnoughCoinToHintOne() const;
    bool HaveEnoughCoinToHintsAll() const;
    bool HaveEnoughCoinToUndo() const;
    bool HaveEnoughCoinToNewGameChallenge() const;

    // The registry of dialog commands: every code's one action.
    void RegisterDialogCommands();

    GameContext& context() const { return ctx_; }

  private:
    void BuildToolbar();
    Qipan* Board() const;
    MainCameraController* Shell() const;
    engine::Preferences* Prefs() const { return ctx_.preferences(); }

    bool NoDialog() const;
    // Plays through the board, which a controller may outlive.
    void Sound(const char* name) const;
    void ShowMessage(const std::string& text) const;
    double Now() const { return ctx_.engine.WallTime(); }

    GameContext& ctx_;
};

}  // namespace pellumo
