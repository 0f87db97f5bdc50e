// SPDX-License-Identifier: Apache-2.0
// One way to read a command line, for the game and for pellumo-server:
// options declared one a line, each a flag or a flag with one value, and
// applied in the order given.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::common {

class CommandLine {
  public:
    // What is wrong with an option's value, or empty when it was applied.
    using Apply = std::function<std::string(const std::string& value)>;

    // An option without a value; `alias` is a second name ("-h").
    CommandLine& Flag(std::string_view name, std::function<void()> apply);
    CommandLine& Flag(std::string_view name, std::string_view alias, std::function<void()> apply);
    // One whose value is the next argument; `needs` is the error when there
    // is none ("--seed needs a whole number").
    CommandLine& Value(std::string_view name, std::string_view needs, Apply apply);
    // A flag after which nothing more is read (--help, --version).
    CommandLine& Final(std::string_view name, std::function<void()> apply);
    CommandLine& Final(std::string_view name, std::string_view alias, std::function<void()> apply);
    // A name that is refused with `why`, to say more than "unknown".
    CommandLine& Refused(std::string_view name, std::string why);

    // Applies the arguments in order. The first error ends the reading and is
    // returned; an argument no option has gives "unknown option ARG" and
    // `unknownHint`. Empty when everything applied.
    std::string Parse(const std::vector<std::string>& args,
                      std::string_view unknownHint = {}) const;

  private:
    struct Option {
        std::string name;
        std::string alias;
        std::string needs;  // empty: a flag
        Apply apply;
        bool final = false;
    };
    std::vector<Option> options_;
};

// The whole of `text` as a number, or nothing: no blanks, no trailing text.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The same, and only within [min, max].
template <class T>
std::optional<T> ParseNumber(std::string_view text, T min, T max) {
    const auto value = ParseNumber<T>(text);
    if (!value || !(*value >= min && *value <= max)) return std::nullopt;
    return value;
}

}  // namespace pellumo::common
