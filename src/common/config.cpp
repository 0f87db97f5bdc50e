// SPDX-License-Identifier: Apache-2.0
#include "common/config.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace pellumo::common {

// Reads, holds and writes `key = value` settings. Loading goes from ReadConfigFile to ParseLines,
// which fills a separate vector; that vector replaces entries_ only after the reading succeeded.
// Strict callers stop at the first bad line, while the keeping variants pass a list that collects
// the problems. Parsing and Set both keep keys unique, which lets a lookup stop at its first
// match. Set also refuses what ParseLines could not give back unchanged.
bool Config::IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 128) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The file's text, or why there is none to read.
ConfigResult ReadConfigFile(const std::filesystem::path& path, std::string* text) {
    std::error_code ec;
    const std::string name = path.string();
    // Absence has its own status, so a caller can treat a missing file differently from one that
    // fails to read.
    if (!std::filesystem::exists(path, ec)) {
        return {ConfigStatus::kNotFound, 0, name + ": no such file"};
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {ConfigStatus::kUnreadable, 0, name + ": " + ec.message()};
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > Config::kMaxFileSize) {
        return {ConfigStatus::kTooLarge, 0, name + ": larger than 1 MiB, not a configuration file"};
    }
    // Binary mode prevents newline translation, so the bytes read can match the size asked for
    // above.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {ConfigStatus::kUnreadable, 0, name + ": cannot be opened"};
    text->assign(size, '\0');
    in.read(text->data(), std::streamsize(size));
    // A file that shrank since its size was taken sets both the fail and the end-of-file flag.
    // That is accepted, and the buffer is then cut to the bytes that arrived.
    if (!in && !in.eof()) return {ConfigStatus::kUnreadable, 0, name + ": read error"};
    text->resize(size_t(in.gcount()));
    return {};
}

}  // namespace

ConfigResult Config::LoadFile(const std::filesystem::path& path) {
    std::string text;
    if (ConfigResult read = ReadConfigFile(path, &text); !read.ok()) return read;
    return Parse(text, path.string());
}

std::vector<ConfigResult> Config::LoadFileKeepingWhatReads(const std::filesystem::path& path) {
    std::string text;
    if (ConfigResult read = ReadConfigFile(path, &text); !read.ok()) return {read};
    return ParseKeepingWhatReads(text, path.string());
}

ConfigResult Config::Parse(std::string_view text, std::string_view source_name) {
    std::vector<std::pair<std::string, std::string>> parsed;
    ConfigResult result = ParseLines(text, source_name, parsed, nullptr);
    // Until this move the old entries are untouched, which is what keeps them after a failure.
    if (result.ok()) entries_ = std::move(parsed);
    return result;
}

std::vector<ConfigResult> Config::ParseKeepingWhatReads(std::string_view text,
                                                        std::string_view source_name) {
    std::vector<std::pair<std::string, std::string>> parsed;
    std::vector<ConfigResult> problems;
    ConfigResult whole = ParseLines(text, source_name, parsed, &problems);
    if (!whole.ok()) return {whole};
    entries_ = std::move(parsed);
    return problems;
}

