// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/preferences.h"

namespace pellumo::ui {

// The player's choices about time, kept in the preferences as 0 or 1 and
// off when absent, so an older preferences file reads as "none chosen".
// A game paused whenever the window loses focus or is minimised.
constexpr char kPrefPauseWhenAway[] = "pauseWhenAway";
// The clock hidden while a game is played; the time is still taken.
constexpr char kPrefHideClock[] = "hideClockInPlay";
// Relaxed play, taken by a game at its Start: no clock at all, nothing sent
// to the score centre or the games service, and kept out of the local high
// scores and history.
constexpr char kPrefRelaxed[] = "relaxedPlay";
// Less motion: the tiles' pulse stilled, their turning over and the
// removals' sparks made short fades or left out. SDL 2 reads no desktop
// preference for it (on X11 or elsewhere), so it is the player's choice.
constexpr char kPrefReduceMotion[] = "reduceMotion";

inline bool TimeOptionOn(const engine::Preferences* prefs, const char* key) {
    return prefs && prefs->GetInt(key, 0) == 1;
}

}  // namespace pellumo::ui
