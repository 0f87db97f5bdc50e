// SPDX-License-Identifier: Apache-2.0
#include "platform/desktop/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace pellumo::platform {

// Appends stamped log lines to a file that is opened at the first write, and moves it aside once
// the next line would take it past the limit. Write counts bytes in `size_`, which Open sets from
// what the file already holds, so the limit also spans earlier runs. The sink built at the end
// feeds Write and echoes some lines to the console.
LogFile::LogFile(std::filesystem::path path, std::uintmax_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

LogFile::~LogFile() {
    if (file_) std::fclose(file_);
}

bool LogFile::Open() {
    // Non-blocking, or a FIFO put in the file's place would hold the game at
    // its first log line; only a regular file is written to.
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    struct stat info {};
    // Once fdopen succeeds the stream owns `fd`, and fclose closes both; the descriptor is closed
    // by hand only when no stream was made.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !(file_ = ::fdopen(fd, "a"))) {
        ::close(fd);
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    size_ = ec ? 0 : size;
    return true;
}

bool LogFile::Write(engine::LogLevel level, std::string_view line, double unixSeconds) {
    char stamp[32] = "";
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // If the time cannot be converted, `stamp` stays empty and the line is written without it.
    if (localtime_r(&t, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    const std::string text = stamp + engine::WithLevel(level, line) + "\n";
    if (!file_ && !Open()) return false;
    // With a limit of 1000 and 990 bytes written, a 10-byte line still fits and a 20-byte one
    // starts a new file. An empty file takes a line of any length, since moving it aside would
    // gain nothing.
    if (size_ > 0 && size_ + text.size() > maxBytes_) {
        // The older half is kept for the next look; anything older goes.
        std::fclose(file_);
        file_ = nullptr;
        std::error_code ec;
        std::filesystem::rename(path_, path_.string() + ".1", ec);
        // Open appends, so a file that could not be renamed is deleted, or the new lines would go
        // on growing the full one.
        if (ec) std::filesystem::remove(path_, ec);
        if (!Open()) return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    std::fflush(file_);
    size_ += text.size();
    return ok;
}

engine::LogSink FileAndConsoleSink(LogFile& file, bool verbose) {
    // The sink holds `file` by reference, so the LogFile must outlive it.
    return [&file, verbose](engine::LogLevel level, std::string_view line) {
        using namespace std::chrono;
        file.Write(level, line, duration<double>(system_clock::now().time_since_epoch()).count());
        if (verbose || level != engine::LogLevel::Info) {
            const std::string text = engine::WithLevel(level, line);
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    };
}

}  // namespace pellumo::platform
