#include "services/online_seams.h"

#include <algorithm>

#include "board/qipan.h"
#include "engine/log.h"
#include "ui/guest_name.h"

namespace pellumo::services {

void OfflineSeams::StartupGooglePlayServiceDo() {
    engine::Log("Authentication failed");
}

int32_t OfflineSeams::GetTotalWinCountToReport() const {
    return std::max(0, Qipan::GetSwitchValue(prefs_, 1068, 0));
}

int32_t OfflineSeams::GetBestScorePast() const {
    return std::max(0, Qipan::GetSwitchValue(prefs_, 1067, 0));
}

size_t CharacterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool HasRegisteredName(const engine::Preferences* prefs) {
    return prefs && CharacterCount(prefs->GetString("username", "")) > 1;
}

std::string StoredUserName(const engine::Preferences* prefs) {
    if (!prefs) return "-";
    const std::string registered = prefs->GetString("username", "");
    if (CharacterCount(registered) > 1) return registered;
    const std::string guest = prefs->GetString("guestusername", "");
    if (ui::LooksLikeGuestName(guest)) return guest;
    return "-";
}

}  // namespace pellumo::services
