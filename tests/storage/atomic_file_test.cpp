// SPDX-License-Identifier: Apache-2.0
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "record_fixtures.h"
#include "storage/game_record.h"
#include "storage/saved_game_file.h"
#include "support/finishes_within.h"
#include "support/test_seed.h"

namespace pellumo::common {
namespace {

namespace fs = std::filesystem;
using pellumo::testing::TempFolder;

// Looks at the folder itself, not below it, and skips directories and other special entries. The
// tests use it to notice a temporary left beside the target.
int CountFiles(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

std::string ReadOrEmpty(const fs::path& path) {
    std::optional<std::string> content = ReadWholeFile(path, nullptr);
    return content ? *content : std::string("<none>");
}

// The explicit length of 7 keeps the NUL inside the content, which a plain C string would cut at
// "one". Going from 7 bytes to none and then to 3 MiB shows that each write replaces the whole
// file, with nothing left of the one before.
TEST(AtomicFile, WritesReplacesAndReadsBack) {
    TempFolder folder;
    fs::path file = folder.path() / "a.bin";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, std::string("one\0two", 7), &error)) << error;
    EXPECT_EQ(ReadOrEmpty(file), std::string("one\0two", 7));
    ASSERT_TRUE(WriteFileAtomic(file, "", &error)) << error;
    EXPECT_EQ(ReadOrEmpty(file), "");
    std::string big(3u << 20, 'x');
    ASSERT_TRUE(WriteFileAtomic(file, big, &error)) << error;
    EXPECT_EQ(ReadOrEmpty(file), big);
    EXPECT_EQ(CountFiles(folder.path()), 1);  // no temporary stays behind
}

// A caller can treat Missing as having no file yet, while Unusable means something is there that
// can't be read as a file.
TEST(AtomicFile, TellsMissingFromUnreadable) {
    TempFolder folder;
    std::string error;
    ReadFailure failure = ReadFailure::None;
    EXPECT_FALSE(ReadWholeFile(folder.path() / "none", &error, &failure));
    EXPECT_EQ(failure, ReadFailure::Missing);
    EXPECT_NE(error.find("none"), std::string::npos);

    fs::create_directory(folder.path() / "dir");
    EXPECT_FALSE(ReadWholeFile(folder.path() / "dir", &error, &failure));
    EXPECT_EQ(failure, ReadFailure::Unusable);

    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits until a writer comes, and none does here. The time
    // limit turns such a hang into a failed test, and the checks on the result come only after it.
    ASSERT_TRUE(pellumo::testing::FinishesWithin(5, [&] {
        ReadWholeFile(folder.path() / "fifo", nullptr);
    })) << "reading a FIFO blocked";
    EXPECT_FALSE(ReadWholeFile(folder.path() / "fifo", &error, &failure));
    EXPECT_EQ(failure, ReadFailure::Unusable);

    ASSERT_TRUE(WriteFileAtomic(folder.path() / "big", std::string(100, 'b'), &error));
    // The last argument is the largest size accepted, and it is inclusive: 100 bytes are refused
    // at 99 and read at 100. The successful read also resets the failure left by the one before.
    EXPECT_FALSE(ReadWholeFile(folder.path() / "big", &error, &failure, 99));
    EXPECT_EQ(failure, ReadFailure::Unusable);
    EXPECT_TRUE(ReadWholeFile(folder.path() / "big", &error, &failure, 100));
    EXPECT_EQ(failure, ReadFailure::None);
}

TEST(AtomicFile, FailsCleanlyWhereNothingCanBeWritten) {
    TempFolder folder;
    std::string error;
    // Missing parent folders are not created, so the write already fails at its temporary.
    EXPECT_FALSE(WriteFileAtomic(folder.path() / "no" / "such" / "file", "x", &error));
    EXPECT_NE(error.find("cannot create temporary"), std::string::npos) << error;
    // The target is a folder: the rename fails, and the temporary must go.
    fs::create_directory(folder.path() / "taken");
    fs::create_directory(folder.path() / "taken" / "child");
    EXPECT_FALSE(WriteFileAtomic(folder.path() / "taken", "x", &error));
    EXPECT_NE(error.find("rename"), std::string::npos) << error;
    EXPECT_EQ(CountFiles(folder.path()), 0);
}

TEST(AtomicFile, ReportsTheSystemsReasonForAFailure) {
    TempFolder folder;
    const fs::path file = folder.path() / "a.bin";
    struct Case {
        FileCall call;
        int code;
    };
    for (const Case c : {Case{FileCall::Write, ENOSPC}, Case{FileCall::Write, EROFS},
                         Case{FileCall::Remove, EACCES}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(WriteFileAtomic(file, "old", nullptr));
        // The hook answers with an errno value to make a matching call fail, or 0 to let it
        // through. Only the call under test is hit, so the read that checks the content still
        // works.
        SetFileFault([c](FileCall call, const fs::path&) { return call == c.call ? c.code : 0; });
        std::string error;
        int code = 0;
        const bool done = c.call == FileCall::Write
                              ? WriteFileAtomic(file, "new", &error, FileAccess::Shared, &code)
                              : RemoveFile(file, &error, &code);
        // The fault has to be lifted before the next round, whose first write of "old" would
        // otherwise fail too.
        SetFileFault(nullptr);
        EXPECT_FALSE(done);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(error.find(std::strerror(c.code)), std::string::npos) << error;
        EXPECT_EQ(ReadOrEmpty(file), "old");
        EXPECT_EQ(CountFiles(folder.path()), 1);
    }
}

// The second removal finds nothing and still succeeds, so a caller may repeat a removal without
// checking first.
TEST(AtomicFile, RemovesFilesAndCountsAMissingOneAsRemoved) {
    TempFolder folder;
    fs::path file = folder.path() / "gone";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, "x", &error));
    EXPECT_TRUE(RemoveFile(file, &error)) << error;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(RemoveFile(file, &error)) << error;
}

