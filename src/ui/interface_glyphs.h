// SPDX-License-Identifier: Apache-2.0
// The characters the interface font has to draw.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ui/localization.h"

namespace pellumo::ui {

// Symbols our own code puts into texts, next to what the language files
// hold: the demo's "▶", ellipses and dashes in messages.
inline constexpr std::string_view kCodeSymbols = "▶…–—·×“”‘’";

// UTF-8 text of every character of `table`, printable ASCII and
// kCodeSymbols: what the interface font atlas is built with.
std::string InterfaceGlyphs(const Localization& table);

// The same for the language the game will show for the system language
// (English when that language's file is damaged), read from the language
// folder; printable ASCII and the symbols alone when no file can be read
// (the game then shows the keys).
std::string InterfaceGlyphsFor(const std::filesystem::path& languageFolder,
                               std::string_view systemLanguage);

}  // namespace pellumo::ui
