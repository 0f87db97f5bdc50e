#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pellumo::engine {

enum class LogLevel { Info, Warning, Error };

// Plain-text lines to the platform log. Tests swap the sink to read them.
using LogSink = std::function<void(LogLevel, std::string_view)>;

void Log(std::string_view line);
// Something went wrong that the player or whoever runs the game should hear
// of; the game goes on.
void LogWarning(std::string_view line);
void LogError(std::string_view line);
// How a line reads with its level: "warning: …", "error: …", or as it is.
std::string WithLevel(LogLevel level, std::string_view line);
LogSink SetLogSink(LogSink sink);  // returns the previous sink

}  // namespace pellumo::engine
