// SPDX-License-Identifier: Apache-2.0
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace pellumo::common {
namespace {

namespace fs = std::filesystem;

// Replaces, reads, removes and sets aside whole files so that an interruption does not leave a
// half-written target. A write goes to a temporary in the target's folder, is flushed and closed,
// then renamed over the target, and the folder is flushed last; that order is what makes it
// crash-safe. Both public write functions run the same routine, which asks a step gate before
// every stage so tests can fail or abandon it there. A process-wide fault function can also make
// calls report a chosen errno. Failures come back as return values with optional error text.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

FileFault& Fault() {
    static FileFault fault;
    return fault;
}

// The errno a test wants this call to fail with, or 0.
int InjectedErrno(FileCall call, const fs::path& path) {
    return Fault() ? Fault()(call, path) : 0;
}

// Takes the errno as an argument because callers save it before cleanup calls can overwrite it.
std::string Describe(const char* what, const fs::path& path, int err) {
    std::string text = what;
    text += " ";
    text += path.string();
    text += ": ";
    text += std::strerror(err);
    return text;
}

// Hidden, and starting with the target's own name so stale ones can be found again.
std::string TemporaryPrefix(const fs::path& path) {
    // For "save.dat" the prefix is ".save.dat.tmp-"; the writer appends its process id and a
    // counter.
    std::string prefix(".");  // built in steps: GCC 12 misreads "." + string as an overlap
    prefix += path.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// A bare file name has an empty parent, which cannot be opened as a folder, so it becomes ".".
fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

int RetryClose(int fd) {
    // Linux releases the descriptor even when close reports EINTR; never retry it.
    return ::close(fd);
}

// A rename or removal changes the folder's entries, not the file's data, so the folder needs its
// own fsync for the change to survive a power loss.
bool SyncFolder(const fs::path& folder, std::string* error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, Describe("cannot open folder", folder, errno));
        return false;
    }
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Saved before the close, which may change errno.
    int err = errno;
    RetryClose(fd);
    // Some file systems refuse fsync on folders; the rename itself is still atomic there.
    if (rc != 0 && err != EINVAL && err != ENOTSUP) {
        SetError(error, Describe("cannot flush folder", folder, err));
        return false;
    }
    return true;
}

// Numbers the steps of one write and asks the hook about each. Ten bytes in chunks of 4, written
// without interruption, give create 0, writes 1 to 3, flush 4, close 5, rename 6 and folder flush
// 7. A write retried after EINTR passes the gate again and takes another index.
class StepGate {
  public:
    explicit StepGate(const WriteHooks* hooks) : hooks_(hooks) {}
    HookAction Before(WriteStep step) {
        int index = next_++;
        if (!hooks_ || !hooks_->beforeStep) return HookAction::Continue;
        return hooks_->beforeStep(step, index);
    }

  private:
    const WriteHooks* hooks_;
    int next_ = 0;
};

const char* StepName(WriteStep step) {
    switch (step) {
        case WriteStep::CreateTemporary:
            return "create temporary";
        case WriteStep::WriteChunk:
            return "write";
        case WriteStep::SyncFile:
            return "flush";
        case WriteStep::CloseFile:
            return "close";
        case WriteStep::Rename:
            return "rename";
        case WriteStep::SyncFolder:
            return "flush folder";
    }
    return "step";
}

std::string InjectedFailure(WriteStep step, const fs::path& path) {
    return std::string("injected failure at ") + StepName(step) + " for " + path.string();
}

bool WriteImpl(const fs::path& path, std::string_view bytes, std::string* error,
               const WriteHooks* hooks, FileAccess access, int* errorCode) {
    // Shared by all writes in the process, so concurrent writers of one path get different
    // temporary names; the process id separates other processes.
    static std::atomic<unsigned> counter{0};
    StepGate gate(hooks);
    int ignoredCode = 0;
    // Bound to a local when the caller passes no errorCode, so later code can assign it without a
    // null check.
    int& code = errorCode ? *errorCode : ignoredCode;
    code = 0;
    auto systemError = [&](const char* what, const fs::path& where, int err) {
        code = err;
        SetError(error, Describe(what, where, err));
        return false;
    };

    // A path ending in a slash has no file name, so there is nothing to rename onto.
    if (path.filename().empty()) {
        SetError(error, "cannot write " + path.string() + ": no file name");
        return false;
    }
    const fs::path folder = FolderOf(path);

    HookAction action = gate.Before(WriteStep::CreateTemporary);
    if (action == HookAction::Abandon) return false;
    if (action == HookAction::Fail) {
        SetError(error, InjectedFailure(WriteStep::CreateTemporary, path));
        return false;
    }

    if (int err = InjectedErrno(FileCall::Write, path))
        return systemError("cannot create temporary file for", path, err);
    fs::path temporary;
    int fd = -1;
    int openErr = 0;
    // O_EXCL refuses a name that already exists, such as a leftover from an earlier process with
    // the same id. Only that case is worth another try with the next counter value; other errors
    // end the loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / (TemporaryPrefix(path) + std::to_string(::getpid()) + "-" +
                              std::to_string(counter.fetch_add(1)));
        // The mode is set at creation, so an owner-only file is not readable by others even while
        // it is being written. The rename carries this mode to the target in place of the old
        // file's.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    access == FileAccess::OwnerOnly ? 0600 : 0644);
        openErr = errno;
        if (fd < 0 && openErr != EEXIST) break;
    }
    if (fd < 0) return systemError("cannot create temporary file", temporary, openErr);

    // From here on every failure removes the temporary; the target is not touched.
    auto failAfterOpen = [&](std::string text, bool open, int err = 0) {
        // `open` is false once close has been attempted: a second close could hit a descriptor
        // number that another thread has since been given.
        if (open) RetryClose(fd);
        std::error_code ignored;
        // The error_code form keeps a failed cleanup from throwing or replacing the error that
        // matters.
        fs::remove(temporary, ignored);
        SetError(error, std::move(text));
        code = err;
        return false;
    };

    std::size_t done = 0;
    const std::size_t chunk =
        (hooks && hooks->chunkSize > 0) ? hooks->chunkSize : static_cast<std::size_t>(1) << 30;
    // The second condition lets an empty file through once, so its write step still reaches the
    // hook before the loop breaks.
    while (done < bytes.size() || (bytes.empty() && done == 0)) {
        action = gate.Before(WriteStep::WriteChunk);
        if (action == HookAction::Abandon) {
            // Only the descriptor is released, as the kernel would do for a dead process; the
            // temporary stays for RemoveStaleTemporaries.
            RetryClose(fd);
            return false;
        }
        if (action == HookAction::Fail)
            return failAfterOpen(InjectedFailure(WriteStep::WriteChunk, path), true);
        if (bytes.empty()) break;
        std::size_t want = std::min(chunk, bytes.size() - done);
        ssize_t wrote = ::write(fd, bytes.data() + done, want);
        if (wrote < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            return failAfterOpen(Describe("cannot write", temporary, err), true, err);
        }
        // Without this a write that keeps returning 0 would loop forever.
        if (wrote == 0)
            return failAfterOpen("cannot write " + temporary.string() + ": no progress", true);
        // The kernel may take fewer bytes than asked; the next pass continues from here.
        done += static_cast<std::size_t>(wrote);
    }

    action = gate.Before(WriteStep::SyncFile);
    if (action == HookAction::Abandon) {
        RetryClose(fd);
        return false;
    }
    if (action == HookAction::Fail)
        return failAfterOpen(InjectedFailure(WriteStep::SyncFile, path), true);
    // The data must reach the disk before the rename, or a power loss could leave the target's
    // name on an empty or partial file.
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        return failAfterOpen(Describe("cannot flush", temporary, err), true, err);
    }

    action = gate.Before(WriteStep::CloseFile);
    if (action == HookAction::Abandon) {
        RetryClose(fd);
        return false;
    }
    if (action == HookAction::Fail)
        return failAfterOpen(InjectedFailure(WriteStep::CloseFile, path), true);
    // EINTR counts as closed here, as the descriptor is already released and the data was flushed
    // above.
    if (RetryClose(fd) != 0 && errno != EINTR) {
        const int err = errno;
        return failAfterOpen(Describe("cannot close", temporary, err), false, err);
    }

    action = gate.Before(WriteStep::Rename);
    if (action == HookAction::Abandon) return false;
    if (action == HookAction::Fail)
        return failAfterOpen(InjectedFailure(WriteStep::Rename, path), false);
    // The temporary is in the target's own folder, so this is normally a rename within one file
    // system, which replaces the old file in a single step.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        return failAfterOpen(Describe("cannot rename over", path, err), false, err);
    }

    action = gate.Before(WriteStep::SyncFolder);
    if (action == HookAction::Abandon) return false;
    // Past the rename there is no temporary left to remove, so this skips failAfterOpen; the
    // target already has the new bytes.
    if (action == HookAction::Fail) {
        SetError(error, InjectedFailure(WriteStep::SyncFolder, path));
        return false;
    }
    return SyncFolder(folder, error);
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error,
                     FileAccess access, int* errorCode) {
    return WriteImpl(path, bytes, error, nullptr, access, errorCode);
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error,
                     const WriteHooks& hooks, FileAccess access) {
    return WriteImpl(path, bytes, error, &hooks, access, nullptr);
}

