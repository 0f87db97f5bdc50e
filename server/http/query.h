// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellumo::server {

// A query string split into keys and raw (still escaped) values.
//
// We do not use httplib's own parameter map: it splits a value at every '=',
// which drops the padding of the Base64 deal the game inserts unescaped, it
// always turns '+' into a blank, which corrupts that same Base64, and it keeps
// silent about repeated keys. Here a value runs from the first '=' to the next
// '&', and each caller decodes with the rule its sender used.
class Query {
  public:
    enum class Error { kNone, kBadEscape, kDuplicateKey, kTooManyKeys };

    static std::optional<Query> Parse(std::string_view raw, Error* error = nullptr);

    bool Has(std::string_view key) const { return Raw(key) != nullptr; }
    const std::string* Raw(std::string_view key) const;

    // Form decoding: %XX escapes and '+' as a blank (how names are sent).
    std::optional<std::string> Form(std::string_view key) const;
    // %XX escapes only; '+' stays '+' (values sent unescaped, such as Base64).
    std::optional<std::string> Verbatim(std::string_view key) const;

    size_t size() const { return items_.size(); }

    static constexpr size_t kMaxKeys = 32;

  private:
    std::vector<std::pair<std::string, std::string>> items_;  // decoded key, raw value
};

// Percent-decoding; no value for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_as_space);

// The part of a request target after the first '?', or empty.
std::string_view QueryOfTarget(std::string_view target);

}  // namespace pellumo::server
