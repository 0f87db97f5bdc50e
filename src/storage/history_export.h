// SPDX-License-Identifier: Apache-2.0
#pragma once

// The history as the player takes it away: CSV for a spreadsheet, JSON for
// anything else. Both read back to the very same entries, so an export is
// also a copy that can be checked.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/game_history.h"

namespace pellumo {

// One header row, then one row a game, oldest first:
// id,finished,timeMs,completion,won,hints,undos,kind,verified
// `finished` is UTC ("2027-03-17T12:00:00Z"), completion in percent with two
// decimals, kind normal/challenge/daily/relaxed, verified unknown/yes/no.
std::string HistoryToCsv(const std::vector<GameHistoryEntry>& entries);
// {"games":[{"id":…,"finished":…,"finishedAt":seconds,"timeMs":…,"completion":…,
//   "won":…,"hints":…,"undos":…,"kind":…,"verified":…},…]}
std::string HistoryToJson(const std::vector<GameHistoryEntry>& entries);

// Back again; nullopt and *why at the first thing that does not fit. The
// upload mark is the device's own business and is not exported.
std::optional<std::vector<GameHistoryEntry>> HistoryFromCsv(std::string_view text,
                                                            std::string* why);
std::optional<std::vector<GameHistoryEntry>> HistoryFromJson(std::string_view text,
                                                             std::string* why);

std::string_view GameKindName(GameKind kind);
std::optional<GameKind> GameKindFromName(std::string_view name);
std::string_view VerifiedName(Verified verified);
std::optional<Verified> VerifiedFromName(std::string_view name);

// Writes "pellumo-history.csv" and "pellumo-history.json" into `folder`, each
// atomically; the paths written, or nullopt and *error.
std::optional<std::vector<std::filesystem::path>> ExportHistoryFiles(
    const std::filesystem::path& folder, const std::vector<GameHistoryEntry>& entries,
    std::string* error);

}  // namespace pellumo
