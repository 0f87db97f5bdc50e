// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace pellumo::engine {

struct SpriteEntry {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // pixels in the sheet image
};

// The index of a sheet image: sprites in sheet order, one `name x y w h` a line.
struct SpriteSheet {
    std::vector<SpriteEntry> sprites;
    std::map<std::string, int> byName;
    float pixelsPerUnit = 120.f;
    int texture = -1;  // the platform's handle of the loaded image

    // Nothing and a reason when the text is not a valid index.
    static std::optional<SpriteSheet> Parse(const std::string& text, std::string* error);
    int Find(const std::string& name) const {
        auto it = byName.find(name);
        return it == byName.end() ? -1 : it->second;
    }
    // Size in world units at scale 1.
    Vec2 WorldSize(int index) const;
};

}  // namespace pellumo::engine