ConfigResult Config::ParseLines(std::string_view text, std::string_view source_name,
                                std::vector<std::pair<std::string, std::string>>& parsed,
                                std::vector<ConfigResult>* problems) {
    // Repeated here because Parse also takes text that never passed through ReadConfigFile.
    if (text.size() > kMaxFileSize) {
        return {ConfigStatus::kTooLarge, 0, std::string(source_name) + ": larger than 1 MiB"};
    }
    // A UTF-8 byte order mark would otherwise count as part of the first line, spoiling its key or
    // hiding its '#'.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> twice;  // keys given more than once
    int line_no = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++line_no;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line break. npos + 1 would wrap to 0, remove nothing and keep
        // the loop running for ever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        auto where = [&](const std::string& what) {
            return std::string(source_name) + ":" + std::to_string(line_no) + ": " + what;
        };
        ConfigResult problem;
        const size_t eq = line.find('=');
        // Without '=' the key is empty, but the missing '=' is tested before the key, so the
        // message names the real cause.
        const std::string_view key = Trim(line.substr(0, eq == std::string_view::npos ? 0 : eq));
        if (line.find('\0') != std::string_view::npos) {
            problem = {ConfigStatus::kSyntaxError, line_no, where("contains a NUL byte")};
        } else if (eq == std::string_view::npos) {
            problem = {ConfigStatus::kSyntaxError, line_no, where("expected `key = value`")};
        } else if (!IsValidKey(key)) {
            problem = {ConfigStatus::kSyntaxError, line_no,
                       where("a key is letters, digits, '_', '.' or '-'")};
        } else {
            for (const auto& entry : parsed) {
                if (entry.first != key) continue;
                problem = {ConfigStatus::kDuplicateKey, line_no,
                           where("the key " + std::string(key) + " is given twice")};
                // The first entry stays in `parsed` for now, so a third line with the same key is
                // still recognised as a repeat.
                twice.emplace_back(key);
            }
        }
        if (!problem.ok()) {
            if (!problems) return problem;
            problems->push_back(std::move(problem));
            continue;
        }
        // Only the first '=' separates: "url = a=b" stores "a=b" under "url".
        parsed.emplace_back(std::string(key), std::string(Trim(line.substr(eq + 1))));
    }
    // Drops the first occurrence of repeated keys too. From a=1, b=2, a=3, a=4 the last two lines
    // are reported and only b remains. A strict reading returned at the repeat, so `twice` is
    // empty for it here.
    std::erase_if(parsed, [&twice](const auto& entry) {
        return std::find(twice.begin(), twice.end(), entry.first) != twice.end();
    });
    return {};
}

std::string Config::Serialize(std::string_view header) const {
    std::string out;
    size_t start = 0;
    // Each header line gets its own "# ", so that it reads back as a comment: "x\ny" becomes two
    // comment lines. A closing line break adds no empty one.
    while (start < header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string_view::npos) end = header.size();
        out += "# ";
        out += header.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    for (const auto& [key, value] : entries_) {
        out += key;
        out += " = ";
        out += value;
        out += '\n';
    }
    return out;
}

ConfigResult Config::SaveFile(const std::filesystem::path& path, std::string_view header) const {
    std::string error;
    if (!WriteFileAtomic(path, Serialize(header), &error, FileAccess::OwnerOnly))
        return {ConfigStatus::kWriteFailed, 0, error};
    return {};
}

bool Config::Has(std::string_view key) const {
    return Get(key).has_value();
}

std::optional<std::string> Config::Get(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key) return v;
    }
    return std::nullopt;
}

std::string Config::GetString(std::string_view key, std::string_view fallback) const {
    auto value = Get(key);
    // A key present with an empty value gives the empty text, not the fallback.
    return value ? *value : std::string(fallback);
}

std::optional<int64_t> Config::GetIntStrict(std::string_view key) const {
    auto value = Get(key);
    if (!value || value->empty()) return std::nullopt;
    int64_t result = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    auto [ptr, ec] = std::from_chars(begin, end, result);
    // from_chars stops at the first character that does not fit, so "12x" leaves ptr before the
    // end. Overflow sets ec; a leading '+' or blank is refused, a '-' is accepted.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return result;
}

int64_t Config::GetInt(std::string_view key, int64_t fallback) const {
    return GetIntStrict(key).value_or(fallback);
}

bool Config::Set(std::string_view key, std::string_view value) {
    if (!IsValidKey(key)) return false;
    // A line break would split the entry over two lines, and ParseLines refuses a line with a NUL.
    if (value.find_first_of("\r\n") != std::string_view::npos ||
        value.find('\0') != std::string_view::npos) {
        return false;
    }
    // Blanks at either end would be trimmed away on reading.
    if (Trim(value) != value) return false;
    // Replacing in place keeps the key unique and its position in the saved file.
    for (auto& [k, v] : entries_) {
        if (k == key) {
            v = std::string(value);
            return true;
        }
    }
    entries_.emplace_back(std::string(key), std::string(value));
    return true;
}

}  // namespace pellumo::common
