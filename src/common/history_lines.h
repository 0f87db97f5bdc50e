// SPDX-License-Identifier: Apache-2.0
#pragma once

// One finished game as the history service and the game exchange it: a line
// of nine comma-separated fields,
//   id,finishedAt,timeMs,completion,won,hints,undos,kind,verified
// finishedAt in seconds since 1970, completion in hundredths of a percent,
// won 0 or 1, kind 0..3, verified 0..2. Lines end with "\n".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::common {

struct HistoryLine {
    std::string id;
    std::int64_t finishedAt = 0;
    std::int32_t timeMs = 0;
    std::int32_t completion = 0;
    bool won = false;
    std::int32_t hints = 0;
    std::int32_t undos = 0;
    int kind = 0;
    int verified = 0;

    bool operator==(const HistoryLine&) const = default;
};

// At most this many games go in one request or one page of an answer, so
// each stays under the 64 KiB of a form and of a reply even with the longest
// ids and every comma escaped (250 x 150 bytes).
inline constexpr std::size_t kHistoryLinesPerRequest = 250;

// Where the history service answers, beside the account requests.
inline constexpr char kHistoryPutPath[] = "/gas_php/account/history_put.php";
inline constexpr char kHistoryGetPath[] = "/gas_php/account/history_get.php";

// 1 to 64 printable ASCII characters without spaces, commas, quotes or backslashes.
bool IsValidHistoryId(std::string_view id);
// What a line may hold; *why says what is wrong.
bool IsValidHistoryLine(const HistoryLine& line, std::string* why);

std::string FormatHistoryLines(const std::vector<HistoryLine>& lines);
// Every line, or nullopt and *why at the first that does not read; at most
// `maxLines` of them.
std::optional<std::vector<HistoryLine>> ParseHistoryLines(std::string_view text,
                                                          std::size_t maxLines, std::string* why);

}  // namespace pellumo::common
