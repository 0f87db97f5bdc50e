// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "rules/one_move.h"
#include "session/board_keys.h"
#include "session/board_rules.h"
#include "session/board_touch.h"
#include "session/coin_centre.h"
#include "session/demo_player.h"
#include "session/end_of_game.h"
#include "session/game_context.h"
#include "session/game_menus.h"
#include "session/game_toolbar.h"
#include "session/saved_game.h"
#include "session/session_state.h"
#include "storage/game_history.h"

namespace pellumo {

class Qipan;
class MainCameraController;

// The game controller: the session of one game (New, Start, End, the stages,
// the clock) over the game in play as a value (`SessionState`), and its parts,
// each a class of its own beside it that holds the controller it serves and is
// its friend: the board's rules (`BoardRules`), the pointer (`BoardTouch`), the
// saved game (`SavedGame`), the demo and watching (`DemoPlayer`), the toolbar
// (`GameToolbar`), the menus (`GameMenus`), the coins and assists
// (`CoinCentre`) and the end-of-game display (`EndOfGameDisplay`). Defined in
// this folder alone (session/mydeze_*.cpp, end_of_game.cpp).
class MyDeze : public engine::Behaviour, private session::SessionState {
    friend class session::BoardRules;
    friend class session::BoardTouch;
    friend class session::BoardKeys;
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
    // The keys go first: a key's tap is the pointer's tap of the frame.
    void Update(float) override {
        keys_.Update();
        touch_.Update();
    }
    void OnActiveSceneChanged(const std::string& sceneName) override;
    void OnScreenResized() override;

    std::string NSLocalizedString(const std::string& key) const;

    // ================================================================ play
    // The game in play as a value, to read; the controller alone changes it.
    const session::SessionState& Session() const { return *this; }
    // After a real game won, with its whole record, or with the deal alone
    // and no steps when its moves are not all known (the daily deal's client
    // takes the runs of its deal from here).
    std::function<void(const rules::MoveRecord& record, int32_t score)> onRecordedWin;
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
    // The deal New was just given is a daily deal (or another kind) until the next New.
    void SetKindOfDeal(GameKind kind) { kindOfDeal = kind; }

    // ================================================================ session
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

    // ================================================================ pause
    // The player's pause of a real game in play: the board covered and not
    // to be played, the clock held; false when there is nothing to pause
    // (or to resume). Defined in session/mydeze_pause.cpp.
    bool Pause();
    bool Resume();
    bool IsPaused() const { return bPaused; }
    void OnGui() override;

    // ================================================================ its parts
    session::BoardRules& boardRules() { return rules_; }
    const session::BoardRules& boardRules() const { return rules_; }
    const session::TouchDrag& touch() const { return touch_.Drag(); }
    session::BoardKeys& keys() { return keys_; }
    session::SavedGame& savedGame() { return saved_; }
    session::DemoPlayer& demo() { return demo_; }
    session::GameToolbar& toolbar() { return toolbar_; }
    session::GameMenus& menus() { return menus_; }
    session::CoinCentre& coins() { return coins_; }
    // The game-over screen and the dead-end notice (session/end_of_game.cpp).
    session::EndOfGameDisplay& endDisplay() { return endDisplay_; }
    void ShowGameOver();
    void AnnounceEndNoticeResult(bool bHaveMore);
    // A player who chose so has the game paused before it is saved.
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;

    // Defined in session/mydeze_history.cpp: every real game won or ended
    // early, beside the high scores.
    GameHistory& history() { return gameHistory; }
    void AddGameToHistory(bool bWon);
    // After a game joined the history (the history service sends it on).
    std::function<void()> onGameAddedToHistory;
    // The statistics screen over the game (from Info and the score scene).
    void onClickStatistics();

    GameContext& context() const { return ctx_; }

  private:
    // ================================================================ play
    // Takes the new state and plays its effects on the board, the dialogs
    // and the sounds, in order. `afterRemoval` runs after each removal's
    // sparks (a tap's removal lets go of the dragged run there).
    void ApplyPlay(rules::Transition t, const std::function<void()>& afterRemoval = nullptr);
    void PlayEffect(const rules::Effect& effect);

    // ================================================================ session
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
    // What the clock and the time panel show instead of a time: "Relaxed"
    // for a relaxed game, "Time" while the player chose to hide the clock.
    std::optional<std::string> ClockWordInsteadOfTime() const;
    // The pause beside the saved game, in the preferences (the saved game's
    // own format has no place for it): written at each pause and resume,
    // applied to the game resumed from its file when it is the same game.
    void KeepPauseBesideSavedGame() const;
    void RestorePauseOfSavedGame();
    void ForgetPauseOfLastGame() const;
    // The player's reduce-motion choice, to the tiles and the removals.
    void ApplyMotionChoice();
    // Whether the game in play is relaxed, beside its saved game likewise.
    void KeepRelaxedBesideSavedGame() const;
    void FinishGame_Pattern2_majiang(bool bPressEndButton);

    Qipan* Board() const;
    MainCameraController* Shell() const;
    engine::Preferences* Prefs() const { return ctx_.preferences(); }

    bool NoDialog() const;
    // Plays through the board, which a controller may outlive.
    void Sound(const char* name) const;
    void ShowMessage(const std::string& text) const;
    double Now() const { return ctx_.engine.WallTime(); }

    // The controller's own bookkeeping: the history, the moves in hand, the
    // clock's text, whether its scene is the active one.
    GameHistory gameHistory;
    bool bSceneActive = true;
    bool bLoginGameCenterMessageShown = false;
    bool bReduceMotion = false;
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

    GameContext& ctx_;
    session::BoardTouch touch_{*this};
    session::BoardKeys keys_{*this};
    session::BoardRules rules_{*this};
    session::SavedGame saved_{*this};
    session::DemoPlayer demo_{*this};
    session::GameToolbar toolbar_{*this};
    session::GameMenus menus_{*this};
    session::CoinCentre coins_{*this};
    session::EndOfGameDisplay endDisplay_{*this};
};

}  // namespace pellumo
