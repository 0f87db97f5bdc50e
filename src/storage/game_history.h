// SPDX-License-Identifier: Apache-2.0
#pragma once

// The history of finished games, "savedGames.history", beside the high scores
// and never touching them: one entry for every real game won or ended early,
// oldest first, at most kMaxEntries (the oldest go first).
//
// File: the checked envelope of checked_file.h, magic "PGH1", version 1; payload
// (all integers little-endian):
//   u32 count
//   count times: u8 id length (1..64), id bytes (printable ASCII),
//                u32 finishedAt low, u32 finishedAt high (seconds since 1970, signed),
//                u32 timeMs, u32 completion (hundredths of a percent, 0..10000),
//                u32 hints, u32 undos,
//                u8 flags (1 won, 2 uploaded), u8 kind, u8 verified

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/history_lines.h"
#include "engine/log.h"

namespace pellumo {

inline constexpr char kGameHistoryFileName[] = "savedGames.history";
// The preference that holds, from a game's entry until its saved game is
// gone, the game's start time and the id its entry took (TAB between): a run
// killed in that window resumes the game, and its end then takes the same id,
// which the history holds once.
inline constexpr char kGameBeingRecordedKey[] = "historyGameBeingRecorded";

enum class GameKind : std::uint8_t { Normal = 0, Challenge = 1, Daily = 2, Relaxed = 3 };
// Whether the server replayed and accepted the game; most games never learn it.
enum class Verified : std::uint8_t { Unknown = 0, Yes = 1, No = 2 };

struct GameHistoryEntry {
    std::string id;               // made on the device that played it; unique
    std::int64_t finishedAt = 0;  // seconds since 1970 UTC
    std::int32_t timeMs = 0;      // the time taken
    std::int32_t completion = 0;  // hundredths of a percent: 10000 is a cleared board
    bool won = false;             // false: ended early
    std::int32_t hints = 0;       // hints used
    std::int32_t undos = 0;       // undos used
    GameKind kind = GameKind::Normal;
    Verified verified = Verified::Unknown;
    bool uploaded = false;  // the history service has it

    bool operator==(const GameHistoryEntry&) const = default;
};

// An id is 1 to 64 printable ASCII characters without spaces, commas or quotes,
// so it can stand in a file, a CSV cell and a form field as it is.
bool IsValidGameId(std::string_view id);
// A fresh id from 128 random bits, as 32 hexadecimal digits.
std::string NewGameId();

// The same game as the history service carries it, and back (not uploaded).
common::HistoryLine ToHistoryLine(const GameHistoryEntry& entry);
GameHistoryEntry FromHistoryLine(const common::HistoryLine& line);

// What an entry may hold; *why says what is wrong.
bool IsValidHistoryEntry(const GameHistoryEntry& entry, std::string* why);

// The file's bytes for a history, and back. Pure, for tests and the fuzzer.
std::string EncodeGameHistoryFile(const std::vector<GameHistoryEntry>& entries);
std::optional<std::vector<GameHistoryEntry>> DecodeGameHistoryFile(std::string_view bytes,
                                                                   std::string* why);

class GameHistory {
  public:
    static constexpr std::size_t kMaxEntries = 10000;

    explicit GameHistory(std::filesystem::path folder = {},
                         const engine::Logger& log = engine::ProcessLog());

    // Oldest first.
    const std::vector<GameHistoryEntry>& entries() const { return entries_; }
    std::filesystem::path FileName() const;

    // As the high scores: no file keeps what is in memory; a good file replaces
    // it; a damaged, foreign or oversized file is moved aside
    // ("savedGames.history.damaged"), the history starts empty and
    // TakeKeptAside() tells where it went; an unreadable file is left alone
    // and never written over.
    void Load();

    // Adds one game (Load() first) and rewrites the file atomically. An entry
    // whose id is already there changes nothing. False, with one log line,
    // when it could not be written.
    bool Add(GameHistoryEntry entry);

    // Games from elsewhere (the server, another device): those whose id is new
    // join, in time order; those already here are marked uploaded. Returns how
    // many joined; nullopt when the file could not be written.
    std::optional<std::size_t> Merge(const std::vector<GameHistoryEntry>& incoming);

    // The games the history service does not have yet.
    std::vector<GameHistoryEntry> NotUploaded() const;
    // The service took these; false when the file could not be written.
    bool MarkUploaded(const std::vector<std::string>& ids);

    std::optional<std::filesystem::path> TakeKeptAside();

  private:
    bool Write();
    // Oldest first by finish time (stable), and only the newest kMaxEntries.
    void SortAndCap();

    std::filesystem::path folder_;
    const engine::Logger* log_;
    std::vector<GameHistoryEntry> entries_;
    std::optional<std::filesystem::path> keptAside_;
    bool untouchable_ = false;
};

}  // namespace pellumo
