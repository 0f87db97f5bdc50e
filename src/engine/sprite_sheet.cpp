// SPDX-License-Identifier: Apache-2.0
#include "engine/sprite_sheet.h"

#include <sstream>

namespace pellumo::engine {

// Reads a sheet's text index into a list of sprites and a map from name to list position, and
// turns pixel sizes into world units. One bad line rejects the whole index.
std::optional<SpriteSheet> SpriteSheet::Parse(const std::string& text, std::string* error) {
    SpriteSheet sheet;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SpriteEntry e;
        std::string extra;
        // Exactly five fields are taken: reading a sixth into `extra` is an error, as is a
        // repeated name.
        if (!(fields >> e.name >> e.x >> e.y >> e.w >> e.h) || (fields >> extra) || e.w <= 0 ||
            e.h <= 0 || e.x < 0 || e.y < 0 || sheet.byName.count(e.name)) {
            if (error) *error = "sprite index line " + std::to_string(lineNo) + " is not valid";
            return std::nullopt;
        }
        sheet.byName[e.name] = static_cast<int>(sheet.sprites.size());
        sheet.sprites.push_back(e);
    }
    if (sheet.sprites.empty()) {
        if (error) *error = "sprite index lists no sprite";
        return std::nullopt;
    }
    return sheet;
}

Vec2 SpriteSheet::WorldSize(int index) const {
    // The -1 that Find gives for an unknown name ends here too. At 120 pixels a unit, 240 by 60
    // pixels gives 2 by 0.5.
    if (index < 0 || index >= static_cast<int>(sprites.size())) return {};
    return {sprites[index].w / pixelsPerUnit, sprites[index].h / pixelsPerUnit};
}

}  // namespace pellumo::engine
