// SPDX-License-Identifier: Apache-2.0
#include "server/stores/sqlite/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellumo::server {

// Guards a database file with a non-blocking exclusive flock() that lasts as long as the
// descriptor stays open. Acquire opens or creates the file, locks it, and passes the descriptor,
// the path and whether it made the file to the new object. RemoveIfCreated uses that flag to undo
// the creation, and the destructor closes the descriptor.
std::unique_ptr<FileLock> FileLock::Acquire(const std::filesystem::path& path, mode_t mode,
                                            std::string* error) {
    bool created = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes `created` true only if this call made the file; losing the race to another
        // process gives EEXIST and a plain open.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        if (error)
            *error = "cannot open the database " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() and unlink() may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (created) ::unlink(path.c_str());
        if (error) {
            *error = why == EWOULDBLOCK
                         ? "the database " + path.string() +
                               " is in use by another pellumo-server process; stop that one, or "
                               "give this one a database of its own"
                         : "cannot lock the database " + path.string() + ": " + std::strerror(why);
        }
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd, path, created));
}

void FileLock::RemoveIfCreated() {
    struct stat st {};
    if (created_ && ::fstat(fd_, &st) == 0 && st.st_size == 0) ::unlink(path_.c_str());
    created_ = false;
}

FileLock::~FileLock() {
    ::close(fd_);  // releases the lock
}

}  // namespace pellumo::server
