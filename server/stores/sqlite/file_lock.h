// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pellumo::server {

// An exclusive lock on a database file for as long as the object lives. The
// server keeps copies of its rows in memory (ranks, pages, names), so two
// processes writing one file would each serve their own diverging table: the
// second one is refused instead, before it listens.
//
// flock() locks do not touch the POSIX locks SQLite takes on the same file;
// the descriptor is only closed after every connection to the file is, since
// closing it drops this process's POSIX locks on the file.
class FileLock {
  public:
    // A missing file is created empty with `mode` (an empty file is an empty
    // database to SQLite). Null with `error` set when another process holds
    // the lock or the file cannot be opened.
    static std::unique_ptr<FileLock> Acquire(const std::filesystem::path& path, mode_t mode,
                                             std::string* error);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Deletes the file if Acquire made it (and it is still empty).
    void RemoveIfCreated();
    FileLock& operator=(const FileLock&) = delete;

  private:
    FileLock(int fd, std::filesystem::path path, bool created)
        : fd_(fd), path_(std::move(path)), created_(created) {}
    int fd_;
    std::filesystem::path path_;
    bool created_;
};

}  // namespace pellumo::server
