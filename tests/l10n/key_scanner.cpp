// SPDX-License-Identifier: Apache-2.0
#include "key_scanner.h"
#include "common/utf8.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>

namespace pellumo::test {
namespace {

// Collects the keys that C++ source hands as literals to the lookup functions. Scanner walks the
// text once from left to right; its methods share one cursor and one line counter, so each starts
// where the last one stopped. Run steps over comments, numbers and literals so that a call spelled
// inside them does not count, and passes to TryCall after a lookup function's name.
// FindKeyUsesInTree gathers the source files below a folder, sorts them and runs a fresh Scanner
// over each.
bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that IsHex accepts. 'F' gives 'F' - 'A' + 10 = 15.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

using common::AppendUtf8;

class Scanner {
  public:
    Scanner(std::string_view source, std::string_view fileName) : s_(source), file_(fileName) {}

    std::vector<KeyUse> Run() {
        while (i_ < s_.size()) {
            // One blank or comment goes per turn; the loop then checks the end of the text again
            // before reading a character.
            if (SkipCommentOrBlank()) continue;
            const char c = s_[i_];
            if (IsIdentStart(c)) {
                // The whole word is read before it is compared, so MyNSLocalizedString or
                // NSLocalizedStringX does not match a lookup name.
                const std::string_view word = ReadIdentifier();
                if (AtStringLiteral(word)) {
                    // Outside a call the value is dropped. Reading the literal just moves the
                    // cursor past its contents, with the prefix deciding whether it is raw.
                    ReadStringLiteral(word);
                } else if (IsLookup(word)) {
                    TryCall();
                }
            } else if (c >= '0' && c <= '9') {
                // Numbers may carry digit separators (1'000) that look like character literals.
                while (i_ < s_.size() && (IsIdentChar(s_[i_]) || s_[i_] == '.' || s_[i_] == '\''))
                    ++i_;
            } else if (c == '"') {
                ReadStringLiteral({});
            } else if (c == '\'') {
                // Without this, the quote in '"' would open a string and swallow the code after
                // it.
                SkipQuoted('\'');
            } else {
                Advance();
            }
        }
        // uses_ is a member, so a plain return would copy it. The move leaves the scanner spent:
        // Run is meant for one call per object.
        return std::move(uses_);
    }

  private:
    static bool IsLookup(std::string_view word) {
        return std::find(std::begin(kLookupFunctions), std::end(kLookupFunctions), word) !=
               std::end(kLookupFunctions);
    }

    static bool IsStringPrefix(std::string_view word) {
        static const std::set<std::string_view> prefixes = {"u8",  "u",  "U",  "L", "R",
                                                            "u8R", "uR", "UR", "LR"};
        return prefixes.count(word) != 0;
    }

    bool AtStringLiteral(std::string_view word) const {
        // The quote must touch the prefix: ReadIdentifier stopped right behind the word, and no
        // blanks are skipped here.
        return IsStringPrefix(word) && i_ < s_.size() && s_[i_] == '"';
    }

    // Needs i_ < s_.size(). Steps that may land on a line break go through here, so that line_
    // keeps up with the cursor.
    void Advance() {
        if (s_[i_] == '\n') ++line_;
        ++i_;
    }

    std::string_view ReadIdentifier() {
        const std::size_t start = i_;
        while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }

    // Skips one comment or one blank character; false when neither is here.
    bool SkipCommentOrBlank() {
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            Advance();
            return true;
        }
        // A single slash, as in a division, is no comment and stays for the caller.
        if (c != '/' || i_ + 1 >= s_.size()) return false;
        if (s_[i_ + 1] == '/') {
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            // The line break itself is left unread; the next call takes it as a blank and counts
            // it.
            return true;
        }
        if (s_[i_ + 1] == '*') {
            i_ += 2;
            while (i_ < s_.size() && !(s_[i_] == '*' && i_ + 1 < s_.size() && s_[i_ + 1] == '/'))
                Advance();
            // Steps over the closing pair, or stops at the end of the text when the comment is
            // never closed.
            i_ = std::min(s_.size(), i_ + 2);
            return true;
        }
        return false;
    }

    void SkipBlanks() {
        while (SkipCommentOrBlank()) {
        }
    }

    void SkipQuoted(char quote) {
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
            // A backslash takes the next character with it, so the middle quote of '\'' does not
            // end the literal.
            if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
            ++i_;
        }
        if (i_ < s_.size() && s_[i_] == quote) ++i_;
    }