// Old content, new content, and a chunk size that makes many write steps.
struct Interrupted {
    // Counted in the one uninterrupted write; it sets how many interruptions follow.
    int steps = 0;
    int tried = 0;
};

// Writes once undisturbed to count the steps, then once for each step, stopping just before it.
// Every round starts from the old content and must end with exactly the old or the fresh one,
// never a mixture.
Interrupted InterruptEveryStep(HookAction action, const fs::path& file, const std::string& old,
                               const std::string& fresh) {
    Interrupted result;
    WriteHooks counting;
    // Both passes need the same chunk size, or the step numbers counted here would not match those
    // in the loop below.
    counting.chunkSize = 97;
    counting.beforeStep = [&](WriteStep, int) {
        ++result.steps;
        return HookAction::Continue;
    };
    std::string error;
    EXPECT_TRUE(WriteFileAtomic(file, fresh, &error, counting)) << error;

    for (int stop = 0; stop < result.steps; ++stop) {
        SCOPED_TRACE(stop);
        EXPECT_TRUE(WriteFileAtomic(file, old, &error));
        WriteStep stoppedAt = WriteStep::CreateTemporary;
        WriteHooks hooks;
        hooks.chunkSize = 97;
        hooks.beforeStep = [&](WriteStep step, int index) {
            if (index != stop) return HookAction::Continue;
            stoppedAt = step;
            return action;
        };
        error.clear();
        EXPECT_FALSE(WriteFileAtomic(file, fresh, &error, hooks));
        ++result.tried;
        // The folder is synced after the rename, so a stop at that step reports failure although
        // the fresh content is already in place. At any earlier step the target must still hold
        // the old content.
        bool renamed = stoppedAt == WriteStep::SyncFolder;
        EXPECT_EQ(ReadOrEmpty(file), renamed ? fresh : old);
        // A failure cleans up after itself. An abandoned write stands for a crash and may leave
        // its temporary, so the count is checked for it only after RemoveStaleTemporaries.
        if (action == HookAction::Fail) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(CountFiles(file.parent_path()), 1) << "temporary left after a failure";
        }
        RemoveStaleTemporaries(file);
        EXPECT_EQ(CountFiles(file.parent_path()), 1);
    }
    return result;
}

