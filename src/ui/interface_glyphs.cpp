#include "ui/interface_glyphs.h"

namespace pellumo::ui {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Base() {
    std::string out;
    for (char c = 0x20; c < 0x7F; ++c) out.push_back(c);
    out += kCodeSymbols;
    return out;
}

}  // namespace

std::string InterfaceGlyphs(const Localization& table) {
    std::string out = Base();
    for (char32_t c : table.Codepoints()) AppendUtf8(out, c);
    return out;
}

std::string InterfaceGlyphsFor(const std::filesystem::path& languageFolder,
                               std::string_view systemLanguage) {
    auto load = LoadLanguage(languageFolder, LanguageForSystem(systemLanguage));
    return load ? InterfaceGlyphs(*load.table) : Base();
}

}  // namespace pellumo::ui
