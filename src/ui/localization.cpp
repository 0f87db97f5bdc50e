// SPDX-License-Identifier: Apache-2.0
#include "ui/localization.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "common/text.h"

namespace pellumo {
namespace {

// A language file is a few kilobytes; anything this big is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

// AllLanguages() returns a span over this array, so it must have static storage.
constexpr std::array<Language, 3> kLanguages = {Language::English, Language::ChineseSimplified,
                                                Language::ChineseTraditional};

// Decodes the UTF-8 sequence at s[i], advancing i past it. Overlong forms, surrogates and values
// above U+10FFFF are refused: a file carrying them has been damaged or was never UTF-8.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
    // Plain char may be signed. Without the cast, bytes from 0x80 up could turn negative and pass
    // the ASCII test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The high bits of the lead byte give the length and its low bits start the value. For C3 A9
    // the lead leaves 0x03, then (0x03 << 6) | 0x29 gives 0xE9, which is above the two-byte
    // minimum of 0x80.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Continuation bytes (0x80 to 0xBF) and 0xF8 upwards cannot start a sequence.
        return std::nullopt;
    }
    if (i + length > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs
    // in one byte.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    // i moves only on success. After a failure the caller must step forward itself, as
    // Codepoints() does, or stop, as Parse() does.
    i += length;
    return value;
}

// Length of the character whose first byte is s[i]; a stray byte counts as one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    std::size_t j = i;
    if (DecodeUtf8(s, j)) return j - i;
    return 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Longest position we accept; more digits than this is a typo, not an argument list.
constexpr std::size_t kMaxPositionDigits = 3;

// If pattern[i] opens a position "{digits}", its number and the index after the '}'.
std::optional<std::pair<int, std::size_t>> PositionAt(std::string_view pattern, std::size_t i) {
    std::size_t j = i + 1;
    int number = 0;
    // The digit limit also keeps number at 999 or less, so the int cannot overflow.
    while (j < pattern.size() && IsDigit(pattern[j]) && j - i - 1 < kMaxPositionDigits) {
        number = number * 10 + (pattern[j] - '0');
        ++j;
    }
    // "{12}" at index 0 stops with j at 3 and returns 12 and 4. "{}" fails for want of a digit,
    // and "{1234}" fails because the fourth digit stands where '}' is expected.
    if (j == i + 1 || j >= pattern.size() || pattern[j] != '}') return std::nullopt;
    return std::make_pair(number, j + 1);
}

// Resolves the backslash escapes of the file format.
std::optional<std::string> Unescape(std::string_view raw, std::string& problem) {
    std::string out;
    // An escape turns two bytes into one, so the output never outgrows the input.
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= raw.size()) {
            problem = "ends with a lone backslash (write \\\\ for a backslash)";
            return std::nullopt;
        }
        // The escaped character is consumed here, so in \\n the second backslash cannot start an
        // escape of its own: the result is a backslash and an n, not a line break.
        const char e = raw[++i];
        switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                problem = std::string("unknown escape \\") + e + " (only \\n, \\t and \\\\ exist)";
                return std::nullopt;
        }
    }
    return out;
}

// What makes a text unusable as a template, or nothing when it is fine.
std::optional<std::string> TextProblem(std::string_view text) {
    bool percentPlaceholder = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 >= text.size()) return "ends with a lone % (write %% for a percent sign)";
        if (text[i + 1] != '%') percentPlaceholder = true;
        // Stepping over the second character keeps the pairs aligned: "%%d" is a percent sign and
        // a d, not a placeholder.
        ++i;
    }
    bool bracePosition = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && PositionAt(text, i)) bracePosition = true;
    }
    if (percentPlaceholder && bracePosition) {
        return "mixes %-placeholders with {n} positions; use one or the other";
    }
    // The check runs on the converted text because that is the form Lookup() hands out for
    // formatting.
    if (!TemplatePositions(ConvertPlaceholders(text))) {
        return "has a brace that is not a position {n} (write {{ and }} for braces)";
    }
    return std::nullopt;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string_view LanguageCode(Language language) {
    switch (language) {
        case Language::ChineseSimplified:
            return "zh-CHS";
        case Language::ChineseTraditional:
            return "zh-CHT";
        case Language::English:
            break;
    }
    return "en";
}

std::string LanguageFileName(Language language) {
    return std::string(LanguageCode(language)) + ".tsv";
}

std::span<const Language> AllLanguages() {
    return kLanguages;
}

