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
#include "session/end_of_game.h"
#include "session/game_context.h"
#include "session/touch_drag.h"
#include "storage/game_history.h"
#include "storage/high_scores.h"

namespace pellumo {

class Toolbar;
struct ToolbarButton;
class Qipan;
class MainCameraController;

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
    // rules/play_state.h, which this controller applies (`ApplyPlay`). Its
    // fields carry the allowances, the step count and the step table.
    // Its tiles, current and selected tile and stage follow the board and
    // this controller, read again by `Play()` even in a const operation.
    mutable rules::PlayState play;
    // The moves of the game in play, sent with its time so the score centre
    // can replay them; none for a demo or a game resumed from its save.
    rules::MoveRecorder moveRecorder;
    // After a real game won, with its whole record, or with the deal alone
    // and no steps when its moves are not all known (the daily deal's client
    // takes the runs of its deal from here).
    std::function<void(const rules::MoveRecord& record, int32_t score)> onRecordedWin;
    // `play` with the tiles, the current and selected tile and the stage as
    // the board and this controller have them now.
    rules::PlayState& Play() const;

    // ================================================================ session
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
    bool bTobrinGameSaved = false;
    bool bDisplayingZhongzi = false;
    bool bEndNoticeAnnounced = false;
    rules::ZhongziPattern zhongzi;
    // The running wave or reveal, so that the one never steps over the other.
    engine::Scheduler::StepId waveStep = 0, revealStep = 0, noticeStep = 0;

    // What New, Start and End need of the game when they are pressed, as
    // the toolbar's rules need it for their refresh: a game in play ends
    // only by finishing, by End or by the early tap.
    bool MayDealNew() const { return _GameStage == _FinishedGame && !bDisplayingZhongzi; }
    void onClickNew();
    void onClickNew_Do(const std::optional<std::string>& strGame);
    // The half of a challenge game that follows the score centre's delivery:
    // decode the deal, run New with it and tell the player its average.
    void onChallengeDelivered(const std::string& encodedDeal, int32_t averageScore);
    // The end of a won game: the result to Play Games or to our server.
    void ReportToLeaderBoard();
    void ShowLoginGameCenterMessage(bool bForce, bool bPlayGames);
    void onClickStart();
    void SetZhongZiInfoFixed12x12();
    void onClickEnd();
    void onClickEndDo();

    // ================================================================ timing
    double _tPuzzleStartTime = 0;
    int32_t iPuzzleScore = 0;
    std::string strDateFinished;
    bool bHintFoundPairs = false;
    static std::string GetTimeScore(int32_t iScore);
    std::string GetCurrentTimeString() const;
    void FinishGame(bool bPressEndButton);
    void ShowOhMyGod(float delay);
    void NoticeEnd();
    float GetCompletion() const;

    // ================================================================ rules
    CCQizi* qiziKenbo = nullptr;
    CCQizi* selectedQizi = nullptr;
    bool bIsAboutToPlayExtraAd = false;

    bool CanRemoveTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanRemoveTwoQiziByXY(float x1, float y1, float x2, float y2) const;
    bool CanMatchTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanMatchFromQizi1ToQizi2(const CCQizi* qiziFrom, const CCQizi* qiziTo);
    // How far a tile may slide each way (by direction), as last worked out.
    float iMovableDistance[5] = {0, 0, 0, 0, 0};
    void SetMovableDistanceForDirection(const CCQizi* qizi, int iDirection);
    CCQizi* GetLastQiziAtDirection(CCQizi* qizi, int iDirection) const;
    CCQizi* GetNextQiziAtDirectionByiPosition(int iPos0, int iDirection) const;
    rules::BoardView MakeBoardView() const;

    void DoMoveOnAMessage(const OneMove* move);
    void RemoveTwoQizi(CCQizi* qizi1, CCQizi* qizi2);
    // The tile a player clearing the current kind taps next: the first other
    // live tile of that kind in list order, else the current tile itself;
    // none without a current tile. The demo, the driver and the tests all
    // play through this.
    CCQizi* GetNextQiziToTap() const;
    bool CanEnableUndo() const;
    void Undo();

    int GetCountOfSeekMatchableQizi();

    // ================================================================ touch
    // The pointer on the board (defined in session/mydeze_touch.cpp).
    const session::TouchDrag& touch() const { return touch_; }
    CCQizi* GetTouchedVisibleQizi() const;

    // ================================================================ assists
    int iCoinsTotal = 0;
    void onClickUseHint(int iType);
    void onClickAllHints();
    void onClickUndo();

    // ================================================================ toolbar
    bool CanEnableNewButton() const;

    // ================================================================ saved game, high scores
    // Defined in session/mydeze_saved_game.cpp.
    int iGroupIndex = 0;
    std::string GetSavedFileName() const;
    std::string GetGameString_Body_Normal() const;
    std::optional<std::string> GetSavedGameString() const;
    bool LoadGameFromFileName(const std::string& strFileName);
    bool LoadGameFromString_Body_Normal(const std::string& strGame);
    std::string GetGameStringToEncoded() const;
    static std::string GetStringToEncoded(const std::string& str);
    static std::string GetDecodedStringFromEncoded(const std::string& strEncoded);
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    // This game's local high scores, in its data folder and on its clock.
    HighScores highScores;

