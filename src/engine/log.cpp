#include "engine/log.h"

#include <cstdio>

namespace pellumo::engine {
namespace {

void StderrSink(LogLevel level, std::string_view line) {
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
                 static_cast<int>(line.size()), line.data());
}

LogSink& Sink() {
    static LogSink sink = StderrSink;
    return sink;
}

}  // namespace

void Log(std::string_view line) {
    if (Sink()) Sink()(LogLevel::Info, line);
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
