#include "services/online_seams.h"

#include <algorithm>

#include "board/qipan.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace pellumo::services::online {

bool IsScoreSentToGooglePlay() {
    return false;
}

void StartupGooglePlayServiceDo() {
    engine::Log("Authentication failed");
}

void CheckUserLogin() {}

int32_t GetTotalWinCountToReport(const engine::Preferences* prefs) {
    return std::max(0, Qipan::GetSwitchValue(prefs, 1068, 0));
}

int32_t GetBestScorePast(const engine::Preferences* prefs) {
    return std::max(0, Qipan::GetSwitchValue(prefs, 1067, 0));
}

namespace {

// Names are UTF-8; a name of one Chinese character is still one character.
size_t CharacterCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string GetUserName(const engine::Preferences* prefs) {
    if (!prefs) return "-";
    const std::string registered = prefs->GetString("username", "");
    if (CharacterCount(registered) > 1) return registered;
    const std::string guest = prefs->GetString("guestusername", "");
    if (CharacterCount(guest) > 5 && guest.find("guest") != std::string::npos) return guest;
    return "-";
}

}  // namespace pellumo::services::online
