// SPDX-License-Identifier: Apache-2.0
#include "common/command_line.h"

namespace pellumo::common {
namespace {

// Keeps a list of declared options and runs the matching one for each argument. Every declaration
// becomes an Option whose apply returns an error text, empty for success; Always wraps a plain
// callback into that form. The declaring methods return the object so that calls chain, and they
// must come before Parse, which only reads the list.
CommandLine::Apply Always(std::function<void()> apply) {
    return [apply = std::move(apply)](const std::string&) {
        apply();
        return std::string();
    };
}

}  // namespace

CommandLine& CommandLine::Flag(std::string_view name, std::function<void()> apply) {
    return Flag(name, {}, std::move(apply));
}

CommandLine& CommandLine::Flag(std::string_view name, std::string_view alias,
                               std::function<void()> apply) {
    options_.push_back({std::string(name), std::string(alias), {}, Always(std::move(apply))});
    return *this;
}

CommandLine& CommandLine::Value(std::string_view name, std::string_view needs, Apply apply) {
    options_.push_back({std::string(name), {}, std::string(needs), std::move(apply)});
    return *this;
}

CommandLine& CommandLine::Final(std::string_view name, std::function<void()> apply) {
    return Final(name, {}, std::move(apply));
}

CommandLine& CommandLine::Final(std::string_view name, std::string_view alias,
                                std::function<void()> apply) {
    Flag(name, alias, std::move(apply));
    // Flag has just appended the option, so back() is the one to mark.
    options_.back().final = true;
    return *this;
}

CommandLine& CommandLine::Refused(std::string_view name, std::string why) {
    options_.push_back(
        {std::string(name), {}, {}, [why = std::move(why)](const std::string&) { return why; }});
    return *this;
}

std::string CommandLine::Parse(const std::vector<std::string>& args,
                               std::string_view unknownHint) const {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const Option* option = nullptr;
        // The search does not stop at a match, so of two options with the same name the later
        // declaration wins.
        for (const Option& o : options_)
            if (arg == o.name || (!o.alias.empty() && arg == o.alias)) option = &o;
        if (!option) return "unknown option " + arg + std::string(unknownHint);
        std::string value;
        if (!option->needs.empty()) {
            // `needs` is both the error text and the sign that a value is wanted.
            if (i + 1 >= args.size()) return option->needs;
            // The next argument is taken whatever it looks like: in "--seed --help" the value is
            // "--help". Advancing i keeps it from being read as an option.
            value = args[++i];
        }
        // Options applied before the error stay applied.
        if (std::string error = option->apply(value); !error.empty()) return error;
        if (option->final) break;
    }
    return {};
}

}  // namespace pellumo::common
