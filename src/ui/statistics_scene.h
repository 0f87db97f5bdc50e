// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "storage/history_statistics.h"
#include "ui/localization.h"

namespace pellumo {

// "StatisticsScene": the player's own figures and charts over the game, from
// the history of finished games. The figures are worked out when the scene
// opens and when the period changes; a frame only draws them.
class StatisticsSceneController : public engine::Behaviour {
  public:
    // Where a won challenge deal's time stood among the deal's players.
    struct Standing {
        int players = 0;
        int fasterThan = 0;  // percent of the others
    };
    struct Hooks {
        // The history, oldest first (the game's; it outlives the scene).
        std::function<const std::vector<GameHistoryEntry>*()> history;
        // Now, in seconds since 1970 (the game's clock).
        std::function<double()> now;
        std::function<std::string(std::int32_t)> timeScoreText;
        // Writes the history out; the text tells the player where it went.
        std::function<std::string()> exportHistory;
        // Hands a text to the system's share action.
        std::function<void(const std::string&)> share;
        // The last won challenge deal's standing, as the server told it.
        std::function<std::optional<Standing>()> challengeStanding;
        // The last ranked daily deal's, as the server told it.
        std::function<std::optional<Standing>()> dailyStanding;
    };

    StatisticsSceneController(const Localizer& language, Hooks hooks);
    void Start() override;
    void OnGui() override;
    bool OnBackKey() override {
        OnClickBack();
        return true;
    }

    // What the period buttons do: 0 all, 1 this month, 2 this week.
    void PickPeriod(int period);
    int Period() const { return static_cast<int>(period_); }
    const HistoryStatistics& Statistics() const { return stats_; }
    // The figures as lines of "label: value", for the screen and for sharing.
    std::vector<std::pair<std::string, std::string>> FigureLines() const;
    std::string ShareText() const;
    // "Your last challenge deal: you were faster than N % ..." and the same
    // of the last daily deal, a line each, for deals others played too; or empty.
    std::string StandingText() const;
    // The export button's work; the text it shows.
    std::string Export();
    void Share();
    void OnClickBack();
    const std::string& Notice() const { return notice_; }
    // Scrolls the page to `fraction` (0 top, 1 foot) in the next frame.
    void ScrollTo(float fraction);
    // Whether the last frame showed the whole chart of times in view.
    bool TimesChartInView() const { return timesChartInView_; }

  private:
    void Recompute();
    void FollowFinger();
    std::string Time(std::int32_t ms) const;
    // `room`: how much of the screen is left for the first chart, or 0.
    void DrawCharts(float width, float room);
    void NoWonGames(const char* id, float width, float height);
    void DrawTimesChart(float width, float height);
    void DrawHistogram(float width, float height);
    void DrawAssistsChart(float width, float height);

    const Localizer& language_;
    Hooks hooks_;
    HistoryPeriod period_ = HistoryPeriod::All;
    HistoryStatistics stats_;
    std::optional<Standing> challenge_, daily_;
    std::string notice_;
    float scrollTo_ = -1;
    bool dragging_ = false;
    bool timesChartInView_ = false;
};

}  // namespace pellumo
