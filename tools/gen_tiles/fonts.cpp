// SPDX-License-Identifier: Apache-2.0
#include "fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>

namespace pellumo::tiles {

namespace {

// Finds an installed font through fontconfig and turns text into cropped coverage masks with
// SDL_ttf. FindFont builds the patterns, MatchCovering resolves each to an installed font and
// drops it unless it holds all the needed code points, and the FontFile that comes out is what
// GlyphFont::Open loads. Open must have succeeded before Render or FitSize, which use the font
// handle without checking it. Render sets the size and outline on that shared handle at the start
// of each call, so no call depends on the settings of the one before.
bool Covers(FcPattern* font, const std::u32string& needed) {
    FcCharSet* set = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch) return false;
    for (char32_t c : needed) {
        if (!FcCharSetHasChar(set, static_cast<FcChar32>(c))) return false;
    }
    return true;
}

// The strings fontconfig returns belong to the pattern, so they are copied into the FontFile and
// outlive its destruction. Only the path is required; a missing index stays 0 and a missing family
// stays empty.
std::optional<FontFile> FileOf(FcPattern* font) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
    FontFile f;
    f.path = reinterpret_cast<const char*>(path);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
        f.family = reinterpret_cast<const char*>(family);
    }
    return f;
}

// Edits the pattern in place but leaves it for the caller to destroy. FcFontMatch returns the
// nearest font even when the named family is not installed, so the coverage test decides, and the
// reported family may differ from the one asked for.
std::optional<FontFile> MatchCovering(FcPattern* pattern, const std::u32string& needed) {
    // Both substitutions have to run before FcFontMatch, which expects a pattern already completed
    // by them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFile> found;
    if (match != nullptr) {
        if (Covers(match, needed)) found = FileOf(match);
        FcPatternDestroy(match);
    }
    return found;
}

}  // namespace

std::optional<FontFile> FindFont(const std::vector<std::string>& families,
                                 const std::u32string& needed) {
    if (FcInit() == FcFalse) return std::nullopt;
    for (const std::string& family : families) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        // A name that does not parse is skipped, so the remaining families still get their turn.
        if (pattern == nullptr) continue;
        std::optional<FontFile> found = MatchCovering(pattern, needed);
        FcPatternDestroy(pattern);
        if (found) return found;
    }
    // Nothing we asked for by name: ask for the characters themselves.
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    for (char32_t c : needed) FcCharSetAddChar(set, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    // The pattern keeps its own reference to the set, so ours can go now.
    FcCharSetDestroy(set);
    // The character set only steers the matching, so this result has to pass the coverage test
    // too.
    std::optional<FontFile> found = MatchCovering(pattern, needed);
    FcPatternDestroy(pattern);
    return found;
}

void ReleaseFontLookup() {
    FcFini();
}

GlyphFont::~GlyphFont() {
    if (font_ != nullptr) TTF_CloseFont(font_);
}

bool GlyphFont::Open(const FontFile& file) {
    // The 64 is only a starting size; Render sets its own each time.
    font_ = TTF_OpenFontIndex(file.path.c_str(), 64, file.index);
    if (font_ == nullptr) return false;
    TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
    file_ = file;
    return true;
}

namespace {

// Reads outside the surface, or from no surface, give 0. Render relies on this to sample the body
// at shifted coordinates and to do without a rim. Alpha is the top byte of each 32-bit pixel.
float AlphaAt(const SDL_Surface* s, int x, int y) {
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0.0f;
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    uint32_t px = 0;
    std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
    return static_cast<float>(px >> 24) / 255.0f;
}

}  // namespace

Mask GlyphFont::Render(const std::string& utf8, int pt, int bold) {
    const SDL_Color white{255, 255, 255, 255};
    TTF_SetFontSize(font_, pt);
    TTF_SetFontOutline(font_, 0);
    SDL_Surface* body = TTF_RenderUTF8_Blended(font_, utf8.c_str(), white);
    SDL_Surface* rim = nullptr;
    if (bold > 0) {
        // The brush face is drawn with fine strokes; a stroked copy under the glyph
        // keeps them from thinning out to nothing on a phone-sized tile.
        TTF_SetFontOutline(font_, bold);
        rim = TTF_RenderUTF8_Blended(font_, utf8.c_str(), white);
        TTF_SetFontOutline(font_, 0);
    }
    Mask full;
    if (body != nullptr) {
        // The outlined copy is larger by `bold` on each side, so with bold 3 the body's pixel (0,
        // 0) lands on (3, 3) of the rim.
        const int off = rim != nullptr ? bold : 0;
        full.w = rim != nullptr ? rim->w : body->w;
        full.h = rim != nullptr ? rim->h : body->h;
        full.a.assign(static_cast<size_t>(full.w) * full.h, 0.0f);
        SDL_LockSurface(body);
        if (rim != nullptr) SDL_LockSurface(rim);
        for (int y = 0; y < full.h; ++y) {
            for (int x = 0; x < full.w; ++x) {
                full.a[static_cast<size_t>(y) * full.w + x] =
                    std::max(AlphaAt(body, x - off, y - off), AlphaAt(rim, x, y));
            }
        }
        if (rim != nullptr) SDL_UnlockSurface(rim);
        SDL_UnlockSurface(body);
    }
    if (body != nullptr) SDL_FreeSurface(body);
    if (rim != nullptr) SDL_FreeSurface(rim);

    // The box starts inside out; if no pixel has ink, x1 stays -1 and the result is an empty mask.
    // A failed body render ends the same way.
    int x0 = full.w, y0 = full.h, x1 = -1, y1 = -1;
    for (int y = 0; y < full.h; ++y) {
        for (int x = 0; x < full.w; ++x) {
            if (full.at(x, y) > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    Mask out;
    if (x1 < 0) return out;
    out.w = x1 - x0 + 1;
    out.h = y1 - y0 + 1;
    out.a.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            out.a[static_cast<size_t>(y) * out.w + x] = full.at(x + x0, y + y0);
        }
    }
    return out;
}

// Measures the ink once at size 200, scales to the box, then steps down until a real render fits.
// Ink of 180 × 150 in a 90 × 90 box with bold 3 leaves 84 of room, and 200 * 84 / 180 gives 93 to
// start from.
int GlyphFont::FitSize(const std::string& utf8, float w, float h, int bold) {
    const int reference = 200;
    const Mask m = Render(utf8, reference, 0);
    // Text without ink has no size to scale by, so the reference size is returned.
    if (m.w == 0) return reference;
    const float room_w = std::max(w - 2.0f * static_cast<float>(bold), 1.0f);
    const float room_h = std::max(h - 2.0f * static_cast<float>(bold), 1.0f);
    int pt = static_cast<int>(
        std::floor(static_cast<float>(reference) *
                   std::min(room_w / static_cast<float>(m.w), room_h / static_cast<float>(m.h))));
    // Hinting makes the inked size not quite proportional to the point size.
    while (pt > 4) {
        const Mask t = Render(utf8, pt, bold);
        if (static_cast<float>(t.w) <= w && static_cast<float>(t.h) <= h) break;
        --pt;
    }
    return pt;
}

}  // namespace pellumo::tiles
