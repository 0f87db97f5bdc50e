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
#include "session/coin_centre.h"
#include "session/demo_player.h"
#include "session/end_of_game.h"
#include "session/game_context.h"
#include "session/game_menus.h"
#include "session/game_toolbar.h"
#include "session/saved_game.h"
#include "session/session_state.h"
#include "session/touch_drag.h"
#include "storage/game_history.h"
#include "storage/high_scores.h"

namespace pellumo {

class Toolbar;
struct ToolbarButton;
class Qipan;
class MainCameraController;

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
class MyDeze : public engine::Behaviour, private session::SessionState {
    friend class session::SavedGame;
    friend class session::DemoPlayer;
    friend class session::GameToolbar;
    friend class session::GameMenus;
    friend class session::CoinCentre;
    friend class session::EndOfGameDisplay;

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
    // The game in play as a value, to read; the controller alone changes it.
    const session::SessionState& Session() const { return *this; }
    // `play` with the tiles, the current and selected tile and the stage as
    // the board and this controller have them now.
    rules::PlayState& Play() const;
    // The game put in a situation directly, as the tests pose it.
    void EnterStage(GameStage stage) { _GameStage = stage; }
    void SetDemoFlags(bool demo, bool started) { bDemo = demo, bDemoStarted = started; }
    void HoldExtraAd(bool held) { bIsAboutToPlayExtraAd = held; }
    void SetDisplayingZhongzi(bool shown) { bDisplayingZhongzi = shown; }
    void SetHintsLeft(int hints) { play.left.hints = hints; }
    void SetStepCount(int steps) { play.step = steps; }
    void SetTimeScore(int32_t ms) { iPuzzleScore = ms; }

    // ================================================================ session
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
    // The advertisement of the End break, if one is loaded.
    void PlayExtraAdAfterEnd();

    // ================================================================ timing
    static std::string GetTimeScore(int32_t iScore);
    std::string GetCurrentTimeString() const;
    void FinishGame(bool bPressEndButton);
    void ShowOhMyGod(float delay);
    void NoticeEnd();
    float GetCompletion() const;

    // ================================================================ rules
    bool CanRemoveTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanRemoveTwoQiziByXY(float x1, float y1, float x2, float y2) const;
    bool CanMatchTwoQizi(const CCQizi* qizi1, const CCQizi* qizi2) const;
    bool CanMatchFromQizi1ToQizi2(const CCQizi* qiziFrom, const CCQizi* qiziTo);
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

    // ================================================================ saved game, high scores
    session::SavedGame& savedGame() { return saved_; }
    const session::SavedGame& savedGame() const { return saved_; }
    void OnApplicationFocus(bool hasFocus) override { saved_.OnApplicationFocus(hasFocus); }
    void OnApplicationPause(bool paused) override { saved_.OnApplicationPause(paused); }

    // Defined in session/mydeze_history.cpp: every real game won or ended
    // early, beside the high scores.
    GameHistory gameHistory;
    void AddGameToHistory(bool bWon);
    // After a game joined the history (the history service sends it on).
    std::function<void()> onGameAddedToHistory;
    // The statistics screen over the game (from Info and the score scene).
    void onClickStatistics();

    // ================================================================ demo, watching
    session::DemoPlayer& demo() { return demo_; }
    const session::DemoPlayer& demo() const { return demo_; }

    // ================================================================ end of a game
    // Defined in session/end_of_game.cpp: the display is its own, the
    // game-over screen and the dead-end notice the controller's.
    session::EndOfGameDisplay& endDisplay() { return endDisplay_; }
    const session::EndOfGameDisplay& endDisplay() const { return endDisplay_; }
    void ShowGameOver();
    void AnnounceEndNoticeResult(bool bHaveMore);

    // ================================================================ toolbar, menus, coins
    session::GameToolbar& toolbar() { return toolbar_; }
    const session::GameToolbar& toolbar() const { return toolbar_; }
    session::GameMenus& menus() { return menus_; }
    const session::GameMenus& menus() const { return menus_; }
    session::CoinCentre& coins() { return coins_; }
    const session::CoinCentre& coins() const { return coins_; }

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
    std::string strClockText = "0:00";
    int iGroupIndex = 0;  // the saved game keeps it

    GameContext& ctx_;
    session::TouchDrag touch_;
    session::SavedGame saved_{*this};
    session::DemoPlayer demo_{*this};
    session::GameToolbar toolbar_{*this};
    session::GameMenus menus_{*this};
    session::CoinCentre coins_{*this};
    session::EndOfGameDisplay endDisplay_{*this};
};

}  // namespace pellumo
