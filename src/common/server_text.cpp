// SPDX-License-Identifier: Apache-2.0
#include "common/server_text.h"

#include "common/text.h"
#include "common/utf8.h"

namespace pellumo::common {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// C0, DEL and C1 (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F" in UTF-8).
bool IsControlAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    return c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

bool IsLetterAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Beyond ASCII, anything from U+00C0 on is taken as a letter: the
    // languages the game speaks have their letters there.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC3 && c < 0xF8);
}

}  // namespace

std::optional<std::string> ShowableServerText(std::string_view text, size_t maxChars) {
    text = Trim(text);
    if (maxChars == 0 || !IsValidUtf8(text)) return std::nullopt;
    std::string out;
    bool letter = false, blank = false;
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (IsControlAt(text, i)) return std::nullopt;
        letter = letter || IsLetterAt(text, i);
        if (IsContinuation(static_cast<unsigned char>(c))) {
            if (chars <= maxChars) out += c;
            continue;
        }
        if (blank) {
            ++chars;
            if (chars <= maxChars) out += ' ';
            blank = false;
        }
        ++chars;
        if (chars <= maxChars) out += c;
    }
    if (!letter) return std::nullopt;
    if (chars > maxChars) {
        // Back to the end of the first maxChars - 1 characters, then "…".
        size_t keep = 0, seen = 0;
        for (; keep < out.size(); ++keep) {
            if (IsContinuation(static_cast<unsigned char>(out[keep]))) continue;
            if (seen++ == maxChars - 1) break;
        }
        out.resize(keep);
        out += "\xE2\x80\xA6";
    }
    return out;
}

bool IsShowableName(std::string_view name, size_t maxBytes) {
    if (name.empty() || name.size() > maxBytes || !IsValidUtf8(name)) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (IsControlAt(name, i)) return false;
    return true;
}

std::string NameForPlace(std::string_view name, size_t maxBytes, size_t maxChars) {
    if (!IsShowableName(name, maxBytes) || maxChars == 0) return "?";
    size_t chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(name[i]))) continue;
        if (++chars == maxChars) {
            // Character maxChars starts here: it fits only if it is the last.
            size_t next = i + 1;
            while (next < name.size() && IsContinuation(static_cast<unsigned char>(name[next])))
                ++next;
            if (next == name.size()) return std::string(name);
            return std::string(name.substr(0, i)) + "\xE2\x80\xA6";
        }
    }
    return std::string(name);
}

}  // namespace pellumo::common
