// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the layering tests read out of a source: its #include lines, and how
// a finding is reported.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace source_scan {

struct Finding {
    std::string where;  // file:line
    std::string what;
};

inline std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const auto& f : findings) out += "  " + f.where + ": " + f.what + "\n";
    return out;
}

struct Include {
    std::string header;
    bool angled = false;  // <...> rather than "..."
    int line = 0;
};

inline std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Every #include of a source, as the preprocessor reads it ("#  include" too).
inline std::vector<Include> Includes(std::string_view text) {
    std::vector<Include> out;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string_view l = SkipBlanks(line);
        if (!l.starts_with('#')) continue;
        l = SkipBlanks(l.substr(1));
        if (!l.starts_with("include")) continue;
        l = SkipBlanks(l.substr(7));
        if (l.size() < 2 || (l.front() != '<' && l.front() != '"')) continue;
        const char close = l.front() == '<' ? '>' : '"';
        const size_t end = l.find(close, 1);
        if (end == std::string_view::npos) continue;
        out.push_back({std::string(l.substr(1, end - 1)), close == '>', number});
    }
    return out;
}

// A case of a checker's own test: a source of `folder` and how many of its
// lines the checker should find.
struct IncludeCase {
    const char* folder;
    const char* text;
    size_t findings;
};

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool IsSource(const std::filesystem::path& file) {
    const auto ext = file.extension();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace source_scan
