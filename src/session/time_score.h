// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace pellumo::session {

// "m:ss" below an hour, "h:mm:ss" from an hour on; negative scores show 0:00.
std::string TimeScoreText(int32_t iScore);

// Milliseconds between two clock readings (seconds), truncated toward zero
// and saturated to the range of an int32.
int32_t ElapsedMilliseconds(double fromSeconds, double toSeconds, float timeFactor = 1000.f);

// The play time of a game in milliseconds, from the wall clock (seconds since
// 1970 at the start and now) and from the time the game itself saw pass
// (seconds of its frames since play began or resumed): the larger of the two,
// so a wall clock set back never shortens a game, and time away, which only
// the wall clock sees, still counts. Never below 1 ms: no game takes no time.
// A game paused and resumed counts from its resume on, on top of the
// milliseconds it had when paused (`carriedMs`), so a pause holds the clock
// to the millisecond.
int32_t PlayMilliseconds(double wallFrom, double wallTo, double sawPass, float timeFactor = 1000.f,
                         int32_t carriedMs = 0);

// Removable tiles of a game: the board less the opening hole.
constexpr int kRemovableTiles = 106;

// Per cent of the removable tiles taken off in `steps` steps (single precision).
float Completion(int steps);

// "yyyy/MM/dd HH:mm:ss" in local time.
std::string LocalDateTimeText(double secondsSince1970);

}  // namespace pellumo::session