    // Reads the literal at s_[i_] (the opening quote; `prefix` already read) and returns its value.
    std::string ReadStringLiteral(std::string_view prefix) {
        std::string value;
        if (!prefix.empty() && prefix.back() == 'R') {
            // Between the quote and the parenthesis lies the raw literal's own delimiter.
            // R"src(x)src" has "src" there, so its closing is )src" and a plain )" inside does not
            // end it.
            const std::size_t open = s_.find('(', i_);
            if (open == std::string_view::npos) {
                i_ = s_.size();
                return value;
            }
            const std::string closing = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
            const std::size_t close = s_.find(closing, open);
            // An unclosed raw literal runs to the end of the text.
            const std::size_t end = close == std::string_view::npos ? s_.size() : close;
            value = std::string(s_.substr(open + 1, end - open - 1));
            // The cursor jumps over the contents without Advance, so their line breaks are added
            // here: "x\ny" adds one.
            line_ += static_cast<int>(std::count(value.begin(), value.end(), '\n'));
            i_ = std::min(s_.size(), end + closing.size());
            return value;
        }
        ++i_;
        // A bare line break also ends the literal and stays unread, so an unclosed quote does not
        // swallow the lines below.
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n') {
            if (s_[i_] != '\\' || i_ + 1 >= s_.size()) {
                value.push_back(s_[i_++]);
                continue;
            }
            ++i_;
            const char e = s_[i_++];
            switch (e) {
                case 'n':
                    value.push_back('\n');
                    break;
                case 't':
                    value.push_back('\t');
                    break;
                case 'r':
                    value.push_back('\r');
                    break;
                case 'a':
                    value.push_back('\a');
                    break;
                case 'b':
                    value.push_back('\b');
                    break;
                case 'f':
                    value.push_back('\f');
                    break;
                case 'v':
                    value.push_back('\v');
                    break;
                case 'x': {
                    // Takes hex digits for as long as they follow: \x41 gives 4 * 16 + 1 = 65, an
                    // 'A'.
                    int v = 0;
                    while (i_ < s_.size() && IsHex(s_[i_])) v = v * 16 + HexValue(s_[i_++]);
                    value.push_back(static_cast<char>(v));
                    break;
                }
                case 'u':
                case 'U': {
                    const std::size_t digits = e == 'u' ? 4 : 8;
                    char32_t v = 0;
                    for (std::size_t k = 0; k < digits && i_ < s_.size() && IsHex(s_[i_]); ++k)
                        v = v * 16 + static_cast<char32_t>(HexValue(s_[i_++]));
                    AppendUtf8(value, v);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        // Octal escapes have at most three digits, this one and two more: \101
                        // goes 1, 8, 65 and gives 'A'.
                        int v = e - '0';
                        for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7';
                             ++k)
                            v = v * 8 + (s_[i_++] - '0');
                        value.push_back(static_cast<char>(v));
                    } else {
                        value.push_back(e);  // \\ \" \' \?
                    }
            }
        }
        if (i_ < s_.size() && s_[i_] == '"') ++i_;
        return value;
    }

    // After a lookup function's name: record the key when the call starts with a literal.
    void TryCall() {
        // Taken before blanks are skipped, so the reported line is that of the function's name
        // even if the key stands further down.
        const int callLine = line_;
        SkipBlanks();
        if (i_ >= s_.size() || s_[i_] != '(') return;
        Advance();
        // Stays empty until a literal is read, which keeps "no literal" apart from the literal "".
        std::optional<std::string> key;
        while (true) {
            SkipBlanks();
            if (i_ >= s_.size()) break;
            if (s_[i_] == '"') {
                key = key.value_or("") + ReadStringLiteral({});
                continue;
            }
            if (!IsIdentStart(s_[i_])) break;
            const std::size_t mark = i_;
            const int markLine = line_;
            const std::string_view word = ReadIdentifier();
            if (!AtStringLiteral(word)) {
                // The word is an ordinary name, so it is given back for Run to read. That is how
                // the inner call of Localize(Localize("a")) is found.
                i_ = mark;
                line_ = markLine;
                break;
            }
            key = key.value_or("") + ReadStringLiteral(word);
        }
        // Only a literal that is the whole argument is a key: ("a" + b) is not.
        if (key && i_ < s_.size() && (s_[i_] == ')' || s_[i_] == ',')) {
            // The cursor stays on the ')' or ',', so Run goes on through the other arguments and
            // finds calls nested there.
            uses_.push_back(KeyUse{*key, std::string(file_), callLine});
        }
    }

    // Both views point into the caller's text, which must outlive the scanner; each KeyUse gets
    // its own copies.
    std::string_view s_;
    std::string_view file_;
    std::size_t i_ = 0;
    int line_ = 1;
    std::vector<KeyUse> uses_;
};

bool IsCppSource(const std::filesystem::path& file) {
    static const std::set<std::string> extensions = {".h",  ".hh",  ".hpp", ".hxx", ".c",
                                                     ".cc", ".cpp", ".cxx", ".inl", ".ipp"};
    // The comparison includes the dot and is case-sensitive: "a.cpp" passes, "a.CPP" does not.
    return extensions.count(file.extension().string()) != 0;
}

}  // namespace

std::vector<KeyUse> FindKeyUses(std::string_view source, std::string_view fileName) {
    return Scanner(source, fileName).Run();
}

std::vector<KeyUse> FindKeyUsesInTree(const std::filesystem::path& folder,
                                      std::vector<std::string>& problems) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec), end;
    if (ec) {
        problems.push_back(folder.string() + ": " + ec.message());
        return {};
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            problems.push_back(folder.string() + ": " + ec.message());
            break;
        }
        if (it->is_regular_file(ec) && IsCppSource(it->path())) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the list of uses come out the same on each
    // run.
    std::sort(files.begin(), files.end());

    std::vector<KeyUse> uses;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            // An unreadable file is noted and the scan goes on with the next one.
            problems.push_back(file.string() + ": cannot be read");
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // Names are relative to the folder, with forward slashes: ui/a.cpp below src. If that
        // fails, the next line uses the path as found.
        const std::string name = std::filesystem::relative(file, folder, ec).generic_string();
        for (auto& use : FindKeyUses(text, ec ? file.generic_string() : name))
            uses.push_back(std::move(use));
    }
    return uses;
}

}  // namespace pellumo::test
