// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace pellumo::server {

// Everything the server logs goes to standard error: the journal under
// systemd, the console otherwise. With a log file, standard error itself is
// pointed at the file, so nothing written anywhere in the process misses it,
// and ReopenLogFile (on SIGHUP) points it at a fresh file after rotation.

// Opens (appends to, creates with mode 0640) `file` as standard error; from
// then on each line carries the time. False with `error` set when it cannot
// be opened; standard error is then left as it was.
bool OpenLogFile(const std::filesystem::path& file, std::string* error);
bool ReopenLogFile(std::string* error);

// Writes one line, whole, however many threads log at once.
void LogLine(std::string_view text);

// "METHOD /path" as a log may show it.
std::string RequestLogTarget(std::string_view method, std::string_view path);

// One request: method, path, status and how long the answer took. The path
// never includes the query string (it carries signatures and secrets); bytes
// that could forge a line of their own are escaped.
std::string RequestLogLine(std::string_view method, std::string_view path, int status,
                           std::chrono::microseconds duration);

}  // namespace pellumo::server
