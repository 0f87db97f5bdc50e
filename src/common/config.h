// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellumo::common {

// What went wrong with a configuration file, with the line for syntax errors.
enum class ConfigStatus {
    kOk,
    kNotFound,
    kUnreadable,
    kTooLarge,
    kSyntaxError,
    kDuplicateKey,
    kWriteFailed,
};

struct ConfigResult {
    ConfigStatus status = ConfigStatus::kOk;
    int line = 0;         // 1-based, for syntax errors and duplicates
    std::string message;  // for people: names the file, the line and the problem

    bool ok() const { return status == ConfigStatus::kOk; }
};

// A `key = value` text file shared by the game and the server.
//
//   # a comment (only whole lines: values may contain '#')
//   server_url = http://127.0.0.1:8746
//
// Keys are letters, digits, '_', '.' and '-'; the value is the rest of the
// line with blanks trimmed at both ends. A key given twice is an error rather
// than a silent override, so a damaged file is noticed. Nothing here throws.
class Config {
  public:
    // On failure the current entries stay as they were.
    ConfigResult LoadFile(const std::filesystem::path& path);
    ConfigResult Parse(std::string_view text, std::string_view source_name = "config");
    // The same, but a line that does not read is left out rather than the
    // whole file: every other line's entry is kept, and each line left out
    // is one problem, in the file's order. A key given twice is kept by
    // neither line, since which of the two was meant cannot be known. A
    // file that cannot be read at all is one problem without a line.
    std::vector<ConfigResult> LoadFileKeepingWhatReads(const std::filesystem::path& path);
    std::vector<ConfigResult> ParseKeepingWhatReads(std::string_view text,
                                                    std::string_view source_name = "config");

    // Writes every entry (comments of a loaded file are not kept) through a
    // temporary file that is renamed over the target, readable by the owner
    // only, because the file holds secrets.
    ConfigResult SaveFile(const std::filesystem::path& path, std::string_view header = {}) const;
    std::string Serialize(std::string_view header = {}) const;

    bool Has(std::string_view key) const;
    std::optional<std::string> Get(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    // The fallback also when the value is not a whole decimal integer.
    int64_t GetInt(std::string_view key, int64_t fallback) const;
    std::optional<int64_t> GetIntStrict(std::string_view key) const;

    // False (and nothing changed) for a key of other characters or a value
    // with a line break, which could not be read back.
    bool Set(std::string_view key, std::string_view value);

    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

    static bool IsValidKey(std::string_view key);

    static constexpr size_t kMaxFileSize = 1 << 20;

  private:
    // Reads `text` into `parsed`; stops at the first problem unless
    // `problems` is given, which then collects every one.
    static ConfigResult ParseLines(std::string_view text, std::string_view source_name,
                                   std::vector<std::pair<std::string, std::string>>& parsed,
                                   std::vector<ConfigResult>* problems);
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace pellumo::common
