// SPDX-License-Identifier: Apache-2.0
#include "online/play_games_rules.h"

#include "engine/settings.h"

namespace pellumo::online {

namespace {
// Decides from the stored setting and the sign-in state whether the games platform is used, turns
// a win count into achievement progress, and reports once when both leaderboards have answered.
constexpr int kSubmitToGooglePlay = _iSwitch_SubmitToGooglePlay;
constexpr int kAchievementCount = 5;
}  // namespace

bool ResultsGoToPlayGames(engine::Settings settings, bool signedIn) {
    return signedIn && settings.GetSwitchValue(kSubmitToGooglePlay, 1) == 1;
}

bool SignInToPlayGamesAtStart(engine::Settings settings, bool signedInBefore) {
    // The default of 0 tells a stored 1 from a setting never stored; the next line's default of 1
    // lets earlier sign-in decide that case.
    if (settings.GetSwitchValue(kSubmitToGooglePlay, 0) == 1) return true;
    return signedInBefore && settings.GetSwitchValue(kSubmitToGooglePlay, 1) == 1;
}

std::vector<AchievementProgress> AchievementProgressFor(int64_t wonGames) {
    std::vector<AchievementProgress> out;
    if (wonGames <= 0) return out;
    const int64_t full = wonGames / 100;
    for (int64_t k = 0; k < full && k < kAchievementCount; ++k) out.push_back({int(k), 100});
    const int rest = int(wonGames % 100);
    // 250 wins give 100, 100 and 50 percent; from 500 on the rest is dropped.
    if (rest > 0 && full < kAchievementCount) out.push_back({int(full), rest});
    return out;
}

bool StandingAnswers::Answer(Board board, bool success) {
    if (!success) return false;
    got_[board] = true;
    if (told_ || !got_[0] || !got_[1]) return false;
    told_ = true;
    return true;
}

}  // namespace pellumo::online
