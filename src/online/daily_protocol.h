// SPDX-License-Identifier: Apache-2.0
// The daily deal's side of the score-centre protocol: the run token with the
// deal, a finished run, the deal's board around the player; and the line a
// player shares after a run. Pure, for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/deal_text.h"
#include "online/score_protocol.h"

namespace pellumo::online {

inline const std::string kDailyDealPath = std::string(common::kDailyDealPage) + "?";
inline const std::string kAddDailyPath = std::string(common::kAddDailyPage) + "?";
inline const std::string kGetDailyPath = std::string(common::kGetDailyPage) + "?";

// Asks for today's deal of a player `offsetMinutes` ahead of universal time,
// or for the missed deal `missed` of this month (played unranked).
std::string DailyDealQuery(const Signer& s, int offsetMinutes, std::optional<int64_t> missed);
std::string AddDailyQuery(const Signer& s, int64_t ms, std::string_view token,
                          std::string_view encodedRecord);
std::string GetDailyQuery(int64_t deal, std::string_view name);

// What uDailyDeal gives: the deal's number, the run token and the deal.
struct DailyTicket {
    int64_t deal = 0;
    std::string token;
    common::Deal cells{};
    std::string dealText;  // as the game's New takes it
};
std::optional<DailyTicket> ParseDailyTicket(std::string_view body);

// How uAddDaily took a run.
enum class DailyVerdict {
    Ranked,     // on the deal's board: rank, total, faster than, streak
    NotRanked,  // a later run of a deal the player has a ranked run of
    Refused,    // never to be taken (a closed deal, a record that does not replay)
    Retry,      // no answer, or the server could not store it now: send again later
};
struct DailyOutcome {
    DailyVerdict verdict = DailyVerdict::Retry;
    int32_t rank = 0, total = 0, fasterThan = 0, streak = 0;
    std::string why;  // the server's reason for a refusal
};
DailyOutcome ParseDailyOutcome(bool transferOk, int status, std::string_view body);

// uGetDaily: the page of ten around the player, the share of slower players,
// the player's streak.
struct DailyRow {
    int32_t rank = 0;
    std::string name;
    int32_t ms = 0;
    bool operator==(const DailyRow&) const = default;
};
struct DailyPage {
    int64_t deal = 0;
    std::vector<DailyRow> rows;
    int32_t rank = 0, ms = 0, total = 0, fasterThan = 0, streak = 0;
    // The streak's freezes held, where the server tells them (after its last
    // key; an older server does not).
    std::optional<int32_t> freezes;
};
std::optional<DailyPage> ParseDailyPage(std::string_view body, int64_t deal);

// "Pellumo #412 · 2:07 · 0 hints · streak 9": what was played (a daily
// deal's number, or a challenge), the time and the hints, and the streak
// unless the player hides it (empty). Nothing of the deal itself, so the
// line gives nothing away to someone yet to play it. `hintsText` and
// `streakText` are in the shown language. What opens the same deal (an
// address, or a challenge code) follows on a line of its own.
std::string ResultShareLine(const std::string& title, const std::string& time,
                            const std::string& hintsText, const std::string& streakText,
                            const std::string& address = "");
// The title of a daily deal's line: "Pellumo #412".
std::string DailyShareTitle(int64_t deal);

}  // namespace pellumo::online
