// SPDX-License-Identifier: Apache-2.0
#include "online/daily_protocol.h"

#include <charconv>

#include "common/base64.h"
#include "common/text.h"

namespace pellumo::online {
namespace {

// Builds the query strings for the daily deal's requests and turns the server's text replies into
// tickets, outcomes and pages, with no transfer and no state of its own. Replies are split into
// lines, values are found by their tab-ended labels, and ranges are checked before a result is
// filled. A ticket or page that fails a required check comes back as nullopt, while a run's
// outcome falls back to Retry. A 64-bit number must fill its whole field: "12x", an empty field or
// an overflowing value gives nothing.
std::optional<int64_t> ParseInt64(std::string_view text) {
    text = common::Trim(text);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The value of the line labelled `label`, among `lines`.
std::optional<std::string_view> Labelled(const std::vector<std::string_view>& lines,
                                         std::string_view label) {
    // The tab test keeps a label from matching a longer one: "rank" does not pick up a line
    // starting with "ranked". The first match wins.
    for (std::string_view line : lines)
        if (line.size() > label.size() && line.starts_with(label) && line[label.size()] == '\t')
            return FieldAfterLabel(line);
    return std::nullopt;
}

std::optional<int32_t> LabelledNumber(const std::vector<std::string_view>& lines,
                                      std::string_view label) {
    const auto v = Labelled(lines, label);
    // A missing line and an unreadable number look the same to the callers: both are nullopt.
    return v ? ParseInt32(*v) : std::nullopt;
}

}  // namespace

std::string DailyDealQuery(const Signer& s, int offsetMinutes, std::optional<int64_t> missed) {
    // The offset sent and the offset hashed must stay the same value.
    std::string q = "name=" + FormEscape(s.name) + "&offset=" + std::to_string(offsetMinutes) +
                    "&app=" + s.app + "&hash=" + SubmissionHash(s.name, offsetMinutes, s.key);
    if (missed) q += "&deal=" + std::to_string(*missed);
    return q;
}

std::string AddDailyQuery(const Signer& s, int64_t ms, std::string_view token,
                          std::string_view encodedRecord) {
    // The record is Base64, which the server reads unescaped; '+' and '/'
    // are escaped all the same, so no proxy between can change them.
    std::string q = "name=" + FormEscape(s.name) + "&score=" + std::to_string(ms) +
                    "&token=" + FormEscape(token) + "&app=" + s.app +
                    "&hash=" + SubmissionHash(s.name, ms, s.key);
    // A run without its moves is sent as an older game sends it.
    if (!encodedRecord.empty()) q += "&record=" + FormEscape(encodedRecord);
    return q;
}

std::string GetDailyQuery(int64_t deal, std::string_view name) {
    return "deal=" + std::to_string(deal) + "&name=" + FormEscape(name);
}

std::optional<DailyTicket> ParseDailyTicket(std::string_view body) {
    const auto lines = SplitView(body, '\n');
    if (lines.empty() || lines[0] != kSucceeded) return std::nullopt;
    const auto deal = Labelled(lines, "deal");
    const auto token = Labelled(lines, "token");
    const auto game = Labelled(lines, "game");
    if (!deal || !token || !game || token->empty() || token->size() > 64) return std::nullopt;
    const auto number = ParseInt64(*deal);
    const auto text = common::Base64Decode(*game);
    if (!number || *number < 1 || !text) return std::nullopt;
    const auto cells = common::ParseDealText(*text);
    if (!cells) return std::nullopt;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and be
    // refused like a control character. Space, tab and the other bytes up to 0x20 are refused.
    for (char c : *token)
        if (static_cast<unsigned char>(c) <= ' ') return std::nullopt;
    return DailyTicket{*number, std::string(*token), *cells, *text};
}

DailyOutcome ParseDailyOutcome(bool transferOk, int status, std::string_view body) {
    DailyOutcome out;
    // `out` starts as Retry, so each early return that leaves the verdict alone means the run is
    // to be sent again.
    if (!transferOk || status >= 500 || status == 0) return out;
    const auto lines = SplitView(body, '\n');
    if (!lines.empty() && lines[0] == kSucceeded) {
        const auto rank = LabelledNumber(lines, "rank");
        const auto total = LabelledNumber(lines, "total");
        const auto faster = LabelledNumber(lines, "faster_than");
        const auto streak = LabelledNumber(lines, "streak");
        // A reply that claims success but says nothing readable is asked again.
        if (!rank || !total || !faster || !streak || *rank < 1 || *total < *rank || *faster < 0 ||
            *faster > 100 || *streak < 0)
            return out;
        out.verdict = DailyVerdict::Ranked;
        out.rank = *rank;
        out.total = *total;
        out.fasterThan = *faster;
        out.streak = *streak;
        return out;
    }
    // A refusal is final, so it takes both the failure prefix and a status of 400 or more. An
    // error page without the prefix stays a Retry.
    if (!body.starts_with(common::kReplyFailed) || status < 400) return out;
    // Keeps what follows the first colon. Without a colon, find gives npos and npos + 1 wraps to
    // 0, so the whole body becomes the reason.
    out.why = std::string(common::Trim(body.substr(std::min(body.size(), body.find(':') + 1))));
    // The verdict hangs on this wording in the server's reason: if the phrase changes there, a
    // later run is reported as Refused.
    out.verdict = out.why.find("ranked once") != std::string::npos ? DailyVerdict::NotRanked
                                                                   : DailyVerdict::Refused;
    return out;
}

std::optional<DailyPage> ParseDailyPage(std::string_view body, int64_t deal) {
    const TopScoresPage page = ParseTopScoresPage(body, 20);
    if (!page.parsed) return std::nullopt;
    const auto lines = SplitView(body, '\n');
    const auto faster = LabelledNumber(lines, "faster_than");
    const auto streak = LabelledNumber(lines, "streak");
    if (!faster || !streak || *faster < 0 || *faster > 100 || *streak < 0) return std::nullopt;
    DailyPage out;
    // The number is the caller's, not read from the reply, so it must be the deal that was asked
    // for.
    out.deal = deal;
    out.rank = page.rank;
    out.ms = page.score;
    out.total = page.total;
    out.fasterThan = *faster;
    out.streak = *streak;
    // At most two are ever held; anything else says nothing.
    if (const auto freezes = LabelledNumber(lines, "freezes");
        freezes && *freezes >= 0 && *freezes <= 2)
        out.freezes = *freezes;
    for (const std::string& row : page.rows) {
        const auto f = SplitView(row, '\t');
        // A row needs rank, name and time. A bad row is dropped alone and the rest of the page is
        // kept.
        if (f.size() < 3) continue;
        const auto rank = ParseInt32(f[0]);
        const auto ms = ParseInt32(f[2]);
        if (!rank || !ms || *rank < 1 || *ms < 0) continue;
        out.rows.push_back({*rank, std::string(common::Trim(f[1])), *ms});
    }
    return out;
}

std::string ResultShareLine(const std::string& title, const std::string& time,
                            const std::string& hintsText, const std::string& streakText,
                            const std::string& address) {
    std::string line = title + " \u00B7 " + time + " \u00B7 " + hintsText;
    // Empty parts are left out together with their separator, so the line has no dangling dot or
    // blank second line.
    if (!streakText.empty()) line += " \u00B7 " + streakText;
    if (!address.empty()) line += "\n" + address;
    return line;
}

std::string DailyShareTitle(int64_t deal) {
    return "Pellumo #" + std::to_string(deal);
}

}  // namespace pellumo::online
