// SPDX-License-Identifier: Apache-2.0
#pragma once

// The saved-game file "savedGames.game": one game record, inside the checked
// envelope of checked_file.h (magic "PSG1", version 1, payload = the record's
// bytes as they are). A file that is cut short, damaged, of another kind or not a
// regular file at all reads as Damaged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellumo {

inline constexpr char kSavedGameFileName[] = "savedGames.game";

enum class SavedGameStatus {
    Ok,
    Missing,     // no file: no saved game, nothing to say
    Damaged,     // there is a file, but it is not a whole saved game of ours
    Unreadable,  // there is a file, but the system would not let us read it
};

// The file's bytes for a record, and back. Pure, for tests and the fuzzer.
std::string EncodeSavedGameFile(std::string_view record);
SavedGameStatus DecodeSavedGameFile(std::string_view bytes, std::string* record, std::string* why);

class SavedGameFile {
  public:
    explicit SavedGameFile(std::filesystem::path dataFolder);

    // `GetSavedFileName()`
    const std::filesystem::path& path() const { return path_; }

    // Atomic: after a crash at any moment the file holds the old record or this one.
    // *errorCode (if given) is the errno of the failure, 0 when not the system's.
    bool Save(std::string_view record, std::string* error, int* errorCode = nullptr);

    // *record is filled only with Ok; *why tells what went wrong otherwise.
    SavedGameStatus Read(std::string* record, std::string* why = nullptr) const;

    // True when there is no file afterwards.
    bool Remove(std::string* error = nullptr) const;

    // A file that cannot be resumed is kept for the player under another name
    // ("savedGames.game.damaged"), so it neither fails again at every start nor is
    // lost. The new path, or nullopt with *error.
    std::optional<std::filesystem::path> KeepAside(std::string* error = nullptr) const;

  private:
    std::filesystem::path path_;
};

}  // namespace pellumo
