// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "ui/localization.h"

namespace pellumo {

// `OptionSceneController`: the volume and where results go, over the game.
// What it needs from the game and the online clients comes in as hooks, so
// the interface library stays below them.
class OptionSceneController : public engine::Behaviour {
  public:
    struct Hooks {
        std::function<std::string()> storeName;  // the install store
        std::function<std::string()> userName;   // empty when there is none
        std::function<void()> startGooglePlaySignIn;
        std::function<void()> loadOnlineBestScores;
        // The sound switch may have changed: the toolbar's mark follows it.
        std::function<void()> soundSwitchChanged;
        // The account screens, for a player with a registered name.
        std::function<void()> openAccount;
    };

    OptionSceneController(const Localizer& language, Hooks hooks);
    ~OptionSceneController() override;
    void Start() override;
    void OnGui() override;

    // `sliderSound`, 0 to 1.
    float sliderSound = 0.5f;
    bool toggleCoinConfirmation = false;
    bool toggleSubmitScoreToGooglePlay = false;
    bool toggleSubmitScoreToBrioScoreCenter = true;
    bool toggleCoinConfirmationShown = true;
    bool toggleSubmitScoreToGooglePlayShown = true;
    bool toggleSubmitScoreToBrioScoreCenterShown = true;
    // Speech: what the game says aloud (the "speech" preference).
    bool toggleSpeech = false;
    std::string txtGuestUserName;
    // Time: pause when the window is left, the clock hidden during play.
    bool togglePauseWhenAway = false;
    bool toggleHideClock = false;
    // Relaxed play for the games started from now on.
    bool toggleRelaxed = false;
    bool toggleReduceMotion = false;

    // --- seeing: shapes and colours a player reads the game by ----------
    // The suits drawn in the palette that stays apart without red, green or
    // blue sight; off unless chosen.
    bool toggleColourVisionTiles = false;
    void onToggleColourVisionTiles(bool isOn);

    void OnSoundValueChanged(float value);
    void onToggleCoinConfirmation(bool isOn);
    void onToggleToGooglePlay(bool isOn);
    void onToggleToBrioScoreCener(bool isOn);
    void onToggleSpeech(bool isOn);
    void onTogglePauseWhenAway(bool isOn);
    void onToggleHideClock(bool isOn);
    void onToggleRelaxed(bool isOn);
    void onToggleReduceMotion(bool isOn);
    void OnClickBack();
    bool OnBackKey() override {
        OnClickBack();
        return true;
    }
    void RefreshUserName();
    // `Account`: the account screens over the game; false without them.
    bool OpenAccount();

    // What a player's hand does: the slider moved to `value`, a toggle
    // flipped by name ("CoinConfirmation", "GooglePlay", "BrioScoreCenter",
    // "PauseWhenAway", "HideClock", "Relaxed", "ReduceMotion").
    // False, with the reason, for an unknown or hidden toggle.
    void MoveSlider(float value);
    bool FlipToggle(const std::string& name, std::string* why = nullptr);

  private:
    const Localizer& language_;
    Hooks hooks_;
};

}  // namespace pellumo
