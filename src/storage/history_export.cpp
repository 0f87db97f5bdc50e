// SPDX-License-Identifier: Apache-2.0
#include "storage/history_export.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "common/atomic_file.h"

namespace pellumo {
namespace {

// Writes history entries as CSV or JSON text and reads both back, refusing the whole input at the
// first thing that does not fit. The small converters come in pairs, one for writing and one for
// reading, so a change to one side needs the same change on the other. Both readers first check
// the form of the fields, then pass the finished entry to IsValidHistoryEntry(), so the two
// formats obey the same final rules. ExportHistoryFiles() puts the two texts on disk.
constexpr std::string_view kCsvHeader =
    "id,finished,timeMs,completion,won,hints,undos,kind,verified";
// A name's position is the numeric value of its GameKind, and the same holds for kVerified and
// Verified. Reordering a table would change what existing exports mean.
constexpr std::string_view kKinds[] = {"normal", "challenge", "daily", "relaxed"};
constexpr std::string_view kVerified[] = {"unknown", "yes", "no"};

std::string UtcText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r returns null when the year does not fit its field; the epoch then stands in for the
    // moment.
    if (!gmtime_r(&t, &utc)) return "1970-01-01T00:00:00Z";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

std::optional<std::int64_t> FromUtcText(std::string_view text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    // sscanf needs a terminating zero, which a cell cut out of a longer row does not have.
    const std::string copy(text);
    // Seven conversions are required, the seventh being the letter after the seconds, so a time
    // that stops before its Z is refused.
    if (std::sscanf(copy.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    // A tm counts years from 1900 and months from 0, so 2027-03 becomes 127 and 2. timegm reads
    // the fields as UTC, where mktime would apply the local zone. The allowed second 60 runs on
    // into the next minute.
    std::tm utc{};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    return static_cast<std::int64_t>(timegm(&utc));
}

std::string CompletionText(std::int32_t hundredths) {
    char buffer[16];
    // The fraction is padded to two digits because CompletionFrom() insists on them: 4205 becomes
    // "42.05", not "42.5".
    std::snprintf(buffer, sizeof buffer, "%d.%02d", hundredths / 100, hundredths % 100);
    return buffer;
}

std::optional<std::int32_t> CompletionFrom(std::string_view text) {
    const std::size_t dot = text.find('.');
    // The dot and exactly two digits must close the text. In "42.05" the dot is at 2 and the size
    // is 5, which leaves the required 3.
    if (dot == std::string_view::npos || text.size() - dot != 3) return std::nullopt;
    int whole = 0, part = 0;
    auto w = std::from_chars(text.data(), text.data() + dot, whole);
    auto p = std::from_chars(text.data() + dot + 1, text.data() + text.size(), part);
    // from_chars stops quietly at the first character it cannot use, so both end pointers are
    // checked; "4x.05" would otherwise read as 4.05.
    if (w.ec != std::errc() || w.ptr != text.data() + dot || p.ec != std::errc() ||
        p.ptr != text.data() + text.size() || whole < 0 || part < 0)
        return std::nullopt;
    return whole * 100 + part;
}

template <typename T>
std::optional<T> Number(std::string_view text) {
    T value{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole cell must be used up: "12x" parses as 12 but stops before the x and is refused. A
    // value too big for T comes back as an error in ec.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

template <typename Result>
std::optional<Result> Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
}

}  // namespace

std::string_view GameKindName(GameKind kind) {
    // The remainder keeps the index inside the table even for a value outside the enum; 5 would
    // give the name at 1.
    return kKinds[static_cast<std::size_t>(kind) % 4];
}
std::optional<GameKind> GameKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < 4; ++i)
        if (kKinds[i] == name) return static_cast<GameKind>(i);
    return std::nullopt;
}
std::string_view VerifiedName(Verified verified) {
    return kVerified[static_cast<std::size_t>(verified) % 3];
}
std::optional<Verified> VerifiedFromName(std::string_view name) {
    for (std::size_t i = 0; i < 3; ++i)
        if (kVerified[i] == name) return static_cast<Verified>(i);
    return std::nullopt;
}

std::string HistoryToCsv(const std::vector<GameHistoryEntry>& entries) {
    std::string out(kCsvHeader);
    out += "\r\n";
    for (const GameHistoryEntry& e : entries) {
        // Ids hold no comma or quote, and nothing else here can.
        out += e.id + ',' + UtcText(e.finishedAt) + ',' + std::to_string(e.timeMs) + ',' +
               CompletionText(e.completion) + ',' + (e.won ? "1" : "0") + ',' +
               std::to_string(e.hints) + ',' + std::to_string(e.undos) + ',' +
               std::string(GameKindName(e.kind)) + ',' + std::string(VerifiedName(e.verified)) +
               "\r\n";
    }
    return out;
}

std::optional<std::vector<GameHistoryEntry>> HistoryFromCsv(std::string_view text,
                                                            std::string* why) {
    using R = std::vector<GameHistoryEntry>;
    std::vector<GameHistoryEntry> out;
    std::size_t line = 0;
    // Takes one row per pass and shortens text behind it. A last row without a line break is
    // accepted too, and a closing break adds no further row.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        ++line;
        if (line == 1) {
            if (row != kCsvHeader) return Refuse<R>(why, "line 1 is not the header");
            continue;
        }
        // One blank row at the very end is let through. Elsewhere a blank row splits into a single
        // empty cell and fails the count of nine.
        if (row.empty() && text.empty()) break;
        std::vector<std::string_view> cells;
        // The cell after the last comma is stored before the loop ends, so empty cells count:
        // "a,,b" gives three.
        for (std::size_t at = 0;;) {
            const std::size_t comma = row.find(',', at);
            cells.push_back(row.substr(at, comma == std::string_view::npos ? comma : comma - at));
            if (comma == std::string_view::npos) break;
            at = comma + 1;
        }
        const std::string where = "line " + std::to_string(line) + ": ";
        if (cells.size() != 9) return Refuse<R>(why, where + "9 cells expected");
        GameHistoryEntry e;
        e.id = std::string(cells[0]);
        auto at = FromUtcText(cells[1]);
        auto ms = Number<std::int32_t>(cells[2]);
        auto completion = CompletionFrom(cells[3]);
        auto hints = Number<std::int32_t>(cells[5]);
        auto undos = Number<std::int32_t>(cells[6]);
        auto kind = GameKindFromName(cells[7]);
        auto verified = VerifiedFromName(cells[8]);
        if (!at || !ms || !completion || (cells[4] != "0" && cells[4] != "1") || !hints || !undos ||
            !kind || !verified)
            return Refuse<R>(why, where + "a cell that does not read");
        e.finishedAt = *at;
        e.timeMs = *ms;
        e.completion = *completion;
        e.won = cells[4] == "1";
        e.hints = *hints;
        e.undos = *undos;
        e.kind = *kind;
        e.verified = *verified;
        std::string fault;
        if (!IsValidHistoryEntry(e, &fault)) return Refuse<R>(why, where + fault);
        out.push_back(std::move(e));
    }
    // Text with no rows at all is refused, while a header alone is a valid empty history.
    if (line == 0) return Refuse<R>(why, "empty");
    return out;
}

std::string HistoryToJson(const std::vector<GameHistoryEntry>& entries) {
    nlohmann::json games = nlohmann::json::array();
    for (const GameHistoryEntry& e : entries)
        games.push_back({{"id", e.id},
                         {"finished", UtcText(e.finishedAt)},
                         {"finishedAt", e.finishedAt},
                         {"timeMs", e.timeMs},
                         {"completion", e.completion / 100.0},
                         {"won", e.won},
                         {"hints", e.hints},
                         {"undos", e.undos},
                         {"kind", GameKindName(e.kind)},
                         {"verified", VerifiedName(e.verified)}});
    return nlohmann::json{{"games", games}}.dump(1) + "\n";
}

std::optional<std::vector<GameHistoryEntry>> HistoryFromJson(std::string_view text,
                                                             std::string* why) {
    using R = std::vector<GameHistoryEntry>;
    // With exceptions switched off, bad syntax gives a discarded value, which the next test
    // catches. The document is const, and looking up an absent key with [] is then undefined, so
    // contains() has to come first.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("games") ||
        !doc["games"].is_array())
        return Refuse<R>(why, "not an object with a \"games\" array");
    std::vector<GameHistoryEntry> out;
    for (std::size_t i = 0; i < doc["games"].size(); ++i) {
        const nlohmann::json& g = doc["games"][i];
        const std::string where = "game " + std::to_string(i) + ": ";
        auto integer = [&](const char* key) -> std::optional<std::int64_t> {
            if (!g.is_object() || !g.contains(key) || !g[key].is_number_integer())
                return std::nullopt;
            return g[key].get<std::int64_t>();
        };
        auto text = [&](const char* key) -> std::optional<std::string> {
            if (!g.is_object() || !g.contains(key) || !g[key].is_string()) return std::nullopt;
            return g[key].get<std::string>();
        };
        auto at = integer("finishedAt"), ms = integer("timeMs"), hints = integer("hints"),
             undos = integer("undos");
        auto id = text("id"), kind = text("kind"), verified = text("verified");
        // The order counts: if g is not an object, the lookups above are already empty and the
        // test stops before it touches "won". The upper limits protect the narrowing to 32 bits
        // further down.
        if (!at || !ms || !hints || !undos || !id || !kind || !verified || !g.contains("won") ||
            !g["won"].is_boolean() || !g.contains("completion") || !g["completion"].is_number() ||
            *ms > INT32_MAX || *hints > INT32_MAX || *undos > INT32_MAX)
            return Refuse<R>(why, where + "a field missing or of the wrong type");
        GameHistoryEntry e;
        e.id = *id;
        e.finishedAt = *at;
        e.timeMs = static_cast<std::int32_t>(*ms);
        const double completion = g["completion"].get<double>();
        if (!(completion >= 0 && completion <= 100))
            return Refuse<R>(why, where + "a completion of 0 to 100");
        // Rounding undoes the division made on export. 29 hundredths are written as 0.29, and 0.29
        // * 100 comes out just under 29 in a double, so a plain cast would give 28.
        e.completion = static_cast<std::int32_t>(std::lround(completion * 100));
        e.won = g["won"].get<bool>();
        e.hints = static_cast<std::int32_t>(*hints);
        e.undos = static_cast<std::int32_t>(*undos);
        auto k = GameKindFromName(*kind);
        auto v = VerifiedFromName(*verified);
        if (!k || !v) return Refuse<R>(why, where + "an unknown kind or verified mark");
        e.kind = *k;
        e.verified = *v;
        std::string fault;
        if (!IsValidHistoryEntry(e, &fault)) return Refuse<R>(why, where + fault);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::vector<std::filesystem::path>> ExportHistoryFiles(
    const std::filesystem::path& folder, const std::vector<GameHistoryEntry>& entries,
    std::string* error) {
    const std::vector<std::filesystem::path> paths = {folder / "pellumo-history.csv",
                                                      folder / "pellumo-history.json"};
    // The CSV goes first and a failure there skips the JSON. If only the JSON fails, the new CSV
    // stays in the folder although nullopt is returned.
    if (!common::WriteFileAtomic(paths[0], HistoryToCsv(entries), error) ||
        !common::WriteFileAtomic(paths[1], HistoryToJson(entries), error))
        return std::nullopt;
    return paths;
}

}  // namespace pellumo
