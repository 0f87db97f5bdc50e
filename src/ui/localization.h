// SPDX-License-Identifier: Apache-2.0
// Texts of the interface in the player's language.
//
// A language file is UTF-8 text, one entry a line:
//
//     key<TAB>text
//
// Blank lines and lines starting with '#' are ignored, a leading byte-order mark and a CR before
// the line break are tolerated (files edited on Windows). In keys and texts "\n" stands for a line
// break, "\t" for a tab and "\\" for a backslash; any other backslash sequence is a damaged file.
//
// A text is a format template for Format():
//   - "%@", "%d" (in fact '%' followed by any one character) are the positions {0}, {1} ... in the
//     order they appear, the printf-like form most of our texts are written in;
//   - "{0}", "{1}" ... may be written directly instead, which lets a translation put the arguments
//     in another order; one text uses one style or the other, never both;
//   - "%%" is a literal '%', "{{" and "}}" are literal braces.
//
// Everything here is plain data: no platform, no drawing, and no exception leaves the API. The
// language a game shows is its own Localizer, never a process-wide table, so two games in one
// process can show two languages.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellumo {

enum class Language { English, ChineseSimplified, ChineseTraditional };

// "en", "zh-CHS", "zh-CHT": the names of the language files and of the languages in logs.
std::string_view LanguageCode(Language language);

// The file that holds a language's texts inside the language folder, e.g. "zh-CHS.tsv".
std::string LanguageFileName(Language language);

// Every language we ship, English first.
std::span<const Language> AllLanguages();

// The interface language for what the system reports as its language. Accepts locale names as the
// platforms give them ("zh_TW.UTF-8", "zh-Hant-HK", "zh-CN", "en_US"), the names
// "ChineseSimplified" and "ChineseTraditional", and our own codes. Chinese with the Traditional
// script, or from Taiwan, Hong Kong or Macau, gets Traditional; any other Chinese gets Simplified;
// everything else English, the only other language we have.
Language LanguageForSystem(std::string_view systemLanguage);

// What is wrong with a language file, for the log.
struct LocalizationError {
    std::string source;  // file name, or what the caller called the text
    int line = 0;        // 1-based; 0 when the problem is not on one line (unreadable file)
    std::string message;

    std::string ToString() const;
};

// '%' followed by one character becomes the next of {0}, {1} ...; "%%" becomes '%'. Braces are
// left as they are: they already speak the template language.
std::string ConvertPlaceholders(std::string_view text);

// The positions a template refers to, in the order they appear ("{1} of {0}" gives 1, 0). Returns
// nothing when the template is malformed: a lone brace, or an empty or non-numeric position.
std::optional<std::vector<int>> TemplatePositions(std::string_view pattern);

// Puts args[k] in place of {k}; "{{" and "}}" become single braces. A position without an argument
// and anything malformed stays as written, so a broken text still shows something readable.
std::string FormatArgs(std::string_view pattern, std::span<const std::string> args);

namespace detail {
inline std::string FormatArgText(std::string_view s) {
    return std::string(s);
}
inline std::string FormatArgText(const char* s) {
    return s ? std::string(s) : std::string();
}
inline std::string FormatArgText(const std::string& s) {
    return s;
}
template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char>) std::string FormatArgText(T value) {
    return std::to_string(value);
}
}  // namespace detail

// Format("{0} ({1})", L("Hint"), 2): texts and numbers as arguments.
template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    const std::vector<std::string> texts{detail::FormatArgText(args)...};
    return FormatArgs(pattern, texts);
}

struct LocalizationLoad;

// One language's texts by key. A value: copy it, compare it, keep it.
class Localization {
  public:
    Localization() = default;

    // Reads a language file's contents; `source` only names it in the error.
    static LocalizationLoad Parse(std::string_view contents, std::string_view source);
    // Reads a language file from disk.
    static LocalizationLoad Load(const std::filesystem::path& file);

    // The text of a key as written in the file (escapes resolved, placeholders untouched), or
    // nothing for an unknown key.
    const std::string* Find(std::string_view key) const;

    // The template to show for a key: its text with the placeholders turned into positions, or
    // the key itself, unchanged, when this language has no text for it.
    std::string Lookup(std::string_view key) const;

    std::size_t size() const { return texts_.size(); }
    bool empty() const { return texts_.empty(); }
    const std::map<std::string, std::string, std::less<>>& Entries() const { return texts_; }

    // Every character the texts of this language use, sorted, without line breaks and tabs: what
    // a font has to be able to draw. Arguments filled in at run time (names, numbers) and texts
    // written in code are not in here.
    std::vector<char32_t> Codepoints() const;

    bool operator==(const Localization&) const = default;

  private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// The outcome of loading a language: the table, or what is wrong with the file.
struct LocalizationLoad {
    std::optional<Localization> table;
    LocalizationError error;  // meaningful only without a table

    explicit operator bool() const { return table.has_value(); }
};

// Loads `language` from the language folder.
LocalizationLoad LoadLanguage(const std::filesystem::path& folder, Language language);

// The language the game shows, and why it may not be the one asked for.
struct LanguageChoice {
    Language requested = Language::English;
    Language language = Language::English;  // what is shown: `requested`, or English after a fault
    std::vector<LocalizationError> problems;  // files that could not be read, for the log
};

// Chooses the language for `systemLanguage` and loads it from `folder`. A damaged or missing file
// falls back to English, and a damaged English to no table at all, in which case every key shows
// as itself: the game stays playable whatever happened to its files.
LanguageChoice LoadLocalLanguage(const std::filesystem::path& folder,
                                 std::string_view systemLanguage, Localization* table);

// The language one game shows. Its context owns it, and each scene and controller that shows
// texts is handed it when it is made. Used from the main thread.
class Localizer {
  public:
    // No table yet: every key shows as itself.
    Localizer() = default;
    explicit Localizer(Localization table) : table_(std::move(table)) {}
    // Scenes keep a reference to it: it stays where it was made.
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // LoadLocalLanguage, and the table it gives made this game's.
    LanguageChoice Load(const std::filesystem::path& folder, std::string_view systemLanguage);
    void Set(Localization table) { table_ = std::move(table); }
    const Localization& Table() const { return table_; }

    // This game's template for a key, or the key itself (see Localization::Lookup).
    std::string Localize(std::string_view key) const { return table_.Lookup(key); }

    // The template to format for a key: this game's text, or, for a key it has no text for, the
    // key with its "%@" and "%d" turned into positions, so that formatting works the same in
    // every language.
    std::string LocalizedTemplate(std::string_view key) const;

  private:
    Localization table_;
};

}  // namespace pellumo
