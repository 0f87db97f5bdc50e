// SPDX-License-Identifier: Apache-2.0
#include "platform/desktop/fontconfig_fonts.h"

#include <fontconfig/fontconfig.h>

namespace pellumo::platform {

// Asks fontconfig for the font closest to a family name and accepts it only if it has every
// character decoded from `mustCover`. The characters go into the search pattern as a wish and are
// checked again on the result, because fontconfig's best match may be a different family or lack
// some of them. Nothing is returned when no match passes that check.
std::optional<engine::FontFile> FontconfigFonts::Find(const std::string& family,
                                                      const std::string& mustCover) const {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return std::nullopt;
    FcCharSet* cover = FcCharSetCreate();
    const auto* s = reinterpret_cast<const FcChar8*>(mustCover.data());
    int left = static_cast<int>(mustCover.size());
    // Each pass takes one UTF-8 character, so "é" moves `s` on by 2 bytes. Malformed bytes end the
    // loop, and an empty `mustCover` leaves an empty set, which any font covers.
    while (left > 0) {
        FcChar32 c;
        int n = FcUtf8ToUcs4(s, &c, left);
        if (n <= 0) break;
        FcCharSetAddChar(cover, c);
        s += n;
        left -= n;
    }
    FcPatternAddCharSet(pattern, FC_CHARSET, cover);
    // FcFontMatch expects the configuration's rules and then the defaults to have been applied to
    // the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<engine::FontFile> found;
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* has = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetIsSubset(cover, has)) {
            // `index` picks the face within a collection file and stays 0 if the match names none.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            found = engine::FontFile{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    FcCharSetDestroy(cover);
    FcPatternDestroy(pattern);
    // Fonts are looked up once at start; release fontconfig's caches.
    FcFini();
    return found;
}

}  // namespace pellumo::platform
