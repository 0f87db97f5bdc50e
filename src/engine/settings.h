// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "engine/preferences.h"

namespace pellumo {

// Settings keys, stored as "key" followed by the number.
enum Switch_Key {
    _iSwitchSound = 999,
    _iSwitchSoundVolumn = 1000,
    _iSwitch_iBestTimePas = 1067,
    _iSwitch_iCompletion = 1068,
    _iSwitchCoinConfirmation = 1069,
    _iSwitch_SubmitToGooglePlay = 1070,
    _iSwitch_SubmitToBrioCener = 1071,
    _iSwitchBackgroundIndex = 1072,
    _iSwitchTextColorIndex = 1073,
    _iSwitch_Google_Play_Score = 1074,
    _iSwitch_Acount_Activated = 1075,
};

// Settings kept under a name of their own.
inline constexpr char kPrefUserName[] = "username";  // the registered player's name
inline constexpr char kPrefGuestUserName[] = "guestusername";
// 1: the tiles drawn in the colour-vision suit palette; 0 or none: the standard one.
inline constexpr char kPrefColourVisionTiles[] = "colourVisionTiles";

namespace engine {

// The game's settings, kept in the preferences file: switches by number and
// texts by name. A value to pass around; without a preferences file every
// read gives its default and every write is dropped.
class Settings {
  public:
    explicit Settings(Preferences* prefs = nullptr) : prefs_(prefs) {}

    int GetSwitchValue(int iTag, int iDefault) const;
    void SetSwitchValue(int iTag, int i);
    std::string GetString(const std::string& key, const std::string& fallback) const;
    void SetString(const std::string& key, const std::string& value);

    Preferences* preferences() const { return prefs_; }

  private:
    Preferences* prefs_;
};

}  // namespace engine
}  // namespace pellumo
