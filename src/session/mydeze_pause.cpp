// SPDX-License-Identifier: Apache-2.0
// The player's pause: the board covered, the clock held to the millisecond,
// kept beside the saved game so that a game saved paused comes back paused.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "session/mydeze.h"
#include "storage/game_record.h"
#include "ui/pause_cover.h"
#include "ui/time_options.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

// The saved game's start time, the milliseconds held, the wall time the
// clock runs from and 1 while paused, TAB-separated. Another game's entry
// (its start time differs) is left unused.
constexpr char kPauseOfSavedGameKey[] = "pauseOfSavedGame";
// The start time of the game in play when it is a relaxed one.
constexpr char kRelaxedGameKey[] = "relaxedGame";

struct KeptPause {
    double start = 0;
    int32_t carriedMs = 0;
    double runWallFrom = 0;
    bool paused = false;
};

std::optional<KeptPause> ParseKeptPause(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (fields.size() != 4) return std::nullopt;
    const auto start = ParseRecordDecimal(fields[0]);
    const auto runFrom = ParseRecordDecimal(fields[2]);
    errno = 0;
    char* end = nullptr;
    const long carried = std::strtol(fields[1].c_str(), &end, 10);
    if (!start || !runFrom || end == fields[1].c_str() || *end != '\0' || errno != 0 ||
        carried < 0 || carried > INT32_MAX || (fields[3] != "0" && fields[3] != "1"))
        return std::nullopt;
    return KeptPause{*start, static_cast<int32_t>(carried), *runFrom, fields[3] == "1"};
}

}  // namespace

bool MyDeze::Pause() {
    if (bPaused || !IsPlayingRealGame() || bDisplayingZhongzi) return false;
    iPlayMsCarried = PlayTime();
    bPaused = true;
    KeepPauseBesideSavedGame();
    ShowCurrentTime();
    toolbar_.ShowPanelString();
    return true;
}

bool MyDeze::Resume() {
    if (!bPaused) return false;
    bPaused = false;
    tRunWallFrom = Now();
    tPlaySeenFrom = E().Time();
    KeepPauseBesideSavedGame();
    ShowCurrentTime();
    toolbar_.ShowPanelString();
    return true;
}

void MyDeze::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus && ui::TimeOptionOn(Prefs(), ui::kPrefPauseWhenAway)) Pause();
    saved_.OnApplicationFocus(hasFocus);
}

void MyDeze::OnApplicationPause(bool paused) {
    if (paused && ui::TimeOptionOn(Prefs(), ui::kPrefPauseWhenAway)) Pause();
    saved_.OnApplicationPause(paused);
}

void MyDeze::OnGui() {
    keys_.DrawRing();
    if (!bPaused || !bSceneActive) return;
    const float toolbarHeight = toolbar_.Bar() ? toolbar_.Bar()->HeightPixels() : 0.f;
    const float covered = static_cast<float>(E().camera.screenHeight) - toolbarHeight;
    if (ui::DrawPauseCover(covered,
                           {NSLocalizedString("Paused"),
                            NSLocalizedString("The game is paused. The clock has stopped."),
                            NSLocalizedString("Resume")}) &&
        NoDialog())
        Resume();
}

void MyDeze::KeepPauseBesideSavedGame() const {
    engine::Preferences* prefs = Prefs();
    if (!prefs || !IsPlayingRealGame()) return;
    prefs->SetString(kPauseOfSavedGameKey, FormatRecordDecimal(_tPuzzleStartTime) + "\t" +
                                               std::to_string(iPlayMsCarried) + "\t" +
                                               FormatRecordDecimal(tRunWallFrom) + "\t" +
                                               (bPaused ? "1" : "0"));
}

void MyDeze::KeepRelaxedBesideSavedGame() const {
    engine::Preferences* prefs = Prefs();
    if (!prefs) return;
    if (bRelaxed && IsPlayingRealGame())
        prefs->SetString(kRelaxedGameKey, FormatRecordDecimal(_tPuzzleStartTime));
    else
        prefs->DeleteKey(kRelaxedGameKey);
}

void MyDeze::RestorePauseOfSavedGame() {
    engine::Preferences* prefs = Prefs();
    bRelaxed = prefs && prefs->HasKey(kRelaxedGameKey) &&
               prefs->GetString(kRelaxedGameKey, "") == FormatRecordDecimal(_tPuzzleStartTime);
    bPaused = false;
    iPlayMsCarried = 0;
    tRunWallFrom = _tPuzzleStartTime;
    if (!prefs || !prefs->HasKey(kPauseOfSavedGameKey)) return;
    const auto kept = ParseKeptPause(prefs->GetString(kPauseOfSavedGameKey, ""));
    if (!kept || FormatRecordDecimal(kept->start) != FormatRecordDecimal(_tPuzzleStartTime)) return;
    iPlayMsCarried = kept->carriedMs;
    bPaused = kept->paused;
    if (bPaused) return;
    // Resumed before the save: the time since that resume counts as any
    // time away does.
    tRunWallFrom = kept->runWallFrom;
    tPlaySeenFrom = E().Time() - std::max(0.0, Now() - tRunWallFrom);
}

void MyDeze::ForgetPauseOfLastGame() const {
    if (!Prefs()) return;
    Prefs()->DeleteKey(kPauseOfSavedGameKey);
    Prefs()->DeleteKey(kRelaxedGameKey);
}

}  // namespace pellumo
