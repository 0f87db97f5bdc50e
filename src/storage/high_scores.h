// SPDX-License-Identifier: Apache-2.0
#pragma once

// The local high-score list "savedGames.gd1": at most 100 time scores, fastest
// first. One list per game: the game's controller owns it, made on its data
// folder and its clock, so tests run on a fresh folder at a chosen time and two
// games in one process keep a list each.
//
// File: the checked envelope of checked_file.h, magic "PHS1", version 1; payload
// (all integers little-endian):
//   u32 count
//   count times: u32 name length, name bytes, i32 totalScore,
//                u32 date length, date bytes
// Names and dates are stored as given, any bytes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace pellumo {

inline constexpr char kHighScoreFileName[] = "savedGames.gd1";

// Local time as "yyyy/MM/dd HH:mm:ss" for a moment given as seconds since
// 1970-01-01 00:00 UTC.
std::string FormatRecordDate(double secondsSince1970);

struct HighScoreRecord {
    std::string name;
    std::int32_t totalScore = 0;  // milliseconds; lower is better
    std::string dateRecorded;     // "yyyy/MM/dd HH:mm:ss", local time

    HighScoreRecord() = default;
    HighScoreRecord(std::string name, std::int32_t score, std::string date);

    bool operator==(const HighScoreRecord&) const = default;
};

// The file's bytes for a list, and back. Pure, for tests and the fuzzer.
std::string EncodeHighScoreFile(const std::vector<HighScoreRecord>& records);
std::optional<std::vector<HighScoreRecord>> DecodeHighScoreFile(std::string_view bytes,
                                                                std::string* why);

class HighScores {
  public:
    static constexpr std::int32_t iTotalCount = 100;

    // The list kept in `folder` (none: nothing is read or written), its records
    // dated by `clock` (seconds since 1970; the system clock when empty). The
    // game passes its own clock (`App::GetAbsoluteTimeInterval1970`).
    // What goes wrong with the file is told to `log` (the game's).
    explicit HighScores(std::filesystem::path folder = {}, std::function<double()> clock = {},
                        const engine::Logger& log = engine::ProcessLog());

    std::vector<HighScoreRecord> savedGames;
    // The record the next `Save()` adds (`HighScoreRecord.current`).
    HighScoreRecord current;
    // Name "User name", dated now by the list's clock.
    HighScoreRecord RecordOf(std::int32_t score) const;

    void SetDataFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    std::filesystem::path FileName() const;

    // No file: the list in memory stays. A good file replaces it and logs
    // "count scores = N". A damaged file (or anything but a regular file, or one
    // over the size limit) is moved aside as "savedGames.gd1.damaged" and the list
    // starts empty; TakeKeptAside() tells where it went. A file the system will
    // not let us read is left alone (Save() never overwrites it) and the list
    // holds only what this run could not write. Whatever the file, the records
    // this run could not write are in the list too.
    void Load();

    // Adds `current` (Load() first; when 100 are kept the slowest
    // goes, so the new one always enters) and rewrites the file atomically.
    // False, with one log line, when the file could not be written or could not
    // be read and so is kept as it is: the record then stays in the list in
    // memory for the rest of the run, and goes into the file with the next
    // Save() that can write it.
    bool Save();

    // The last Load() found a file it may neither read nor replace.
    bool Unreadable() const { return untouchable_; }
    // The errno of the last write that failed (ENOSPC, EROFS, ...); 0 when
    // the last Save() wrote, or failed for another reason than the system's.
    int LastWriteError() const { return lastWriteError_; }

    // Where the last damaged file was moved, once: the caller tells the player.
    std::optional<std::filesystem::path> TakeKeptAside();

    // The comparer `sort`: ascending by totalScore; equal scores keep their order.
    static void Sort(std::vector<HighScoreRecord>& records);

  private:
    std::filesystem::path folder_;
    std::function<double()> clock_;
    const engine::Logger* log_;
    std::optional<std::filesystem::path> keptAside_;
    // Set by Load() when a file is there that we may neither read nor replace.
    bool untouchable_ = false;
    int lastWriteError_ = 0;
    // Records added this run that the file does not hold yet.
    std::vector<HighScoreRecord> unwritten_;
    // The list with the unwritten records in it, sorted, at most 100 long.
    void AddUnwritten();
};

}  // namespace pellumo
