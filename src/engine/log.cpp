// SPDX-License-Identifier: Apache-2.0
#include "engine/log.h"

#include <cstdio>

namespace pellumo::engine {
namespace {

void StderrSink(LogLevel level, std::string_view line) {
    const std::string text = WithLevel(level, line);
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The process's sink: what the platform set up for the whole program, and
// where every logger without a sink of its own writes.
LogSink& ProcessSink() {
    static LogSink sink = StderrSink;
    return sink;
}

void ToProcess(LogLevel level, std::string_view line) {
    if (ProcessSink()) ProcessSink()(level, line);
}

}  // namespace

void Logger::Write(LogLevel level, std::string_view line) const {
    if (sink_)
        sink_(level, line);
    else
        ToProcess(level, line);
}

LogSink Logger::SetSink(LogSink sink) {
    LogSink old = std::move(sink_);
    sink_ = std::move(sink);
    return old;
}

const Logger& ProcessLog() {
    static const Logger process;  // no sink of its own: always the process's
    return process;
}

void Log(std::string_view line) {
    ToProcess(LogLevel::Info, line);
}

void LogWarning(std::string_view line) {
    ToProcess(LogLevel::Warning, line);
}

void LogError(std::string_view line) {
    ToProcess(LogLevel::Error, line);
}

std::string WithLevel(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Error     ? "error: "
                         : level == LogLevel::Warning ? "warning: "
                                                      : "";
    return prefix + std::string(line);
}

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(ProcessSink());
    ProcessSink() = std::move(sink);
    return old;
}

}  // namespace pellumo::engine
