// SPDX-License-Identifier: Apache-2.0
// The games service's two screens on the desktop, where a phone shows the
// platform's own: the leaderboards (the top of both boards and the player's
// own entry) and the achievements with their progress, drawn over the game in
// the dialogs' style. Each loads when it opens, turns the busy ring until
// every answer is in, and says so when loading failed. Back, the button or
// the key, closes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "online/games_service_client.h"
#include "online/play_games_rules.h"

namespace pellumo {
class Localizer;
class MainCameraController;
}  // namespace pellumo

namespace pellumo::online {

// One line of a leaderboard as the screen shows it.
struct GamesBoardRow {
    std::string rank, name, value;
    bool own = false;    // the player's own entry, picked out
    bool apart = false;  // the own entry under the top ones, set apart
    bool operator==(const GamesBoardRow&) const = default;
};

// The lines of one leaderboard: its top entries (a note when there is none),
// then the player's own entry unless it stands among them already ("You"
// without a rank and a value when the player has none). `valueText` writes a
// value (a time, a count).
std::vector<GamesBoardRow> BoardRows(const GamesBoardList& list,
                                     const std::function<std::string(int64_t)>& valueText,
                                     const Localizer& language);

class GamesOverlay : public engine::Behaviour {
  public:
    enum class Status { kClosed, kLoading, kShown, kFailed };
    static constexpr int kTopShown = 5;

    GamesOverlay(const Localizer& language, GamesServiceClient* client, MainCameraController* shell,
                 PlayGamesIds ids);
    ~GamesOverlay() override;
    void Update(float dt) override;
    void OnGui() override;

    // Opens `screen` (again: loads it anew).
    void Open(GamesScreen screen);
    // Back: closes the screen.
    void Close();

    // `MyDeze.GetTimeScore`: a best time as the game writes it.
    std::function<std::string(int32_t)> timeScoreText;
    // True while the overlay is there to open screens.
    std::weak_ptr<void> Alive() const { return alive_; }

    // --- what is shown ----------------------------------------------------------
    Status status() const { return status_; }
    GamesScreen screen() const { return screen_; }
    // Best time (0) and won games (1).
    std::vector<GamesBoardRow> Rows(int board) const;
    // The five achievements' titles and progress in per cent.
    std::string AchievementTitle(int index) const;
    const std::array<int, 5>& Progress() const { return progress_; }

  private:
    void Loaded(unsigned generation);
    void Failed(unsigned generation);
    void Click();
    void DrawLeaderboards(float s, float top, float left, float width, int columns);
    void DrawAchievements(float s, float top, float left, float width);
    float BodyHeight(float s, int columns) const;

    const Localizer& language_;
    GamesServiceClient* client_;
    MainCameraController* shell_;
    PlayGamesIds ids_;
    Status status_ = Status::kClosed;
    GamesScreen screen_ = GamesScreen::kLeaderboards;
    unsigned generation_ = 0;  // screens opened so far: late answers of an older one are dropped
    int waiting_ = 0;
    float zoom_ = 0;  // grows to 1 as the screen opens, as a dialog does
    std::array<GamesBoardList, 2> boards_;
    std::array<int, 5> progress_{};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pellumo::online