TEST(AtomicFile, SurvivesAFailureOrACrashBeforeEveryStep) {
    TempFolder folder;
    fs::path file = folder.path() / pellumo::kSavedGameFileName;
    std::string old =
        pellumo::EncodeSavedGameFile(pellumo::FormatGameRecord(pellumo::testing::MakeRecord(0, 1)));
    std::string fresh =
        pellumo::EncodeSavedGameFile(pellumo::FormatGameRecord(pellumo::testing::MakeRecord(2, 2)));
    Interrupted failed = InterruptEveryStep(HookAction::Fail, file, old, fresh);
    Interrupted crashed = InterruptEveryStep(HookAction::Abandon, file, old, fresh);
    // Guards the test itself: with only a few steps, hardly any point inside the write would be
    // tried.
    EXPECT_GT(failed.steps, 10);
    std::printf("[ crash-safety ] hooked interruptions: %d failures + %d crashes over %d steps\n",
                failed.tried, crashed.tried, failed.steps);
}

// The real thing: a writer process killed at random moments, with no chance to clean up.
TEST(AtomicFile, KilledWriterLeavesTheOldOrTheNewGame) {
    TempFolder folder;
    pellumo::SavedGameFile saved(folder.path());
    std::vector<std::string> records;
    for (int i = 0; i < 8; ++i)
        records.push_back(pellumo::FormatGameRecord(pellumo::testing::MakeRecord(i * 15, 50 + i)));
    std::string error;
    ASSERT_TRUE(saved.Save(records[0], &error)) << error;

    const unsigned seed = pellumo::testing::TestSeed("KilledWriterLeavesTheOldOrTheNewGame");
    std::mt19937 random(seed);
    // Mostly short waits, to land inside a write; some long ones, so writes also finish.
    std::uniform_int_distribution<int> shortWait(0, 4000);
    std::uniform_int_distribution<int> longWait(0, 30000);
    // A fixed number of rounds rather than a time budget: a loaded machine
    // makes the test slower, never weaker.
    constexpr int kRounds = 120;
    std::string current = records[0];
    int kills = 0, sawOld = 0, sawNew = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Round 0 writes records[1], and round 7 comes back to records[0]. The content on disk may
        // lag behind by several records when writes were cut short, so it is compared with what
        // the last round read.
        const std::string& next = records[static_cast<std::size_t>(round + 1) % records.size()];
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it can't run on into the rest of the test; only
            // the kill ends it.
            for (;;) saved.Save(next, nullptr);
        }
        // Waits are in microseconds: three rounds in four last up to 4 ms, the fourth up to 30 ms.
        std::this_thread::sleep_for(
            std::chrono::microseconds(round % 4 ? shortWait(random) : longWait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting here makes sure the writer is gone before the file is read, and that the signal
        // ended it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        std::string read;
        std::string why;
        ASSERT_EQ(saved.Read(&read, &why), pellumo::SavedGameStatus::Ok)
            << "round " << round << " seed " << seed << ": " << why;
        if (read == current) {
            ++sawOld;
        } else {
            ASSERT_EQ(read, next) << "round " << round << " seed " << seed;
            ++sawNew;
        }
        // Whatever was found is the old game of the next round, whether or not this round's write
        // got through.
        current = read;
    }
    std::printf("[ crash-safety ] killed writers: %d (old game found %d times, new %d), seed %u\n",
                kills, sawOld, sawNew, seed);
    // Without this, a run in which no write ever finished would pass, having shown only that the
    // first record stays.
    EXPECT_GT(sawNew, 0) << "seed " << seed;
}

}  // namespace
}  // namespace pellumo::common
