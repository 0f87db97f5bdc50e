// SPDX-License-Identifier: Apache-2.0
#include "server/base/server_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace pellumo::server {

namespace {

std::mutex log_file_mutex;
std::filesystem::path log_file;  // guarded by log_file_mutex
// Atomic because LogLine reads it without taking log_file_mutex.
std::atomic<bool> stamped{false};

bool PointStderrAt(const std::filesystem::path& file, std::string* error) {
    // O_APPEND makes each write land at the current end of the file, even when another process
    // writes to it too. O_CLOEXEC covers only this temporary descriptor; the copy that dup2 makes
    // stays open across exec.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        if (error) *error = "cannot open the log file " + file.string();
        return false;
    }
    // dup2 swaps in one step: a line being written goes wholly to one file.
    const bool ok = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    if (!ok && error) *error = "cannot use the log file " + file.string();
    return ok;
}

std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same reading of the clock as the seconds, so the two parts cannot disagree
    // around a second's turn.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms));
    return text;
}

}  // namespace

bool OpenLogFile(const std::filesystem::path& file, std::string* error) {
    std::lock_guard lock(log_file_mutex);
    // The path and the stamp flag change only after success, so a failed call leaves the earlier
    // log in use and still the one to reopen.
    if (!PointStderrAt(file, error)) return false;
    log_file = file;
    stamped = true;
    return true;
}

bool ReopenLogFile(std::string* error) {
    std::lock_guard lock(log_file_mutex);
    // With no log file chosen, stderr stays where it is, and that counts as success. Otherwise the
    // same path is opened again, which creates a new file if the old one was renamed away.
    if (log_file.empty()) return true;
    return PointStderrAt(log_file, error);
}

void LogLine(std::string_view text) {
    std::string line = stamped ? Timestamp() : std::string();
    line.append(text);
    line.push_back('\n');
    // One write per line: stdio could split it and interleave threads.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        // A short write continues with the rest of the line. On an error the remainder is dropped,
        // as there is nowhere left to report it.
        if (n <= 0) break;
        done += size_t(n);
    }
}

std::string RequestLogTarget(std::string_view method, std::string_view path) {
    constexpr size_t kLongestPath = 200;
    // Cuts the query string off, so its values do not reach the log.
    if (const size_t query = path.find('?'); query != std::string_view::npos) {
        path = path.substr(0, query);
    }
    std::string line;
    auto append_clean = [&line](std::string_view text, size_t longest) {
        for (size_t i = 0; i < text.size(); ++i) {
            // The limit counts input bytes, not output: an escaped byte takes four characters, so
            // 200 of them can fill 800. A text of exactly the limit gets no dots.
            if (i == longest) {
                line += "...";
                return;
            }
            const auto c = static_cast<unsigned char>(text[i]);
            // A line feed becomes \x0a, so a request cannot start a log line of its own, and an
            // escaped space keeps the fields apart. The backslash is escaped too, so a literal
            // \x0a in a path reads differently from a real line feed.
            if (c < 0x21 || c >= 0x7f || c == '\\') {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                line += hex;
            } else {
                line.push_back(char(c));
            }
        }
    };
    append_clean(method.empty() ? std::string_view("-") : method, 16);
    line.push_back(' ');
    append_clean(path.empty() ? std::string_view("-") : path, kLongestPath);
    return line;
}

std::string RequestLogLine(std::string_view method, std::string_view path, int status,
                           std::chrono::microseconds duration) {
    char tail[48];
    // Microseconds are shown as milliseconds with one decimal: status 200 after 1500 gives " 200
    // 1.5ms".
    std::snprintf(tail, sizeof tail, " %d %.1fms", status, double(duration.count()) / 1000.0);
    return RequestLogTarget(method, path) + tail;
}

}  // namespace pellumo::server