void SetFileFault(FileFault fault) {
    Fault() = std::move(fault);
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string* error,
                                         ReadFailure* failure, std::size_t maxBytes) {
    auto fail = [&](ReadFailure why, std::string text) -> std::optional<std::string> {
        if (failure) *failure = why;
        SetError(error, std::move(text));
        return std::nullopt;
    };
    if (failure) *failure = ReadFailure::None;

    // Non-blocking, or a FIFO put in our place would hold the open until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (int err = InjectedErrno(FileCall::Read, path); err != 0 && fd >= 0) {
        // Closing comes first and errno is set last, so the injected value is what the branch
        // below reads.
        RetryClose(fd);
        fd = -1;
        errno = err;
    }
    if (fd < 0) {
        int err = errno;
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either and
        // counts as missing.
        return fail(
            err == ENOENT || err == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable,
            Describe("cannot open", path, err));
    }
    struct stat info {};
    // Inspects the open descriptor rather than the path, so the checks and the reads concern the
    // same file even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        int err = errno;
        RetryClose(fd);
        return fail(ReadFailure::Unreadable, Describe("cannot inspect", path, err));
    }
    if (!S_ISREG(info.st_mode)) {
        RetryClose(fd);
        return fail(ReadFailure::Unusable, "cannot read " + path.string() + ": not a regular file");
    }
    const std::string tooLarge =
        "cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        RetryClose(fd);
        return fail(ReadFailure::Unusable, tooLarge);
    }

    std::string content;
    // The size is only a hint for the allocation; reading goes on until end of file.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            RetryClose(fd);
            return fail(ReadFailure::Unreadable, Describe("cannot read", path, err));
        }
        if (got == 0) break;
        // Checked again because the file may have grown since fstat. Exactly maxBytes is still
        // accepted.
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            RetryClose(fd);
            return fail(ReadFailure::Unusable, tooLarge);
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    RetryClose(fd);
    return content;
}

