// SPDX-License-Identifier: Apache-2.0
#include "ui/guest_name.h"

namespace pellumo::ui {

bool LooksLikeGuestName(std::string_view text) {
    // Anything holding "guest" has at least five characters; more than five
    // bytes then means more than five characters too.
    return text.size() > 5 && text.find("guest") != std::string_view::npos;
}

}  // namespace pellumo::ui
