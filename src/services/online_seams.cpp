#include "services/online_seams.h"

#include <algorithm>

#include "board/qipan.h"
#include "engine/log.h"

namespace pellumo::services::online {

bool IsScoreSentToGooglePlay() {
    return false;
}

void StartupGooglePlayServiceDo() {
    engine::Log("Authentication failed");
}

void CheckUserLogin() {}

int32_t GetTotalWinCountToReport() {
    return std::max(0, Qipan::GetSwitchValue(1068, 0));
}

int32_t GetBestScorePast() {
    return std::max(0, Qipan::GetSwitchValue(1067, 0));
}

}  // namespace pellumo::services::online