Language LanguageForSystem(std::string_view systemLanguage) {
    // The literals compared below are all lowercase, so this has to come first.
    std::string name = Lower(common::Trim(systemLanguage));
    // The names some engines report instead of a locale.
    if (name == "chinesesimplified" || name == "chinese") return Language::ChineseSimplified;
    if (name == "chinesetraditional") return Language::ChineseTraditional;

    // "zh_TW.UTF-8@euro" → "zh-tw"
    name = name.substr(0, name.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '_', '-');

    // The parts are views into name, which must not change from here on.
    std::vector<std::string_view> parts;
    std::string_view rest = name;
    while (!rest.empty()) {
        const std::size_t dash = rest.find('-');
        parts.push_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    // An empty system name yields no parts, so emptiness is tested before front() is called.
    if (parts.empty() || parts.front() != "zh") return Language::English;

    // The script says it outright; only without one does the region decide.
    for (std::size_t k = 1; k < parts.size(); ++k) {
        // "zh-Hans-HK" returns Simplified here and never reaches the region loop. "cht" and "chs"
        // are the tails of our own codes, so a result of LanguageCode() maps back to its language.
        if (parts[k] == "hant" || parts[k] == "cht") return Language::ChineseTraditional;
        if (parts[k] == "hans" || parts[k] == "chs") return Language::ChineseSimplified;
    }
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (parts[k] == "tw" || parts[k] == "hk" || parts[k] == "mo") {
            return Language::ChineseTraditional;
        }
    }
    // Plain "zh" and regions such as "zh-CN" or "zh-SG" end here.
    return Language::ChineseSimplified;
}

std::string LocalizationError::ToString() const {
    std::string out = source.empty() ? std::string("language text") : source;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": " + message;
    return out;
}

// One pass numbers the placeholders from left to right: "%@ of %d%%" becomes "{0} of {1}%".
// Convert a text only once: "%%d" gives "%d", which a second pass would turn into "{0}".
std::string ConvertPlaceholders(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    int next = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A lone '%' at the end is copied as it is. Parse() refuses such a text, but
        // LocalizedTemplate() also passes keys that no table has checked.
        if (text[i] != '%' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            ++i;
        } else if (text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
        } else {
            out += "{" + std::to_string(next++) + "}";
            // The whole character after '%' is skipped, not one byte, or a multi-byte one would
            // leave stray continuation bytes in the output.
            i += 1 + Utf8Length(text, i + 1);
        }
    }
    return out;
}

std::optional<std::vector<int>> TemplatePositions(std::string_view pattern) {
    // Repeated positions are kept, so "{0} {0}" gives 0, 0. A template without positions gives an
    // empty vector, which is still a success, unlike nullopt.
    std::vector<int> positions;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        // Doubled braces are tested before positions, so "{{0}}" is a literal and refers to no
        // argument.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            i += 2;
        } else if (c == '{') {
            const auto position = PositionAt(pattern, i);
            if (!position) return std::nullopt;
            positions.push_back(position->first);
            i = position->second;
        } else if (c == '}') {
            return std::nullopt;
        } else {
            ++i;
        }
    }
    return positions;
}

std::string FormatArgs(std::string_view pattern, std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out.push_back(c);
            i += 2;
            continue;
        }
        if (c == '{') {
            const auto position = PositionAt(pattern, i);
            // Positions come from digits alone and are never negative, so the cast keeps the
            // value. With two arguments "{2}" fails this test, and its characters are copied one
            // by one.
            if (position && static_cast<std::size_t>(position->first) < args.size()) {
                // The argument goes straight to the output and is not scanned again, so a player
                // name containing "{1}" appears literally.
                out += args[static_cast<std::size_t>(position->first)];
                i = position->second;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

LocalizationLoad Localization::Parse(std::string_view contents, std::string_view source) {
    LocalizationLoad result;
    // The first problem ends the parse. The table is filled in a local variable and moved into the
    // result only at the end, so a damaged file never yields part of its texts.
    const auto fail = [&](int line, std::string message) {
        result.table.reset();
        result.error = LocalizationError{std::string(source), line, std::move(message)};
        return result;
    };
    // Load() checks the size before reading; this covers text handed to Parse() directly.
    if (contents.size() > kMaxFileBytes) return fail(0, "is too large to be a language file");
    // Left in place, the mark would become part of the first key, or hide a '#' that opens the
    // file.
    if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);

    Localization table;
    // Remembers where each key first stood, so that a repeat can name both lines.
    std::map<std::string, int, std::less<>> firstLine;
    int lineNumber = 0;
    while (!contents.empty()) {
        ++lineNumber;
        const std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        // Only one CR is removed; another one is refused below as a control character.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // This runs before comments are skipped, so a bad byte in a comment also rejects the file.
        for (std::size_t i = 0; i < line.size();) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c < 0x20 && c != '\t') return fail(lineNumber, "contains a control character");
            if (!DecodeUtf8(line, i)) return fail(lineNumber, "is not valid UTF-8");
        }
        // '#' counts only in the first column. A line holding just spaces is not blank and fails
        // for lack of a tab.
        if (line.empty() || line.front() == '#') continue;

        // Tabs are looked for in the raw line, because after Unescape() a written \t could not be
        // told from the separator.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return fail(lineNumber, "has no tab between key and text");
        }
        if (line.find('\t', tab + 1) != std::string_view::npos) {
            return fail(lineNumber, "has more than one tab (write \\t for a tab in a text)");
        }
        std::string problem;
        const auto key = Unescape(line.substr(0, tab), problem);
        if (!key) return fail(lineNumber, "key " + problem);
        const auto text = Unescape(line.substr(tab + 1), problem);
        if (!text) return fail(lineNumber, "text " + problem);
        if (key->empty()) return fail(lineNumber, "has an empty key");
        if (text->empty()) return fail(lineNumber, "has an empty text for \"" + *key + "\"");
        if (const auto bad = TextProblem(*text)) {
            return fail(lineNumber, "text of \"" + *key + "\" " + *bad);
        }
        // Keys are compared after unescaping. Without this check, emplace would silently keep the
        // first text and drop the second.
        if (const auto seen = firstLine.find(*key); seen != firstLine.end()) {
            return fail(lineNumber,
                        "repeats the key \"" + *key + "\" of line " + std::to_string(seen->second));
        }
        firstLine.emplace(*key, lineNumber);
        table.texts_.emplace(*key, *text);
    }
    // A file of comments alone counts as damaged, which lets LoadLocalLanguage() fall back to
    // English.
    if (table.texts_.empty()) return fail(0, "has no entries");
    result.table = std::move(table);
    return result;
}

