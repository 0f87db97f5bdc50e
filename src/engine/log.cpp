#include "engine/log.h"

#include <cstdio>

namespace pellumo::engine {
namespace {

void StderrSink(LogLevel level, std::string_view line) {
    const std::string text = WithLevel(level, line);
    std::fprintf(stderr, "%s\n", text.c_str());
}

LogSink& Sink() {
    static LogSink sink = StderrSink;
    return sink;
}

}  // namespace

void Log(std::string_view line) {
    if (Sink()) Sink()(LogLevel::Info, line);
}

std::string WithLevel(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Error     ? "error: "
                         : level == LogLevel::Warning ? "warning: "
                                                      : "";
    return prefix + std::string(line);
}

void LogWarning(std::string_view line) {
    if (Sink()) Sink()(LogLevel::Warning, line);
}

void LogError(std::string_view line) {
    if (Sink()) Sink()(LogLevel::Error, line);
}

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

}  // namespace pellumo::engine
