// SPDX-License-Identifier: Apache-2.0
#pragma once

// Every file the game and the server keep goes through here, so that a crash, a
// kill from the system or a full disk at any moment leaves either the old file or
// the new one, never a mixture. POSIX only (Linux desktop and Android).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo::common {

// Who may read the file written: everyone (0644, less the umask), or only its
// owner (0600), for files that hold secrets.
enum class FileAccess { Shared, OwnerOnly };

// Writes `bytes` to a fresh temporary file next to `path`, flushes it to disk,
// renames it over `path` and flushes the folder. On failure before the rename the
// temporary is removed, `path` is untouched, *error (if given) says what failed
// and the result is false. A failure while flushing the folder after the rename
// also returns false: `path` then already holds the new bytes, but their
// durability was not confirmed. *errorCode (if given) is the errno of the failing
// call (ENOSPC, EACCES, EROFS, ...), 0 when it was not the system's.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                     FileAccess access = FileAccess::Shared, int* errorCode = nullptr);

// The steps of one atomic write, in order. `WriteChunk` repeats once per chunk.
enum class WriteStep { CreateTemporary, WriteChunk, SyncFile, CloseFile, Rename, SyncFolder };

// What the test hook asks the writer to do before a step.
enum class HookAction {
    Continue,  // carry on as usual
    Fail,      // behave as if this step failed: the normal error path runs
    Abandon,   // stop dead, as a crash would: nothing is cleaned up
};

// Lets the crash-safety tests stop a write before any of its steps.
struct WriteHooks {
    std::function<HookAction(WriteStep step, int index)> beforeStep;  // index counts all steps
    std::size_t chunkSize = 0;  // 0: one write call for everything (as far as the kernel allows)
};

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                     const WriteHooks& hooks, FileAccess access = FileAccess::Shared);

// Why a read gave nothing.
enum class ReadFailure {
    None,
    Missing,     // there is no such file: callers usually treat this quietly
    Unreadable,  // it exists but the system would not let us read it (permissions, I/O)
    Unusable,    // it exists but cannot be a file of ours: not a regular file, or too large
};

// The whole content of `path`, or nullopt with *error and *failure filled in.
// Never blocks on a FIFO or a device: only regular files are read. Files larger
// than `maxBytes` are refused rather than filling memory.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error,
                                         ReadFailure* failure = nullptr,
                                         std::size_t maxBytes = 16u << 20);

// Removes `path` and flushes its folder so the removal survives a power loss.
// True when the file is gone afterwards, including when it never existed.
bool RemoveFile(const std::filesystem::path& path, std::string* error, int* errorCode = nullptr);

// Renames a file that could not be used to "NAME.damaged" (or "NAME.damaged-N"
// when that is taken), so that it is kept for the player rather than overwritten.
// The new path, or nullopt with *error when it could not be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error);

// What a test makes the system answer: while set, every read, write and removal
// through this file asks it first, and a nonzero errno makes that call fail as the
// system would have failed it. An empty function removes it.
enum class FileCall { Read, Write, Remove, Rename };
using FileFault = std::function<int(FileCall call, const std::filesystem::path& path)>;
void SetFileFault(FileFault fault);

// Temporaries left behind by a writer that was killed mid-write; removes them.
// Returns how many were removed. Only call it while no other writer of `path` runs.
int RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace pellumo::common
