#pragma once

#include <cstdint>
#include <string>

namespace pellumo::session {

// "m:ss" below an hour, "h:mm:ss" from an hour on; negative scores show 0:00.
std::string TimeScoreText(int32_t iScore);

// Milliseconds between two clock readings (seconds), truncated toward zero
// and saturated to the range of an int32.
int32_t ElapsedMilliseconds(double fromSeconds, double toSeconds, float timeFactor = 1000.f);

// Removable tiles of a game: the board less the opening hole.
constexpr int kRemovableTiles = 106;

// Per cent of the removable tiles taken off in `steps` steps (single precision).
float Completion(int steps);

// "yyyy/MM/dd HH:mm:ss" in local time.
std::string LocalDateTimeText(double secondsSince1970);

}  // namespace pellumo::session
