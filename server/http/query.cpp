// SPDX-License-Identifier: Apache-2.0
#include "server/http/query.h"

namespace pellumo::server {

namespace {

// Splits a raw query into decoded keys and still-escaped values, and decodes a value only when a
// caller asks for it. Query::Parse refuses broken escapes, repeated keys and too many keys, so the
// lookups work on checked items. Form and Verbatim both find the value through Raw and decode it
// with PercentDecode, differing only in what '+' becomes.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow the '%': "%4" fails as 2 >= 2, while "%41" passes and
            // gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string_view QueryOfTarget(std::string_view target) {
    const size_t q = target.find('?');
    return q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
}

std::optional<Query> Query::Parse(std::string_view raw, Error* error) {
    auto fail = [&](Error e) -> std::optional<Query> {
        if (error) *error = e;
        return std::nullopt;
    };
    Query query;
    size_t pos = 0;
    while (pos <= raw.size()) {
        size_t end = raw.find('&', pos);
        if (end == std::string_view::npos) end = raw.size();
        const std::string_view item = raw.substr(pos, end - pos);
        // After the last item this is size + 1, which ends the loop.
        pos = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string_view raw_key = item.substr(0, eq);
        const std::string_view raw_value =
            eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
        auto key = PercentDecode(raw_key, true);
        // The value is decoded only to check it. Form and Verbatim therefore return nothing only
        // for an absent key.
        if (!key || !PercentDecode(raw_value, false)) return fail(Error::kBadEscape);
        // Compares decoded keys, so "ab=1&a%62=2" is a repeat.
        if (query.Has(*key)) return fail(Error::kDuplicateKey);
        if (query.items_.size() >= kMaxKeys) return fail(Error::kTooManyKeys);
        query.items_.emplace_back(std::move(*key), std::string(raw_value));
    }
    if (error) *error = Error::kNone;
    return query;
}

const std::string* Query::Raw(std::string_view key) const {
    for (const auto& [k, v] : items_) {
        if (k == key) return &v;
    }
    return nullptr;
}

std::optional<std::string> Query::Form(std::string_view key) const {
    const std::string* raw = Raw(key);
    if (!raw) return std::nullopt;
    // A raw "a+b%2B" gives "a b+" here and "a+b+" from Verbatim.
    return PercentDecode(*raw, true);
}

std::optional<std::string> Query::Verbatim(std::string_view key) const {
    const std::string* raw = Raw(key);
    if (!raw) return std::nullopt;
    return PercentDecode(*raw, false);
}

}  // namespace pellumo::server
