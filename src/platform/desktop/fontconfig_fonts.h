// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/fonts.h"

namespace pellumo::platform {

// The desktop's fonts, through fontconfig.
class FontconfigFonts : public engine::FontLocator {
  public:
    std::optional<engine::FontFile> Find(const std::string& family,
                                         const std::string& mustCover) const override;
};

}  // namespace pellumo::platform
