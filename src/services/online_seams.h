#pragma once

#include <cstdint>
#include <string>

#include "engine/preferences.h"

// The operations of the score-centre client (`MyScoreCenter`) and of the
// Play Games client that app services and advertising call, in one place.
// Until those clients exist, each does here what it does for a player who
// is signed in nowhere; the online clients replace these bodies, and
// nothing else here needs to change.
namespace pellumo::services::online {

// `MainCameraController.IsScoreSentToGooglePlay`: results go to Play Games
// only while signed in there, which no one is yet.
bool IsScoreSentToGooglePlay();

// `MyDeze.StartupGooglePlayServiceDo`: sign-in answers "failed" and logs so.
void StartupGooglePlayServiceDo();

// `MyScoreCenter.CheckUserLogin`: nothing to catch up without a sign-in.
void CheckUserLogin();

// `MyScoreCenter.GetTotalWinCountToReport` and `GetBestScorePast`: what the
// settings keep from earlier runs (1068 and 1067), as the client's offline
// load reads them; nothing goes unreported yet.
int32_t GetTotalWinCountToReport(const engine::Preferences* prefs);
int32_t GetBestScorePast(const engine::Preferences* prefs);

// `MyScoreCenter.GetUserName`: the registered name ("username") when it is
// longer than one character, else the stored guest name ("guestusername")
// when it looks like one, else "-".
std::string GetUserName(const engine::Preferences* prefs);

}  // namespace pellumo::services::online
