/*
 * Decides from one setting and the sign-in state where results go and whether to sign in at start,
 * turns wins into achievement steps and tells when both boards have answered.
 */
#include "online/play_games_rules.h"

#include "board/qipan.h"

namespace pellumo::online {

namespace {
constexpr int kSubmitToGooglePlay = 1070;  // _iSwitch_SubmitToGooglePlay
constexpr int kAchievementCount = 5;
}  // namespace

bool ResultsGoToPlayGames(const engine::Preferences* prefs, bool signedIn) {
    return signedIn && Qipan::GetSwitchValue(prefs, kSubmitToGooglePlay, 1) == 1;
}

bool SignInToPlayGamesAtStart(const engine::Preferences* prefs, bool signedInBefore) {
    // The default of 0 keeps an unset value from passing as a stored 1; the next lookup defaults
    // to 1 and lets it pass.
    if (Qipan::GetSwitchValue(prefs, kSubmitToGooglePlay, 0) == 1) return true;
    return signedInBefore && Qipan::GetSwitchValue(prefs, kSubmitToGooglePlay, 1) == 1;
}

std::vector<AchievementProgress> AchievementProgressFor(int64_t wonGames) {
    std::vector<AchievementProgress> out;
    if (wonGames <= 0) return out;
    const int64_t full = wonGames / 100;
    for (int64_t k = 0; k < full && k < kAchievementCount; ++k) out.push_back({int(k), 100});
    // 230 wins give 100, 100 and 30 for indexes 0 to 2; from 500 on there is no part left to add.
    const int rest = int(wonGames % 100);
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
