// SPDX-License-Identifier: Apache-2.0
#include "services/online_seams.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/settings.h"
#include "ui/guest_name.h"

namespace pellumo::services {
namespace {

// Names are UTF-8; a name of one Chinese character is still one character.
size_t CharacterCount(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top two bits and are skipped, so the bytes E4 BD
    // A0 add one to the count, not three.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void SignedOutOnline::StartupGooglePlayServiceDo() {
    engine_.log.Info("Authentication failed");
}

int32_t SignedOutOnline::GetTotalWinCountToReport() const {
    // The floor of 0 keeps a negative stored value from being reported as a count.
    return std::max(0,
                    engine::Settings(engine_.preferences).GetSwitchValue(_iSwitch_iCompletion, 0));
}

int32_t SignedOutOnline::GetBestScorePast() const {
    return std::max(0,
                    engine::Settings(engine_.preferences).GetSwitchValue(_iSwitch_iBestTimePas, 0));
}

std::string SignedOutOnline::GetUserName() const {
    const engine::Preferences* prefs = engine_.preferences;
    if (!prefs) return "-";
    const std::string registered = prefs->GetString(kPrefUserName, "");
    // Counted in characters, not bytes: a registered name of one three-byte character gives 1,
    // fails this test and falls through to the guest name.
    if (CharacterCount(registered) > 1) return registered;
    const std::string guest = prefs->GetString(kPrefGuestUserName, "");
    if (ui::LooksLikeGuestName(guest)) return guest;
    return "-";
}

}  // namespace pellumo::services
