// SPDX-License-Identifier: Apache-2.0
// The application icon: a tile of 中, in the hicolor theme's sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "faces.hpp"

namespace pellumo::tiles {

inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Straight-alpha RGBA8, size × size: the tile stands the full height, centred.
std::vector<uint8_t> DrawIcon(int size, FaceFonts& fonts);

// Writes OUT/hicolor/NxN/apps/NAME.png for every size and
// OUT/hicolor/scalable/apps/NAME.svg; false with `error`
// set when a file cannot be written.
bool WriteIcons(const std::filesystem::path& out, const std::string& name, FaceFonts& fonts,
                std::string* error);

}  // namespace pellumo::tiles