    // Defined in session/mydeze_history.cpp: every real game won or ended
    // early, beside the high scores.
    GameHistory gameHistory;
    void AddGameToHistory(bool bWon);
    // After a game joined the history (the history service sends it on).
    std::function<void()> onGameAddedToHistory;
    // The statistics screen over the game (from Info and the score scene).
    void onClickStatistics();

    // ================================================================ demo
    // Defined in session/mydeze_demo.cpp.
    static const int (&DemoDealTable())[144][2];
    void CheckToDemo();
    std::string GetDemoName(bool bDemoStarted0) const;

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
    // Defined in session/end_of_game.cpp: the display is its own, the
    // game-over screen and the dead-end notice the controller's.
    session::EndOfGameDisplay& endDisplay() { return endDisplay_; }
    const session::EndOfGameDisplay& endDisplay() const { return endDisplay_; }
    void ShowGameOver();
    void AnnounceEndNoticeResult(bool bHaveMore);

    // ================================================================ menus, panels, coins
    void onClickMore();
    std::string GetInfoString() const;
    // What this game knows of the player's record: the score centre's
    // figures with the games won here that it has not counted yet (after a
    // restart offline it knows none of them).
    int32_t KnownBestScore() const;
    int32_t KnownWinCount() const;
    // The best time as shown, "–" while there is none.
    std::string KnownBestScoreText() const;
    void onClickOption();
    void onClickStore();
    void SetSoundButtonColor();
    void onClickTime();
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
    std::string GetUserName() const;
    bool IsLoggedInAsRegisteredName() const;

    void onClickCoinInfo();
    void ShowRewardedMessage(const std::string& type, double amount);

    GameContext& context() const { return ctx_; }

  private:
    // ================================================================ play
    // Takes the new state and plays its effects on the board, the dialogs
    // and the sounds, in order. `afterRemoval` runs after each removal's
    // sparks (a tap's removal lets go of the dragged run there).
    void ApplyPlay(rules::Transition t, const std::function<void()>& afterRemoval = nullptr);
    void PlayEffect(const rules::Effect& effect);

    // ================================================================ session
    bool IsPlayingRealGame() const { return _GameStage == _PlayingGame && !bDemo; }
    bool IsPlayingOrDemo() const { return _GameStage == _PlayingGame; }
    // What Start and End need of the game, as MayDealNew for New.
    bool MayStart() const {
        return _GameStage == _ChangingLayout && !bDemo && !bDemoStarted && revealStep == 0;
    }
    bool MayEnd() const { return _GameStage == _PlayingGame && !bDisplayingZhongzi; }
    // Asks the score centre for a challenge deal; always 0.
    int onClickNew_Challenge();
    // Play Games' leaderboards when signed in there, else its sign-in.
    void onClickShowLeaderboard();
    void FanQiziCallBack(float dt);
    void SetQiziStartFaceForiPos(int iPos, bool bVisible);
    void ResetQiziFace();
    // What New and a demo start both take off the board: the last game's
    // character and certificate, its current tile, its steps.
    void ClearLastGame();
    void FanchengMingpaiCallback(float dt);
    void BeginPlay();
    void StartMoveRecord();
    void RemoveSomeQiziForKenbo();
    void HideOptionButton();
    void ShowInstantWelcome();
    // Tells the player, once a run, that pellumo.conf did not read whole.
    void TellConfigurationProblem();

    // ================================================================ timing
    // The game in play's time so far (session::PlayMilliseconds).
    int32_t PlayTime() const;
    bool ShowCurrentTime();  // true when the clock's text changed
    void FinishGame_Pattern2_majiang(bool bPressEndButton);

    // ================================================================ rules
    CCQizi* GetNextQiziAtDirection(const CCQizi* qizi, int iDirection) const;
    float PitchFor(int iDirection) const;

    bool GetOneTouchMoveForNormalGame();
    bool GetOneTouchMoveForNormalGame_ByTouchedQizi(CCQizi* touchedQizi);
    void SelectQiziByIndex(int iArrayIndex, bool bSelect, bool bForever);
    void Explosion(engine::Vec3 p);
    void SelectNextQiziForKenbo();
    void ShowRuleForKenbo();
    int GetRemainingSameQiziCountFor(const CCQizi* qizi0) const;
    void ShowUndoMessage();

    void SelectAllRemainingSameQizi();
    void onHint(int iRedBlack, bool bFinishGame);
    bool SeekMatchableQizi(bool bRotateQizi, bool bResetColor, bool bReturnOnceFoundMatched);
    bool CanHintOne() const;
    int GetRemaingQiziCount() const;
    void CheckIfIsGameFinished();

