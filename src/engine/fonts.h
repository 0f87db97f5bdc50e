// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

namespace pellumo::engine {

struct FontFile {
    std::string path;
    int index = 0;  // face inside a .ttc collection
};

// Where the platform keeps its fonts: the desktop asks fontconfig, a phone
// would look in its system font folder.
class FontLocator {
  public:
    virtual ~FontLocator() = default;
    // An installed face that has every character of `mustCover` (UTF-8),
    // preferring `family`. Nothing when none is installed.
    virtual std::optional<FontFile> Find(const std::string& family,
                                         const std::string& mustCover) const = 0;
};

}  // namespace pellumo::engine
