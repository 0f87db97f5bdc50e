// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "engine/log.h"

namespace pellumo::platform {

// The game's log lines in a small file of the data folder: each line with
// its local time and level. When the file would grow past `maxBytes` it is
// kept as FILE.1 (replacing the one before) and a new one begun, so the two
// never take more than about twice that.
class LogFile {
  public:
    LogFile(std::filesystem::path path, std::uintmax_t maxBytes);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // False when the file cannot be opened; the lines then go nowhere.
    bool Write(engine::LogLevel level, std::string_view line, double unixSeconds);
    const std::filesystem::path& path() const { return path_; }

  private:
    bool Open();
    std::filesystem::path path_;
    std::uintmax_t maxBytes_;
    std::uintmax_t size_ = 0;
    std::FILE* file_ = nullptr;
};

// Where the log lines go on the desktop and headless: every line into the
// file; to the console (standard error) warnings and errors, and the other
// lines only when `verbose`.
engine::LogSink FileAndConsoleSink(LogFile& file, bool verbose);

}  // namespace pellumo::platform
