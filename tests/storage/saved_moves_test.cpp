// SPDX-License-Identifier: Apache-2.0
#include "storage/saved_moves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "record_fixtures.h"
#include "storage/checked_file.h"

namespace pellumo {
namespace {

using testing::TempFolder;

// Checks that the moves of a game survive being encoded and stored in a file, and that bytes which
// are no such save are refused with a reason. SomeMoves builds equal moves on each call, so it is
// both input and expected result. A missing file also yields no moves but leaves the reason empty,
// which lets a caller tell it from a damaged one.
SavedMoves SomeMoves() {
    SavedMoves m;
    std::iota(m.record.deal.begin(), m.record.deal.end(), 0);
    m.record.steps = {{rules::StepKind::Draw, 9, 0},
                      {rules::StepKind::Remove, 9, 812},
                      {rules::StepKind::Hint, 0, 3000}};
    m.puzzleStart = "1799000000.25";
    return m;
}

TEST(SavedMoves, TheMovesGoOutAndComeBackThroughTheFile) {
    TempFolder folder;
    SavedMovesFile file(folder.path());
    // Filled beforehand to show that Read clears an old reason when there is no file.
    std::string why = "left over";
    EXPECT_FALSE(file.Read(&why)) << "no file yet";
    EXPECT_TRUE(why.empty()) << "a missing file is nothing to tell: " << why;
    std::string error;
    ASSERT_TRUE(file.Save(SomeMoves(), &error)) << error;
    const auto back = file.Read(&why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, SomeMoves());
    EXPECT_TRUE(file.Remove(&error)) << error;
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST(SavedMoves, BytesThatAreNoSavedMovesAreRefusedWithAReason) {
    const std::string good = EncodeSavedMoves(SomeMoves());
    std::string flipped = good;
    // Flips a single bit and keeps the length, so the size alone cannot give the damage away.
    flipped[20] ^= 0x10;
    // The bare record, wrapped again below, so that those cases have an intact wrapper and the
    // fault lies in the tag or in the payload: a start time line followed by the record.
    const std::string record = rules::EncodeMoveRecord(SomeMoves().record);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"a bit flipped", flipped},
        {"empty", ""},
        {"another file's", WrapPayload({'P', 'S', 'G', '1'}, 1, "1.5\n" + record)},
        {"no start time", WrapPayload({'P', 'S', 'M', '1'}, 1, record)},
        {"a start that is no time", WrapPayload({'P', 'S', 'M', '1'}, 1, "soon\n" + record)},
        {"no record after it", WrapPayload({'P', 'S', 'M', '1'}, 1, "1.5\n")},
        {"a record cut short",
         WrapPayload({'P', 'S', 'M', '1'}, 1, "1.5\n" + record.substr(0, 40))},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(DecodeSavedMoves(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Written into the data folder, such a file reads as nothing, and with a reason.
    TempFolder folder;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before Read opens it.
    std::ofstream(folder.path() / kSavedMovesFileName, std::ios::binary) << flipped;
    std::string why;
    EXPECT_FALSE(SavedMovesFile(folder.path()).Read(&why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace pellumo