    // ================================================================ touch
    void ccTouchBegan();
    void ccTouchMoved();
    void ProcessTouchEnd();
    engine::Vec2 MyInputPosition() const;
    engine::Vec3 toWorld(engine::Vec2 v) const;
    void SetArrayOfMovingQizi(CCQizi* qizi, int iDirection);
    bool FinishMovingQiziArray();
    CCQizi* GetMatchedMovingQizi() const;
    void MoveBackMovingQizi();
    void FixMovingQizi();
    void ResetArrayOfMovingQizi();

    // ================================================================ assists
    bool CanShowRemainingRemovablePairs() const;
    bool CanHintsAll() const;
    void onClickUseHint_Do(int iType);
    void OnClickAskRemainingRemovablePairs();
    void onClickOneHint();
    void ShowNeededCoin(int count);
    void ShowMaximuUsageNumber(int count);

    // ================================================================ toolbar
    bool CanEnableStartButton() const;
    bool CanEnableEndButton() const;
    void SetButtonName();

    // ================================================================ saved game, high scores
    bool SaveGameToFile();
    // After every removal and undo, so that a crash or a kill in the
    // foreground resumes at the last step. Leaves the saved flag alone.
    void SaveGameAfterStep();
    // The game in play is over (won, ended, or replaced by New): its saved
    // game must not come back.
    void ForgetSavedGame();
    // There is a file, readable or not (GetSavedGameString gives only a good one).
    bool HasSavedGameFile() const;
    void CheckToRemoveSavedGame();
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

    // The game in play into the saved-game file; the player is told once a run
    // when that fails.
    bool WriteSavedGame();
    // `record` into the high scores, and what went wrong with them told.
    void RecordInHighScores(const HighScoreRecord& record);
    // A damaged file kept aside, an unreadable one, a win not written.
    void TellHighScoreTrouble(bool written);

    // ================================================================ demo
    void StartDemoGame();
    void StopDemo();
    void StartAutoMovingQiziForKenbo();
    void BackSpriteKenbo(int iRun);
    CCQizi* GetOneSameQiziForKenbo() const;
    bool DemoStillRunning(int iRun) const;

    // ================================================================ menus, panels, coins
    // Defined in session/mydeze_toolbar.cpp (the enabling loop, the More and
    // game menus, the statistics notice, the time panel, sound, the option
    // and store scenes) and session/mydeze_coins.cpp (the hint menu, the coin
    // centre, rewards).
    bool EnableButtons(float delay);  // true when a button changed
    bool SetButtonEnableAndTextColor(ToolbarButton* button, bool bEnabled);
    bool CanEnableOptionButton() const;
    bool CanEnableDemoButton() const;
    void onClickGame();
    void OnClickShowInfo();
    void OnClickInfo();
    void onSound();
    bool ShowPanelString();  // true when a text of the open panel changed
    void SetGroupIndexText();

    void OnClickGameForHintUndo();
    void onClickRewardVideo();
    void onClickRewardVideo_ShowNow();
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

    void BuildToolbar();
    Qipan* Board() const;
    MainCameraController* Shell() const;
    engine::Preferences* Prefs() const { return ctx_.preferences(); }

    bool NoDialog() const;
    // Plays through the board, which a controller may outlive.
    void Sound(const char* name) const;
    void ShowMessage(const std::string& text) const;
    double Now() const { return ctx_.engine.WallTime(); }

    // The controller's own bookkeeping: the moves in hand, the toolbar's
    // refresh, the once-a-run notices, the demo's run count.
    bool bSceneActive = true;
    std::vector<int> arrayMovingHistory;
    bool bLoginGameCenterMessageShown = false;
    static constexpr float _time_factor = 1000.f;
    // The engine's time (Time(), which only moves forward) at which the game
    // in play had taken no time: when play began, or as long before a resume
    // as the wall clock says the game had lasted.
    double tPlaySeenFrom = 0;
    CCQizi* qiziMoveFrom = nullptr;
    CCQizi* qiziMoveTo = nullptr;
    int iNetRoleRedBlack = 1;
    OneMove moveOneTouched;
    static constexpr int iNeededCoinNumberOfRemaing = 0;
    static constexpr int iNeededCoinNumberOfHintOnce = 0;
    static constexpr int iNeededCoinNumberOfHintAll = 0;
    static constexpr int iNeededCoinNumberOfUndo = 0;
    static constexpr int iNeededCoinNumberOfChalengeGame = 0;
    static constexpr int TOTALHINTONE = 1;
    static constexpr int TOTALREMAINING = 1;
    Toolbar* panelToolbar = nullptr;
    std::string strClockText = "0:00";
    // Told once a run that the game cannot be saved, however often it fails.
    bool bToldCannotSave = false;
    // Told once a run that wins are not kept on the disk.
    bool bToldWinsNotKept = false;
    // Counts demo starts, so that the timed steps of a stopped demo know
    // they are not the running one's.
    int iDemoRun = 0;
    static constexpr double kEnableButtonsDelay = 0.5;
    engine::Scheduler::StepId enableStep = 0;
    std::string txtGroup;

    GameContext& ctx_;
    session::TouchDrag touch_;
    session::EndOfGameDisplay endDisplay_{*this};
};

}  // namespace pellumo
