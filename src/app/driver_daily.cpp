// SPDX-License-Identifier: Apache-2.0
// Driver commands and state of the daily deal: its page, playing it, the
// book of runs, the Share line, the streak switch.
#include <charconv>

#include "app/driver.h"
#include "online/daily_centre.h"
#include "online/daily_scene.h"
#include "session/daily_play.h"

namespace pellumo {
namespace {

// Lets a script read and work the daily deal through the single command `daily`. Without arguments
// it answers with a snapshot, taken from the DailyCentre for the client's data and from the scene
// controller for what the page shows. With arguments it calls the same handlers as the page, runs
// two frames and answers with the active scene. Opening and playing also work with the page
// closed; the other actions need it open.
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

// The switch has no default, so a compiler can warn when a state is added without a name here.
// Scripts compare these words, so renaming one breaks them.
const char* StateName(DailyRunState s) {
    switch (s) {
        case DailyRunState::Waiting:
            return "waiting";
        case DailyRunState::Ranked:
            return "ranked";
        case DailyRunState::NotRanked:
            return "notRanked";
        case DailyRunState::Practice:
            return "practice";
        case DailyRunState::Refused:
            return "refused";
        case DailyRunState::Playing:
            return "playing";
    }
    return "?";
}

const char* DayName(online::CalendarDay d) {
    switch (d) {
        case online::CalendarDay::Future:
            return "future";
        case online::CalendarDay::Today:
            return "today";
        case online::CalendarDay::Done:
            return "done";
        case online::CalendarDay::Missed:
            return "missed";
        case online::CalendarDay::PlayedLate:
            return "playedLate";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// Builds the answer in layers: `page` is there only when the centre holds a page, and `scene` only
// while the daily scene's controller exists. A script must test for these keys before it reads
// below them.
nlohmann::json DailyState(Driver& driver) {
    const auto* centre = driver.engine().Find<online::DailyCentre>();
    if (!centre) return {{"client", false}};
    auto runs = nlohmann::json::array();
    for (const DailyRun& r : centre->Book().Runs())
        runs.push_back({{"deal", r.deal},
                        {"ms", r.ms},
                        {"hints", r.hints},
                        {"state", StateName(r.state)},
                        {"rank", r.rank},
                        {"total", r.total},
                        {"fasterThan", r.fasterThan},
                        {"streak", r.streak}});
    nlohmann::json j = {{"client", true},
                        {"today", centre->TodaysDeal()},
                        {"ticket", centre->Ticket() ? centre->Ticket()->deal : 0},
                        {"practice", centre->TicketIsPractice()},
                        {"waiting", centre->Waiting()},
                        {"requests", centre->RequestsInFlight()},
                        {"runs", runs}};
    if (const auto& page = centre->Page()) {
        auto rows = nlohmann::json::array();
        for (const auto& r : page->rows)
            rows.push_back({{"rank", r.rank}, {"name", r.name}, {"ms", r.ms}});
        j["page"] = {{"deal", page->deal},
                     {"rank", page->rank},
                     {"ms", page->ms},
                     {"total", page->total},
                     {"fasterThan", page->fasterThan},
                     {"streak", page->streak},
                     {"rows", rows}};
        // -1: the server did not tell.
        j["page"]["freezes"] = page->freezes.value_or(-1);
    }
    if (const auto* scene = driver.engine().Find<online::DailySceneController>()) {
        auto days = nlohmann::json::array();
        for (const auto& c : scene->Calendar())
            days.push_back({{"day", c.dayOfMonth}, {"deal", c.deal}, {"state", DayName(c.state)}});
        j["scene"] = {{"deal", scene->Deal()},
                      {"lines", scene->ResultLines()},
                      {"calendar", days},
                      {"shareLine", scene->ShareLine()},
                      {"shareShown", scene->ShareShown()},
                      {"calendarShown", scene->CalendarShown()},
                      {"streakHidden", scene->StreakHidden()},
                      {"bodyScrolls", scene->BodyScrolls()},
                      {"noteShown", scene->NoteShown()}};
    }
    return j;
}

}  // namespace

void RegisterDailyCommands(Driver& driver) {
    // `daily`: the client, its book and, when open, the page as shown.
    // `daily play [DEAL]`: the page's Play (a missed deal of the month when
    // given); `daily share`; `daily streak shown|hidden`; `daily open`.
    driver.Register("daily", [&driver](const Driver::Args& a) {
        // Reading runs no frame, so the snapshot shows the game as the last command left it.
        if (a.empty()) return DailyState(driver);
        // May be null, which `open` and `play` allow. It is not used after the frames below, since
        // those can change the scene.
        auto* scene = driver.engine().Find<online::DailySceneController>();
        if (a[0] == "open" && a.size() == 1) {
            OpenDailyPage(driver.context());
        } else if (a[0] == "play" && a.size() <= 2) {
            std::optional<int64_t> missed;
            if (a.size() == 2) {
                int64_t n = 0;
                // A word with no number at its start, or a number too large for 64 bits, fails in
                // from_chars. 0 and -3 do parse, and n < 1 turns them away.
                if (std::from_chars(a[1].data(), a[1].data() + a[1].size(), n).ec != std::errc() ||
                    n < 1)
                    return Error("daily play takes a deal number from 1");
                missed = n;
            }
            // With the page open the deal starts through its Play handler, as a press would;
            // otherwise it starts straight from the context. An empty `missed` means that no deal
            // was named.
            if (scene)
                scene->OnClickPlay(missed);
            else
                PlayDailyDeal(driver.context(), missed);
        } else if (a[0] == "share" && a.size() == 1) {
            if (!scene) return Error("the daily page is not open");
            // Tested before the press, so that a script gets an error instead of an `ok` for a
            // share with nothing in it.
            if (scene->ShareLine().empty())
                return Error("there is no run of today's deal to share");
            scene->OnClickShare();
        } else if (a[0] == "show" && a.size() == 2 && (a[1] == "board" || a[1] == "calendar")) {
            if (!scene) return Error("the daily page is not open");
            scene->ShowCalendar(a[1] == "calendar");
        } else if (a[0] == "streak" && a.size() == 2 && (a[1] == "shown" || a[1] == "hidden")) {
            if (!scene) return Error("the daily page is not open");
            scene->SetStreakHidden(a[1] == "hidden");
        } else {
            // Known words with the wrong number of arguments end here too: `daily play 3 4` has
            // three words, fails the size test above and gets this list.
            return Error(
                "daily takes: open, play [DEAL], share, show board|calendar, streak shown|hidden");
        }
        // The frames let the action take effect before the active scene is read for the answer.
        // Errors have returned by now, so a refused command does not advance the game.
        driver.platform.Frame(driver.engine());
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}, {"scene", driver.engine().ActiveScene()}};
    });
}

}  // namespace pellumo
