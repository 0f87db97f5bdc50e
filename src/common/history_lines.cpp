// SPDX-License-Identifier: Apache-2.0
#include "common/history_lines.h"

#include <algorithm>
#include <charconv>

namespace pellumo::common {
namespace {

// Writes finished games as comma-separated lines and reads them back. ParseHistoryLines cuts the
// text into rows and cells, converts the numbers with Whole, then applies the range rules of
// IsValidHistoryLine. One bad line refuses the whole text, so a caller never gets a partial list.
constexpr std::int64_t kLatestFinish = 253402300799;  // 9999-12-31 23:59:59 UTC

// The number must fill the whole cell and fit T: "3000000000" reads as a 64-bit value but not as a
// 32-bit one. Blanks and a leading '+' are refused.
template <typename T>
std::optional<T> Whole(std::string_view text) {
    T value{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

bool IsValidHistoryId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    // The format has no quoting, so a comma in an id would shift the later fields. Control
    // characters, line breaks among them, fall below ' '.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != ',' && c != '"' && c != '\\';
    });
}

bool IsValidHistoryLine(const HistoryLine& e, std::string* why) {
    // The tests form one chain, so only the first broken rule is reported. `why` may be null.
    const char* fault = nullptr;
    if (!IsValidHistoryId(e.id))
        fault = "an id of 1 to 64 printable characters without spaces, commas or quotes";
    else if (e.finishedAt < 0 || e.finishedAt > kLatestFinish)
        fault = "a finish time from 1970 to the end of 9999";
    else if (e.timeMs < 0)
        fault = "a time of at least 0";
    else if (e.completion < 0 || e.completion > 10000)
        fault = "a completion of 0 to 10000";
    else if (e.hints < 0 || e.undos < 0)
        fault = "hint and undo counts of at least 0";
    else if (e.kind < 0 || e.kind > 3)
        fault = "a kind of 0 to 3";
    else if (e.verified < 0 || e.verified > 2)
        fault = "a verified mark of 0 to 2";
    if (fault && why) *why = std::string("the game needs ") + fault;
    return fault == nullptr;
}

std::string FormatHistoryLines(const std::vector<HistoryLine>& lines) {
    std::string out;
    // Nothing is checked here; a line must satisfy IsValidHistoryLine for ParseHistoryLines to
    // accept it again.
    for (const HistoryLine& e : lines)
        out += e.id + ',' + std::to_string(e.finishedAt) + ',' + std::to_string(e.timeMs) + ',' +
               std::to_string(e.completion) + ',' + (e.won ? '1' : '0') + ',' +
               std::to_string(e.hints) + ',' + std::to_string(e.undos) + ',' +
               std::to_string(e.kind) + ',' + std::to_string(e.verified) + '\n';
    return out;
}

std::optional<std::vector<HistoryLine>> ParseHistoryLines(std::string_view text,
                                                          std::size_t maxLines, std::string* why) {
    auto refuse = [why](std::string what) -> std::optional<std::vector<HistoryLine>> {
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    std::vector<HistoryLine> out;
    std::size_t number = 0;
    // Empty text gives an empty list, not an error.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line needs its end as well, so a text cut off inside a line is refused.
        if (end == std::string_view::npos) return refuse("the last line has no end");
        const std::string_view row = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Counted before the row is examined, so the limit also bounds the work done on a long
        // text.
        if (++number > maxLines) return refuse("more than " + std::to_string(maxLines) + " games");
        std::string_view cells[9];
        std::size_t n = 0, at = 0;
        // Nine fields have eight commas, so the break leaves n at 8. Eight fields leave 7, and a
        // tenth lets the loop run out at 9.
        for (; n < 9; ++n) {
            const std::size_t comma = row.find(',', at);
            cells[n] = row.substr(at, comma == std::string_view::npos ? comma : comma - at);
            if (comma == std::string_view::npos) break;
            at = comma + 1;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (n != 8) return refuse(where + "nine fields expected");
        HistoryLine e;
        e.id = std::string(cells[0]);
        auto at1 = Whole<std::int64_t>(cells[1]);
        auto ms = Whole<std::int32_t>(cells[2]);
        auto completion = Whole<std::int32_t>(cells[3]);
        auto hints = Whole<std::int32_t>(cells[5]);
        auto undos = Whole<std::int32_t>(cells[6]);
        auto kind = Whole<int>(cells[7]);
        auto verified = Whole<int>(cells[8]);
        // `won` is compared as text, so "01" is refused although it is a number.
        if (!at1 || !ms || !completion || (cells[4] != "0" && cells[4] != "1") || !hints ||
            !undos || !kind || !verified)
            return refuse(where + "a field that is not a whole number");
        e.finishedAt = *at1;
        e.timeMs = *ms;
        e.completion = *completion;
        e.won = cells[4] == "1";
        e.hints = *hints;
        e.undos = *undos;
        e.kind = *kind;
        e.verified = *verified;
        std::string fault;
        // A number can read well and still be out of range, such as a completion of 10001.
        if (!IsValidHistoryLine(e, &fault)) return refuse(where + fault);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace pellumo::common
