// SPDX-License-Identifier: Apache-2.0
#include "online/score_protocol.h"

#include <algorithm>
#include <charconv>

#include "common/base64.h"
#include "common/server_text.h"
#include "common/text.h"

namespace pellumo::online {

// Builds the query strings sent to the score server and reads its replies, keeping no state. Each
// query starts with the table, and names pass through FormEscape, while the signature is made from
// the unescaped name. Most replies are cut into lines by SplitView, their values picked by
// FieldAfterLabel and checked by ParseInt32. A reply that can't be read ends as an empty optional,
// as -1 or as a page with parsed false, so callers must check before using a value. A period out
// of range falls back to the first word.
std::string_view TimeWord(int period) {
    return kTimeWords[period >= 0 && period < 3 ? period : 0];
}

std::string FormEscape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // The bytes must be unsigned: a signed byte of 0x80 or more would give a negative index into
    // the hex digits. The bytes C3 A9 become %C3%A9.
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '*';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string SubmissionHash(std::string_view name, int64_t score, std::string_view privateKey) {
    // The score is signed as the same decimal text that the queries carry, so the two must be
    // formatted alike.
    return common::ScoreSignature(name, std::to_string(score), privateKey);
}

const char* TableOrder(int kind) {
    return kind == _MyScoreCenterBestTime ? common::kLowerFirst : common::kHigherFirst;
}

std::string AddScoreQuery(const Signer& s, const char* order, int64_t score, int kind) {
    const std::string value = std::to_string(score);
    return "tb=" + s.table + "&order=" + order + "&name=" + FormEscape(s.name) + "&score=" + value +
           "&allowdupliatedscore=" + (kind == _MyScoreCenterCompletion ? "no" : "yes") +
           "&hash=" + SubmissionHash(s.name, score, s.key) + "&app=" + s.app;
}

std::string AddGameQuery(const Signer& s, int64_t score, std::string_view encodedDeal) {
    // The order is written out here because TableOrder would give a deal table the higher-first
    // order. The encoded deal is not escaped, so it must already suit a query string.
    return "tb=" + s.table + "&order=ASC&name=" + FormEscape(s.name) +
           "&score=" + std::to_string(score) + "&game=" + std::string(encodedDeal) +
           "&hash=" + SubmissionHash(s.name, score, s.key) + "&app=" + s.app;
}

std::string GetScoreQuery(std::string_view table, std::string_view name, int period) {
    return "tb=" + std::string(table) + "&name=" + FormEscape(name) +
           "&timeflag=" + std::string(TimeWord(period));
}

std::string GetTopScoresQuery(std::string_view table, const char* order, int fromIndex, int period,
                              std::string_view name) {
    return "tb=" + std::string(table) + "&order=" + order +
           "&fromindex=" + std::to_string(fromIndex) +
           "&timeflag=" + std::string(TimeWord(period)) + "&name=" + FormEscape(name);
}

std::string GetGameQuery(std::string_view table) {
    return "tb=" + std::string(table);
}

bool IsReplyGood(bool transferOk, std::string_view body) {
    // The failure marker counts wherever it stands in the body, even after other text.
    return transferOk && body.find(common::kReplyFailed) == std::string_view::npos;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    text = common::Trim(text);
    // from_chars takes a minus sign but no plus, so a leading plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "12a" is refused, and so is a number too large for 32 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The pieces point into the given text, which must outlive them. There is always at least one
// piece, even for empty input, so the first may be read without a check.
std::vector<std::string_view> SplitView(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t at; (at = s.find(sep, start)) != std::string_view::npos; start = at + 1)
        out.push_back(s.substr(start, at - start));
    out.push_back(s.substr(start));
    return out;
}

std::string_view FieldAfterLabel(std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    std::string_view rest = line.substr(tab + 1);
    // When no second TAB follows, find returns npos and substr takes the whole remainder.
    return common::Trim(rest.substr(0, rest.find('\t')));
}

int32_t GetScoreValue(bool good, std::string_view body) {
    if (!good) return -1;
    // A body without '_' says nothing is known yet, unless it is no text at
    // all: then it is nonsense, which says nothing either.
    if (body.find(kSucceeded.front()) == std::string_view::npos) {
        const std::string_view text = common::Trim(body);
        return text.empty() || common::IsShowableName(text, text.size()) ? 0 : -1;
    }
    std::string rest(body);
    // Every marker is removed before parsing, so a marker followed by 1500 gives 1500. Any other
    // text left over makes the parse fail and the result -1.
    for (size_t at; (at = rest.find(kSucceeded)) != std::string::npos;)
        rest.erase(at, kSucceeded.size());
    // No time or count is below 0: such a number is not known either.
    const auto v = ParseInt32(rest);
    return v && *v >= 0 ? *v : -1;
}

TopScoresPage ParseTopScoresPage(std::string_view body, size_t maxRows) {
    TopScoresPage page;
    const auto lines = SplitView(body, '\n');
    if (lines.size() < 5) return page;
    const auto rank = ParseInt32(FieldAfterLabel(lines[2]));
    const auto score = ParseInt32(FieldAfterLabel(lines[3]));
    const auto total = ParseInt32(FieldAfterLabel(lines[4]));
    // Line 0 without a number field says no rows; one that does not parse
    // makes the whole page unreadable, like the other numbers.
    int32_t n = 0;
    if (lines[0].find('\t') != std::string_view::npos) {
        const auto count = ParseInt32(FieldAfterLabel(lines[0]));
        if (!count) return page;
        n = *count;
    }
    // A rank, score or total below 0 is no table's: the page is nonsense.
    if (!rank || !score || !total || *rank < 0 || *score < 0 || *total < 0) return page;
    // Set before the rows are looked at: a page without rows still brings a valid rank, score and
    // total.
    page.parsed = true;
    page.rank = *rank;
    page.score = *score;
    page.total = *total;
    // Also keeps a negative count from turning into a huge size_t below.
    if (n <= 0) return page;
    const auto rows = SplitView(lines[1], '\r');
    // The smallest of the three limits wins: a claim of 50 with 20 pieces and a maxRows of 10
    // takes 10. Blank pieces use up this limit but are left out, so fewer rows may come back.
    const size_t take = std::min({static_cast<size_t>(n), rows.size(), maxRows});
    for (size_t i = 0; i < take; ++i)
        if (!common::Trim(rows[i]).empty()) page.rows.emplace_back(rows[i]);
    return page;
}

std::optional<ChallengeDeal> ParseChallengeDeal(std::string_view body) {
    const auto lines = SplitView(body, '\n');
    if (lines.size() < 11) return std::nullopt;
    const auto score = ParseInt32(FieldAfterLabel(lines[9]));
    const std::string_view deal = FieldAfterLabel(lines[10]);
    // A score of 0 is refused as well, so a returned deal has a positive score and a non-empty
    // text.
    if (!score || *score <= 0 || deal.empty()) return std::nullopt;
    return ChallengeDeal{std::string(deal), *score};
}

std::optional<DealStandingReply> ParseDealStanding(std::string_view body) {
    const auto lines = SplitView(body, '\n');
    // The first line must equal the marker exactly, without trimming, and each label must be
    // followed directly by its TAB.
    if (lines.size() < 3 || lines[0] != kSucceeded || !lines[1].starts_with("players\t") ||
        !lines[2].starts_with("faster_than\t"))
        return std::nullopt;
    const auto players = ParseInt32(FieldAfterLabel(lines[1]));
    const auto faster = ParseInt32(FieldAfterLabel(lines[2]));
    if (!players || !faster || *players < 1 || *faster < 0 || *faster > 100) return std::nullopt;
    return DealStandingReply{*players, *faster};
}

std::string GetRecordQuery(std::string_view table, std::string_view name) {
    return "tb=" + std::string(table) + "&name=" + FormEscape(name);
}

std::optional<std::string> ParseRecordReply(std::string_view body) {
    const auto lines = SplitView(body, '\n');
    if (lines.size() < 3 || lines[0] != kSucceeded || !lines[2].starts_with("record\t"))
        return std::nullopt;
    return common::Base64Decode(FieldAfterLabel(lines[2]));
}

int32_t GetEmojiMedalIndex(int32_t score, float timeFactor) {
    const float s = static_cast<float>(score);
    // The limits are tried from the tightest up. With a factor of 1000, 240000 gives 0, 240001
    // gives 1 and 600001 gives -1. A score of 0 fails the first test through its sign check and
    // then passes the second.
    if (score > 0 && s <= 240.f * timeFactor) return 0;
    if (s <= 360.f * timeFactor) return 1;
    if (s <= 600.f * timeFactor) return 2;
    return -1;
}

}  // namespace pellumo::online
