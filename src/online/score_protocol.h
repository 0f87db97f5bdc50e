// SPDX-License-Identifier: Apache-2.0
// The score server's protocol as plain functions: how each request's query is
// built, how submissions are signed, and how each reply is read. No state and
// no HTTP here, so every rule can be checked on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/score_protocol.h"

namespace pellumo::online {

// A 64-bit time or count as the 32-bit settings and requests carry it.
inline int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

enum TableViewType : int32_t {
    _LocalUserScore = 0,
    _MyScoreCenterBestTime = common::kBestTimeTable,
    _MyScoreCenterCompletion = common::kCompletionTable,
    _MyScoreCenterGame = common::kDealTable,
};

enum ScoreTimeType : int32_t {
    _iScore_AllTime = 0,
    _iScore_Weekly = 1,
    _iScore_Daily = 2,
};

// `strTime`: the period words on the wire, by `ScoreTimeType`.
inline constexpr const auto& kTimeWords = common::kPeriodWords;
// The period word, all time for anything out of range.
std::string_view TimeWord(int period);

// The largest reply taken for a page of a top list: a page of the most rows
// taken from one (10,000) with long names is about 1 MiB. Every other reply
// of the score server (a score, a deal, a submission's answer, each under
// 2 KiB) takes the HTTP client's default of 64 KiB.
inline constexpr size_t kTopScoresReplyLimit = 2 * 1024 * 1024;

// The server's success marker.
inline constexpr std::string_view kSucceeded = common::kScoreSucceeded;

// The paths under the server's base address, each ending in "?".
inline const std::string kTopScoresPath = std::string(common::kGetTopScoresPage) + "?";
inline const std::string kAddScorePath = std::string(common::kAddScorePage) + "?";
inline const std::string kAddGamePath = std::string(common::kAddGamePage) + "?";
inline const std::string kGetScorePath = std::string(common::kGetScorePage) + "?";
inline const std::string kGetGamePath = std::string(common::kGetGamePage) + "?";
inline const std::string kGetRecordPath = std::string(common::kGetRecordPage) + "?";

// A value as form data: UTF-8 bytes percent-encoded, a blank as '+'.
std::string FormEscape(std::string_view value);

// `Md5Sum` of name (unescaped), score in decimal and the private key
// (common::ScoreSignature).
std::string SubmissionHash(std::string_view name, int64_t score, std::string_view privateKey);

// "ASC" for the best-time table (lower is better), "DESC" for the others.
const char* TableOrder(int kind);

// The query strings, keys in the order the server's protocol lists them; the
// name is form-escaped and every other value goes in unchanged.
struct Signer {
    std::string table;  // `GetVantaTable(kind)`
    std::string name;   // `GetUserName()`, unescaped
    std::string key;    // `_Vanta_privateKey`
    std::string app;    // the application name without blanks
};
std::string AddScoreQuery(const Signer& s, const char* order, int64_t score, int kind);
std::string AddGameQuery(const Signer& s, int64_t score, std::string_view encodedDeal);
std::string GetScoreQuery(std::string_view table, std::string_view name, int period);
std::string GetTopScoresQuery(std::string_view table, const char* order, int fromIndex, int period,
                              std::string_view name);
std::string GetGameQuery(std::string_view table);

// `IsWWWResultGood`: the transfer finished and the body holds no
// common::kReplyFailed.
bool IsReplyGood(bool transferOk, std::string_view body);

// The value of a uGetScore reply: -1 for a failed one; 0 when the body has
// no '_' (and is text: bytes that are no text are -1); else the body without every success marker,
// as a decimal 32-bit integer. A number that does not parse is -1 too: nothing is known then.
int32_t GetScoreValue(bool good, std::string_view body);

// A uGetTopScores reply. Lines 0, 2, 3 and 4 hold a label, a TAB and a
// number; line 1 the rows, separated by CR. `parsed` is false when the body
// has fewer than five lines, or a number needed does not parse: then nothing
// of it may change what the game knows.
struct TopScoresPage {
    bool parsed = false;
    int32_t rank = 0;
    int32_t score = 0;
    int32_t total = 0;
    std::vector<std::string> rows;  // untrimmed, empty ones left out
};
// At most `maxRows` rows are taken, however many the reply claims or holds.
TopScoresPage ParseTopScoresPage(std::string_view body, size_t maxRows);

// A uGetGame reply: line 9 the deal's score, line 10 the encoded deal, each
// after a label and a TAB; nothing with fewer than 11 lines or a score that
// does not parse.
struct ChallengeDeal {
    std::string encodedDeal;
    int32_t score = 0;
};
std::optional<ChallengeDeal> ParseChallengeDeal(std::string_view body);

// What a uAddGame reply may say after its success marker: the deal's players
// and the share (0..100) of the others that the time beat.
struct DealStandingReply {
    int32_t players = 0;
    int32_t fasterThan = 0;
    bool operator==(const DealStandingReply&) const = default;
};
// Nothing for a reply without both lines (an older server) or with numbers out of range.
std::optional<DealStandingReply> ParseDealStanding(std::string_view body);

// The move record of `name`'s fastest replayed time on `table`.
std::string GetRecordQuery(std::string_view table, std::string_view name);
// The record's bytes from the reply; nothing for a reply that holds none.
std::optional<std::string> ParseRecordReply(std::string_view body);

// `GetEmojiMedalIndex`: 0 up to 4 minutes, 1 up to 6, 2 up to 10, else -1,
// compared in single precision with `timeFactor` milliseconds a second; a
// score of 0 or less gives 1.
int32_t GetEmojiMedalIndex(int32_t score, float timeFactor);

// The text between the first TAB and the next one (field 1), trimmed.
std::string_view FieldAfterLabel(std::string_view line);
// A trimmed decimal 32-bit integer, or nothing.
std::optional<int32_t> ParseInt32(std::string_view text);
// `s` split at `sep`, empty pieces kept.
std::vector<std::string_view> SplitView(std::string_view s, char sep);

}  // namespace pellumo::online
