// SPDX-License-Identifier: Apache-2.0
#pragma once

// The moves of the game in play so far, "savedMoves.gd1", beside the saved
// game and written with it after every step: a game resumed after the
// program was closed or killed still has its whole move record, so a daily
// run resumed that way can still be sent with it. The saved game itself is
// left as it was; a saved game without this file (an older one) resumes
// without a record, as before.
//
// File: the checked envelope of checked_file.h, magic "PSM1", version 1; the
// payload is the saved game's start time as the saved game writes it, a
// newline, then the move record's bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rules/move_record.h"

namespace pellumo {

inline constexpr char kSavedMovesFileName[] = "savedMoves.gd1";

struct SavedMoves {
    std::string puzzleStart;  // the saved game's start time, as its record writes it
    rules::MoveRecord record;

    bool operator==(const SavedMoves&) const = default;
};

// The file's bytes, and back. Pure, for tests and the fuzzer.
std::string EncodeSavedMoves(const SavedMoves& moves);
std::optional<SavedMoves> DecodeSavedMoves(std::string_view bytes, std::string* why);

class SavedMovesFile {
  public:
    explicit SavedMovesFile(const std::filesystem::path& dataFolder)
        : path_(dataFolder / kSavedMovesFileName) {}
    const std::filesystem::path& path() const { return path_; }

    // Atomic, as the saved game's write.
    bool Save(const SavedMoves& moves, std::string* error);
    // Nothing for a missing file; nothing with `why` for one that does not read.
    std::optional<SavedMoves> Read(std::string* why) const;
    bool Remove(std::string* error = nullptr) const;

  private:
    std::filesystem::path path_;
};

}  // namespace pellumo
