// SPDX-License-Identifier: Apache-2.0
// What the game and pellumo-server agree on for scores: the pages, the table
// names, the reply markers and the signature of a submission. Both sides use
// these, so neither can drift from the other.
#pragma once

#include <string>
#include <string_view>

namespace pellumo::common {

// A stored submission's reply, and the start of a score's.
inline constexpr std::string_view kScoreSucceeded = "_kolt_succeeded_";
// Any reply holding this word is a failure to the game, whatever else it holds.
inline constexpr std::string_view kReplyFailed = "Failed";

// The score centre's pages, under the server's address.
inline constexpr std::string_view kAddScorePage = "/vanta_score_php/uAddScore.php";
inline constexpr std::string_view kAddGamePage = "/vanta_score_php/uAddGame.php";
inline constexpr std::string_view kGetScorePage = "/vanta_score_php/uGetScore.php";
inline constexpr std::string_view kGetTopScoresPage = "/vanta_score_php/uGetTopScores.php";
inline constexpr std::string_view kGetGamePage = "/vanta_score_php/uGetGame.php";
// The move record of a player's fastest replayed time (tb, name).
inline constexpr std::string_view kGetRecordPage = "/vanta_score_php/uGetRecord.php";
// The daily deal: a run token with the deal (name, offset), a finished run
// (name, score, token, record), and the deal's board around a player (deal, name).
inline constexpr std::string_view kDailyDealPage = "/vanta_score_php/uDailyDeal.php";
inline constexpr std::string_view kAddDailyPage = "/vanta_score_php/uAddDaily.php";
inline constexpr std::string_view kGetDailyPage = "/vanta_score_php/uGetDaily.php";

// A table's order as a request names it: lower scores first, or higher.
inline constexpr const char* kLowerFirst = "ASC";
inline constexpr const char* kHigherFirst = "DESC";

// The periods as requests name them, numbered all time 0, weekly 1, daily 2.
inline constexpr const char* kPeriodWords[3] = {"alltime", "weekly", "daily"};

// The kinds of score table a product has.
inline constexpr int kBestTimeTable = 1;    // lower is better
inline constexpr int kCompletionTable = 2;  // higher is better
inline constexpr int kDealTable = 3;        // the deals of finished games

// "<product without blanks and without 'Free'>_TB_<kind>": "AlphaTiles_TB_1"
// for "Alpha Tiles Free".
std::string ScoreTableName(std::string_view product, int kind);

// The signature of a submission: MD5 in lower-case hexadecimal of the name as
// typed (not escaped), the score as sent in decimal, and the shared key.
std::string ScoreSignature(std::string_view name, std::string_view score, std::string_view key);

}  // namespace pellumo::common
