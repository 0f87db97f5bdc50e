// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pellumo::engine {

enum class LogLevel { Info, Warning, Error };

// Plain-text lines to the platform log. Tests swap the sink to read them.
using LogSink = std::function<void(LogLevel, std::string_view)>;

// Where one game's lines go. Each engine has its own, so two games in one
// process keep their lines apart and a test reads what its own game logged.
// Without a sink of its own a logger writes to the process's (the log file
// the platform set up, or stderr).
class Logger {
  public:
    void Info(std::string_view line) const { Write(LogLevel::Info, line); }
    // Something went wrong that the player or whoever runs the game should
    // hear of; the game goes on.
    void Warning(std::string_view line) const { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) const { Write(LogLevel::Error, line); }
    void Write(LogLevel level, std::string_view line) const;
    LogSink SetSink(LogSink sink);  // returns the previous sink

  private:
    LogSink sink_;
};

// The process's log, for what runs outside any game: the command line, the
// platform, objects made without an engine at hand.
const Logger& ProcessLog();
void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
// How a line reads with its level: "warning: …", "error: …", or as it is.
std::string WithLevel(LogLevel level, std::string_view line);
// The process's sink; returns the previous one.
LogSink SetLogSink(LogSink sink);

}  // namespace pellumo::engine