bool RemoveFile(const fs::path& path, std::string* error, int* errorCode) {
    if (errorCode) *errorCode = 0;
    int err = InjectedErrno(FileCall::Remove, path);
    if (err == 0 && ::unlink(path.c_str()) != 0) err = errno;
    // An already absent file is a success and skips the folder flush, as nothing was changed.
    if (err == ENOENT) return true;
    if (err != 0) {
        if (errorCode) *errorCode = err;
        SetError(error, Describe("cannot remove", path, err));
        return false;
    }
    // A false result from here means the file is gone but the folder flush failed.
    return SyncFolder(FolderOf(path), error);
}

std::optional<fs::path> MoveAside(const fs::path& path, std::string* error) {
    fs::path aside = path;
    aside += ".damaged";
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        // For "save.dat" the order is "save.dat.damaged", then "save.dat.damaged-1", "-2" and so
        // on.
        const fs::file_status taken = fs::symlink_status(aside, ec);
        if (ec || taken.type() == fs::file_type::not_found) break;
        aside = path;
        aside += ".damaged-" + std::to_string(n);
    }
    int err = InjectedErrno(FileCall::Rename, path);
    if (err == 0 && ::rename(path.c_str(), aside.c_str()) != 0) err = errno;
    if (err != 0) {
        SetError(error, Describe("cannot move aside", path, err));
        return std::nullopt;
    }
    // The move has already happened, so a failed flush is dropped and the caller still gets the
    // new path.
    std::string ignored;
    SyncFolder(FolderOf(path), &ignored);
    return aside;
}

// Matches by prefix alone, whatever the process id, so it would also delete the temporary of a
// writer still at work.
int RemoveStaleTemporaries(const fs::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    std::error_code ec;
    fs::directory_iterator it(FolderOf(path), ec);
    int removed = 0;
    // increment(ec) reports errors where ++ would throw; an unreadable folder ends the loop with
    // the count so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code ignored;
        if (fs::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

}  // namespace pellumo::common
