// SPDX-License-Identifier: Apache-2.0
// "DailyScene", loaded over the game: the daily deal's page. Today's deal and
// its Play button, the player's run (time, rank, "faster than N % of players",
// the streak unless hidden), the page of ten around the player, this month's
// calendar of days done and missed (a missed one plays unranked), and the
// Share line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "storage/daily_book.h"
#include "ui/localization.h"

namespace pellumo::online {

class DailyCentre;

// A day of the month's calendar, as shown.
enum class CalendarDay { Future, Today, Done, Missed, PlayedLate };
struct CalendarCell {
    int dayOfMonth = 0;
    int64_t deal = 0;  // 0 before deal 1
    CalendarDay state = CalendarDay::Future;
};

// The line a player shares after a daily or a challenge deal, in the shown
// language: `title`, the time, the hints, the streak when given, and on a
// line of its own what opens the same deal.
std::string SharedResultLine(const Localizer& language, const std::string& title,
                             const std::string& time, int hints, std::optional<int32_t> streak,
                             const std::string& opener);

class DailySceneController : public engine::Behaviour {
  public:
    struct Hooks {
        // Starts the deal (today's, or a missed one of the month unranked).
        std::function<void(std::optional<int64_t> missed)> play;
        std::function<void(const std::string& text)> share;
        std::function<bool()> streakHidden;
        std::function<void(bool hidden)> hideStreak;
        std::function<std::string(int32_t)> timeScoreText;
    };
    DailySceneController(const Localizer& language, DailyCentre* centre, Hooks hooks);
    void Start() override;
    void OnGui() override;
    bool OnBackKey() override {
        OnClickBack();
        return true;
    }

    // --- what the buttons do --------------------------------------------------------
    void OnClickBack();
    void OnClickPlay(std::optional<int64_t> missed = std::nullopt);
    void OnClickShare();
    void SetStreakHidden(bool hidden);
    // The calendar in the place of the board, or the board again.
    void ShowCalendar(bool shown);
    bool CalendarShown() const { return calendarShown_; }

    // --- what is shown -------------------------------------------------------------------
    int64_t Deal() const { return today_; }
    std::vector<CalendarCell> Calendar() const;
    // Monday-first blanks before the first of the month.
    int LeadingBlanks() const;
    // The line Share hands on (empty before a run of today's deal).
    std::string ShareLine() const;
    bool ShareShown() const { return shareShown_; }
    // Whether the page's body (board or calendar) needed a scroll at the last
    // frame, and whether the calendar's note found room.
    bool BodyScrolls() const { return bodyScrolls_; }
    bool NoteShown() const { return noteShown_; }
    bool StreakHidden() const { return hooks_.streakHidden && hooks_.streakHidden(); }
    // The player's run of today's deal as the page tells it, line by line.
    std::vector<std::string> ResultLines() const;

  private:
    // The run of today's deal that counts (or waits to), else any run of it.
    const DailyRun* RunOfToday() const;
    void DrawBoard(float width);
    void DrawCalendar(float width, float height);
    // The shown share line's box: one line, or two with what opens the deal.
    float ShareBoxHeight() const;
    std::string Time(int32_t ms) const;

    const Localizer& language_;
    DailyCentre* centre_;
    Hooks hooks_;
    int64_t today_ = 0;
    bool shareShown_ = false;
    bool calendarShown_ = false;
    bool bodyScrolls_ = false, noteShown_ = false;
};

}  // namespace pellumo::online
