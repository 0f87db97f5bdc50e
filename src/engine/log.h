#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pellumo::engine {

enum class LogLevel { Info, Error };

// Plain-text lines to the platform log. Tests swap the sink to read them.
using LogSink = std::function<void(LogLevel, std::string_view)>;

void Log(std::string_view line);
void LogError(std::string_view line);
LogSink SetLogSink(LogSink sink);  // returns the previous sink

}  // namespace pellumo::engine
