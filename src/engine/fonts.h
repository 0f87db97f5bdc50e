#pragma once

#include <optional>
#include <string>

namespace pellumo::engine {

struct FontFile {
    std::string path;
    int index = 0;  // face inside a .ttc collection
};

// Asks fontconfig for an installed face that has every character of
// `mustCover` (UTF-8), preferring `family`. Nothing when none is installed.
std::optional<FontFile> FindFont(const std::string& family, const std::string& mustCover);

}  // namespace pellumo::engine
