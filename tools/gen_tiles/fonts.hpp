// SPDX-License-Identifier: Apache-2.0
// Glyphs for the tile faces, from fonts that fontconfig knows about.
#pragma once

#include <SDL_ttf.h>

#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"

namespace pellumo::tiles {

struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

// The first of the families (fontconfig patterns such as "AR PL UKai CN") whose
// match covers every code point in `needed`; failing those, any installed font
// that covers them.
std::optional<FontFile> FindFont(const std::vector<std::string>& families,
                                 const std::u32string& needed);

// Lets fontconfig drop its caches; call once no lookups are left to do.
void ReleaseFontLookup();

class GlyphFont {
  public:
    GlyphFont() = default;
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;
    ~GlyphFont();

    bool Open(const FontFile& file);
    const FontFile& file() const { return file_; }

    // The glyphs of `utf8` at `pt`, thickened by `bold` canvas pixels, cropped to
    // their inked area.
    Mask Render(const std::string& utf8, int pt, int bold);

    // The point size at which the inked area of `utf8` just fits w × h canvas pixels.
    int FitSize(const std::string& utf8, float w, float h, int bold);

  private:
    TTF_Font* font_ = nullptr;
    FontFile file_;
};

}  // namespace pellumo::tiles
