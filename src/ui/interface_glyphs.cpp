// SPDX-License-Identifier: Apache-2.0
#include "ui/interface_glyphs.h"
#include "common/utf8.h"

namespace pellumo::ui {
namespace {

using common::AppendUtf8;

// The loop stops before 0x7F because DEL has no glyph. The space at 0x20 is kept.
std::string Base() {
    std::string out;
    for (char c = 0x20; c < 0x7F; ++c) out.push_back(c);
    out += kCodeSymbols;
    return out;
}

}  // namespace

std::string InterfaceGlyphs(const Localization& table) {
    std::string out = Base();
    // Characters already in Base() are appended again, so the result may hold duplicates.
    for (char32_t c : table.Codepoints()) AppendUtf8(out, c);
    return out;
}

std::string InterfaceGlyphsFor(const std::filesystem::path& languageFolder,
                               std::string_view systemLanguage) {
    // The very table the game will show, fallback included.
    Localization table;
    // A failed load leaves the table empty, so the result is then Base() alone.
    LoadLocalLanguage(languageFolder, systemLanguage, &table);
    return InterfaceGlyphs(table);
}

}  // namespace pellumo::ui