LocalizationLoad Localization::Load(const std::filesystem::path& file) {
    const std::string source = file.filename().string();
    const auto fail = [&](std::string message) {
        LocalizationLoad result;
        result.error = LocalizationError{source, 0, std::move(message)};
        return result;
    };
    // The error_code overloads report failures without throwing, as the header promises for this
    // API.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("is missing");
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) return fail("cannot be read: " + ec.message());
    if (bytes > kMaxFileBytes) return fail("is too large to be a language file");

    // Binary mode hands the bytes over untouched; Parse() deals with CR itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("cannot be read");
    return Parse(contents, source);
}

const std::string* Localization::Find(std::string_view key) const {
    const auto it = texts_.find(key);
    // The pointer refers into the table and is valid only until that table is replaced or
    // destroyed.
    return it == texts_.end() ? nullptr : &it->second;
}

std::string Localization::Lookup(std::string_view key) const {
    const std::string* text = Find(key);
    return text ? ConvertPlaceholders(*text) : std::string(key);
}

std::vector<char32_t> Localization::Codepoints() const {
    // The set both sorts the characters and drops repeats.
    std::set<char32_t> seen;
    for (const auto& [key, text] : texts_) {
        for (std::size_t i = 0; i < text.size();) {
            // Parse() admitted only valid UTF-8; a stray byte cannot occur, but must not hang us.
            const auto c = DecodeUtf8(text, i);
            if (!c) {
                ++i;
                continue;
            }
            // Leaves out the line breaks and tabs that Unescape() produced.
            if (*c >= 0x20) seen.insert(*c);
        }
    }
    return {seen.begin(), seen.end()};
}

LocalizationLoad LoadLanguage(const std::filesystem::path& folder, Language language) {
    return Localization::Load(folder / LanguageFileName(language));
}

LanguageChoice LoadLocalLanguage(const std::filesystem::path& folder,
                                 std::string_view systemLanguage, Localization* table) {
    LanguageChoice choice;
    choice.requested = LanguageForSystem(systemLanguage);
    choice.language = choice.requested;
    LocalizationLoad load = LoadLanguage(folder, choice.requested);
    // When English itself was requested, a retry would read the same file and log the same fault
    // twice.
    if (!load && choice.requested != Language::English) {
        choice.problems.push_back(load.error);
        choice.language = Language::English;
        load = LoadLanguage(folder, Language::English);
    }
    // If both files fail, problems lists the requested language first and then English, and
    // language stays English although no table was loaded.
    if (!load) choice.problems.push_back(load.error);
    *table = load ? std::move(*load.table) : Localization{};
    return choice;
}

LanguageChoice Localizer::Load(const std::filesystem::path& folder,
                               std::string_view systemLanguage) {
    Localization table;
    LanguageChoice choice = LoadLocalLanguage(folder, systemLanguage, &table);
    // The old table is replaced even when loading failed, and every key then shows as itself.
    table_ = std::move(table);
    return choice;
}

std::string Localizer::LocalizedTemplate(std::string_view key) const {
    // For an unknown key "%d left" this gives "{0} left", while Lookup() would return the key
    // unconverted.
    return table_.Find(key) ? table_.Lookup(key) : ConvertPlaceholders(key);
}

}  // namespace pellumo
