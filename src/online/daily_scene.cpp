// SPDX-License-Identifier: Apache-2.0
#include "online/daily_scene.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "common/daily_calendar.h"
#include "engine/engine.h"
#include "online/daily_centre.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo::online {
namespace {

// Runs the daily deal's page: it works out what to show from the centre's loaded page and its book
// of runs, and draws that anew each frame. Start fixes today's deal number first, and the page is
// used only while its deal equals that number. OnGui draws the result lines, then the board or the
// calendar, then the shared line and the buttons, and hands clicks to the OnClick methods, which
// act through hooks that may be unset. The centre may be null, in which case there is no deal, run
// or page to show.
const ImVec4 kDoneGreen{0.196f, 0.627f, 0.310f, 1.f};
const ImVec4 kMissedRed{0.784f, 0.212f, 0.184f, 1.f};

// Decides between Done and PlayedLate in the calendar. NotRanked and Refused count too, so a day
// stays done whatever the server made of the run.
bool Counts(DailyRunState s) {
    return s == DailyRunState::Ranked || s == DailyRunState::Waiting ||
           s == DailyRunState::NotRanked || s == DailyRunState::Refused;
}

}  // namespace

std::string SharedResultLine(const Localizer& language, const std::string& title,
                             const std::string& time, int hints, std::optional<int32_t> streak,
                             const std::string& opener) {
    // Only exactly 1 takes the singular, so 0 reads "0 hints". A streak of 0 is still written,
    // while nullopt becomes an empty text that ResultShareLine leaves out.
    return ResultShareLine(title, time,
                           hints == 1 ? language.Localize("1 hint")
                                      : Format(language.LocalizedTemplate("%d hints"), hints),
                           streak ? Format(language.LocalizedTemplate("streak %d"), *streak) : "",
                           opener);
}

// The language is kept by reference and the centre by plain pointer, neither owned, so both must
// outlive the controller.
DailySceneController::DailySceneController(const Localizer& language, DailyCentre* centre,
                                           Hooks hooks)
    : language_(language), centre_(centre), hooks_(std::move(hooks)) {}

void DailySceneController::Start() {
    E().sounds().Play("click2.wav");
    // Everything else compares deals with this number, so it is set before the page is asked for.
    // Below 1 it means no deal is known: no page is loaded, and the title and calendar stay empty.
    today_ = centre_ ? centre_->TodaysDeal() : 0;
    if (centre_ && today_ > 0) centre_->LoadPage(today_);
    if (centre_) {
        centre_->LookForWebGame();
        // Opened from a shared result of another day: that day is on the calendar.
        if (const auto asked = centre_->TakeDealAskedFor(); asked && *asked != today_)
            calendarShown_ = true;
    }
}

void DailySceneController::OnClickBack() {
    E().UnloadScene("DailyScene");
}

// Without an argument this is today's deal; the calendar passes the number of a missed one.
void DailySceneController::OnClickPlay(std::optional<int64_t> missed) {
    E().sounds().Play("click2.wav");
    if (hooks_.play) hooks_.play(missed);
}

void DailySceneController::OnClickShare() {
    const std::string line = ShareLine();
    if (line.empty()) return;
    // Nothing in the controller clears this again, so the box stays once a line has been shared.
    // The next frame makes room for it.
    shareShown_ = true;
    if (hooks_.share) hooks_.share(line);
}

// The choice is not kept here: StreakHidden asks its own hook each time, so the switch shows
// whatever that hook answers after this call.
void DailySceneController::SetStreakHidden(bool hidden) {
    if (hooks_.hideStreak) hooks_.hideStreak(hidden);
}

void DailySceneController::ShowCalendar(bool shown) {
    calendarShown_ = shown;
}

std::string DailySceneController::Time(int32_t ms) const {
    // Without the hook the bare number of milliseconds is shown.
    return hooks_.timeScoreText ? hooks_.timeScoreText(ms) : std::to_string(ms);
}

int DailySceneController::LeadingBlanks() const {
    if (today_ < 1) return 0;
    // Adding 3 turns day 0 into Thursday's column, and adding 7 keeps the remainder of a day
    // before 1970 from going negative. Day 4, a Monday, gives (4 + 7 + 3) % 7 = 0 blanks.
    const int64_t first = common::FirstOfMonth(common::DayOfDeal(today_));
    // 1970-01-01 was a Thursday: Monday is 0.
    return static_cast<int>(((first % 7) + 7 + 3) % 7);
}

std::vector<CalendarCell> DailySceneController::Calendar() const {
    std::vector<CalendarCell> cells;
    if (today_ < 1) return cells;
    const int64_t today = common::DayOfDeal(today_);
    const int64_t first = common::FirstOfMonth(today);
    const int month = common::DateOfDay(first).month;
    // The month's length is not computed: the loop stops at the first day that falls in another
    // month.
    for (int64_t d = first; common::DateOfDay(d).month == month; ++d) {
        CalendarCell c;
        c.dayOfMonth = common::DateOfDay(d).day;
        // Days before deal 1 are clamped to 0, which the state choice below tests for.
        c.deal = std::max<int64_t>(0, common::DealOfDay(d));
        // One deal can have several runs, so both flags may be set; done is tested before late
        // below. A run still in the Playing state sets neither.
        bool done = false, late = false;
        if (centre_)
            for (const DailyRun& r : centre_->Book().Runs())
                if (r.deal == c.deal && r.state != DailyRunState::Playing)
                    (Counts(r.state) ? done : late) = true;
        // A rank on the server's page marks today as done even when the book holds no counted run
        // of it. Other days rest on the book alone.
        if (d == today && centre_ && centre_->Page() && centre_->Page()->deal == today_ &&
            centre_->Page()->rank > 0)
            done = true;
        // The order decides here. A past day without a deal also ends up as Future, so it is
        // neither marked missed nor offered for play. An unplayed day is Today until the date
        // moves on, then Missed.
        if (d > today || c.deal == 0)
            c.state = CalendarDay::Future;
        else if (done)
            c.state = CalendarDay::Done;
        else if (late)
            c.state = CalendarDay::PlayedLate;
        else
            c.state = d == today ? CalendarDay::Today : CalendarDay::Missed;
        cells.push_back(c);
    }
    return cells;
}

std::vector<std::string> DailySceneController::ResultLines() const {
    std::vector<std::string> lines;
    const DailyPage* page = nullptr;
    // Points into the centre's own page, so it is to be used within this call and not kept.
    if (centre_ && centre_->Page() && centre_->Page()->deal == today_) page = &*centre_->Page();
    const DailyRun* run = RunOfToday();
    // The server's word comes first. A rank of 0 means the page does not place the player, and the
    // local run then speaks: with a waiting note, or with its time alone. OnGui lays the lines out
    // by their number and order, so a new line here changes the pairing there.
    if (page && page->rank > 0) {
        lines.push_back(Format(language_.LocalizedTemplate("Your time: %@, rank %d of %d"),
                               Time(page->ms), page->rank, page->total));
        lines.push_back(
            Format(language_.LocalizedTemplate("Faster than %d %% of players"), page->fasterThan));
    } else if (run && run->state == DailyRunState::Waiting) {
        lines.push_back(Format(language_.LocalizedTemplate("Your time: %@, waiting to be sent"),
                               Time(run->ms)));
    } else if (run) {
        lines.push_back(Format(language_.LocalizedTemplate("Your time: %@"), Time(run->ms)));
    } else {
        lines.push_back(language_.Localize("You have not played today's deal yet."));
    }
    if (!StreakHidden()) {
        // The page's streak is preferred even when the player has no rank on it; the run's stored
        // streak serves only while no page of today's deal is there.
        int32_t streak = page ? page->streak : 0;
        if (!page && run) streak = run->streak;
        // The freezes that would keep it over a missed day, where the server told them.
        if (page && page->freezes && *page->freezes > 0)
            lines.push_back(
                Format(language_.LocalizedTemplate("Days in a row: %d (freezes held: %d)"), streak,
                       *page->freezes));
        else
            lines.push_back(Format(language_.LocalizedTemplate("Days in a row: %d"), streak));
    }
    return lines;
}

const DailyRun* DailySceneController::RunOfToday() const {
    if (!centre_) return nullptr;
    // A counted run goes before a late one, whatever their order in the book. The pointer belongs
    // to the book and lasts only as long as the book's runs are left unchanged.
    if (const DailyRun* counted = centre_->Book().FirstCounted(today_)) return counted;
    for (const DailyRun& r : centre_->Book().Runs())
        if (r.deal == today_ && r.state != DailyRunState::Playing) return &r;
    return nullptr;
}

std::string DailySceneController::ShareLine() const {
    const DailyRun* run = RunOfToday();
    // The empty text is what disables the Share button. Past this point a run exists, which means
    // there is a centre too, so centre_ is not tested again.
    if (!run) return "";
    int32_t streak = run->streak;
    // The streak stored with the run gives way to the server's only once the page ranks the
    // player.
    if (centre_->Page() && centre_->Page()->deal == today_ && centre_->Page()->rank > 0)
        streak = centre_->Page()->streak;
    // Without a served web game the opener is empty, so the line has no second row and
    // ShareBoxHeight picks the lower box.
    return SharedResultLine(language_, DailyShareTitle(run->deal), Time(run->ms), run->hints,
                            StreakHidden() ? std::nullopt : std::optional<int32_t>(streak),
                            centre_->WebGameServed() ? centre_->DealAddress(run->deal) : "");
}

// ---------------------------------------------------------------- drawing

float DailySceneController::ShareBoxHeight() const {
    const bool twoLines = ShareLine().find('\n') != std::string::npos;
    // With a 20 pixel font this is 68 for two lines and 44 for one. OnGui uses it both to reserve
    // the room and to draw the box, so the two agree.
    return ImGui::GetFontSize() * (twoLines ? 3.4f : 2.2f);
}

void DailySceneController::OnGui() {
    const float s = ui::SceneScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    ui::BeginSceneFrame("##dailyscene", language_.Localize("Daily deal"));
    const float w = ImGui::GetContentRegionAvail().x;
    // This is the frame window's list, taken before the child opens; the shared line's box is
    // drawn on it after the child has closed.
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Below the title: the deal's number and date, and the player's run.
    if (today_ > 0) {
        const common::CivilDate date = common::DateOfDay(common::DayOfDeal(today_));
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d", date.year, date.month, date.day);
        const std::string title =
            Format(language_.LocalizedTemplate("Deal #%d of %@"), today_, std::string(when));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kFeltDark);
        ImGui::TextUnformatted(title.c_str());
        ImGui::PopStyleColor();
    }
    // The streak's switch at the right of the deal's line: no row of its own.
    {
        const std::string label = language_.Localize("Hide my streak");
        // The width of a checkbox with its label: the square, the inner gap and the text.
        const float boxW = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                           ImGui::CalcTextSize(label.c_str()).x;
        // Sets the switch against the right edge on the title's row. Without a deal no title was
        // drawn, so there is no row to join.
        if (today_ > 0) ImGui::SameLine(std::max(0.f, ImGui::GetCursorPosX() + w - boxW));
        bool hidden = StreakHidden();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4 * s, 2 * s));
        if (ImGui::Checkbox(label.c_str(), &hidden)) SetStreakHidden(hidden);
        ImGui::PopStyleVar();
    }
    ImGui::PushTextWrapPos(0);
    // After the time and rank, two short lines share a row where it is wide
    // enough (the time alone shares it with the streak): a low screen keeps
    // the row for the calendar.
    const std::vector<std::string> lines = ResultLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Of three lines, the first stands alone and the second tries to join the third; of two,
        // the first tries at once. A pair too wide for the row is split again, each line on its
        // own.
        const bool pair = i + 1 < lines.size() && (i > 0 || lines.size() == 2);
        const std::string joined = pair ? lines[i] + " \u00B7 " + lines[i + 1] : "";
        if (!joined.empty() && ImGui::CalcTextSize(joined.c_str()).x <= w) {
            ImGui::TextUnformatted(joined.c_str());
            // The joined row used up the next line as well.
            ++i;
        } else {
            ImGui::TextUnformatted(lines[i].c_str());
        }
    }
    ImGui::PopTextWrapPos();

    // The board and the calendar take turns below, so that either fits a
    // low laptop screen whole; the chosen one's button is in felt.
    const char* views[] = {"Board", "Calendar"};
    // The two buttons and the gap between them fill the row: a width of 408 with a gap of 8 gives
    // 200 each.
    const float half = (w - style.ItemSpacing.x) / 2;
    for (int i = 0; i < 2; ++i) {
        if (i) ImGui::SameLine();
        const bool chosen = (i == 1) == calendarShown_;
        ImGui::PushStyleColor(ImGuiCol_Button,
                              chosen ? ui::palette::kFelt : ui::palette::kIvoryDeep);
        ImGui::PushStyleColor(ImGuiCol_Text, chosen ? ui::palette::kIvory : ui::palette::kInk);
        // The index keeps the two buttons' ImGui IDs apart even if a language gives both the same
        // label.
        ImGui::PushID(i);
        if (ImGui::Button(language_.Localize(views[i]).c_str(), ImVec2(half, 0)))
            ShowCalendar(i == 1);
        ImGui::PopID();
        ImGui::PopStyleColor(2);
    }

    // The rest scrolls when the screen is too low for it.
    const float screenH = ImGui::GetIO().DisplaySize.y;
    // What must still fit under the body: the button row, the gaps, the padding and, once shown,
    // the shared line's box. On 768 rows, with the cursor at 200 and 60 needed below, the body
    // gets 691.2 - 200 - 60 = 431.2.
    const float below = ImGui::GetFrameHeightWithSpacing() + 2 * style.ItemSpacing.y +
                        style.WindowPadding.y +
                        (shareShown_ ? ShareBoxHeight() + style.ItemSpacing.y : 0);
    // A little taller than the other scenes' frames: the month, its note and
    // a shown shared line all fit a laptop's 768 rows without scrolling.
    const float height = std::max(120 * s, screenH * 0.9f - ImGui::GetCursorPosY() - below);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 10 * s);
    ImGui::BeginChild("##dailybody", ImVec2(0, height), false, ImGuiWindowFlags_NoNav);
    const float cw = ImGui::GetContentRegionAvail().x;
    if (calendarShown_)
        DrawCalendar(cw, height);
    else
        DrawBoard(cw);
    // Has to be read before EndChild, since it tells of the current window. The half pixel keeps
    // rounding from counting as a scroll.
    bodyScrolls_ = ImGui::GetScrollMaxY() > 0.5f;
    ImGui::EndChild();
    ImGui::PopStyleVar();

    if (shareShown_) {
        // The line as it was handed on, on ivory, to be read or copied.
        const std::string line = ShareLine();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float h = ShareBoxHeight();
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), ui::ToU32(ui::palette::kIvoryDeep), 10 * s);
        dl->AddRect(p, ImVec2(p.x + w, p.y + h), ui::ToU32(ui::palette::kGold), 10 * s, 0, 2 * s);
        // A long address is cut just inside the box's right border instead of running over it.
        const ImVec4 clip(p.x, p.y, p.x + w - 8 * s, p.y + h);
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                    ImVec2(p.x + 12 * s, p.y + (h - ImGui::CalcTextSize(line.c_str()).y) * 0.5f),
                    ui::ToU32(ui::palette::kInk), line.c_str(), nullptr, 0.f, &clip);
        // Draw list shapes take no room in the layout, so this moves the cursor past the box.
        ImGui::Dummy(ImVec2(w, h));
    }

    // Play, Share and Back in one row, so the body keeps the height.
    const float unit = (w - 2 * style.ItemSpacing.x) / 10;
    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
    const bool played = RunOfToday() != nullptr;
    const bool play =
        ImGui::Button(language_.Localize(played ? "Play again" : "Play today's deal").c_str(),
                      ImVec2(unit * 4.4f, 0));
    ImGui::SameLine();
    // Held in a variable so that BeginDisabled and EndDisabled stay paired.
    const bool canShare = !ShareLine().empty();
    if (!canShare) ImGui::BeginDisabled();
    const bool share = ImGui::Button(language_.Localize("Share").c_str(), ImVec2(unit * 2.8f, 0));
    if (!canShare) ImGui::EndDisabled();
    ImGui::PopStyleColor();
    ImGui::SameLine();
    const bool back = ui::SceneBackButton(language_.Localize("Back"), false);
    ui::EndSceneFrame();
    // The clicks of this row are acted on only after the frame is closed, so a hook does not run
    // between a push and its pop. Back returns first, and nothing more is done on a scene being
    // unloaded.
    if (back) return OnClickBack();
    if (share) OnClickShare();
    if (play) OnClickPlay();
}

void DailySceneController::DrawBoard(float width) {
    const float s = ui::SceneScale();
    const float rowH = ImGui::GetFontSize() * 1.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const DailyPage* page = nullptr;
    if (centre_ && centre_->Page() && centre_->Page()->deal == today_) page = &*centre_->Page();
    const int rows = page ? static_cast<int>(page->rows.size()) : 0;
    // At least one row high, so the message for an empty board has its place.
    const float height = rowH * static_cast<float>(std::max(1, rows)) + 12 * s;
    const ImVec2 a = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(a, ImVec2(a.x + width, a.y + height), ui::ToU32(ui::palette::kFeltDark),
                      12 * s);
    const ImU32 ivory = ui::ToU32(ui::palette::kIvory), gold = ui::ToU32(ui::palette::kGold);
    const float pad = 14 * s;
    if (rows == 0) {
        const std::string text = language_.Localize(centre_ && centre_->PageFailed()
                                                        ? "The daily board could not be loaded."
                                                        : "Nobody has played this deal yet.");
        dl->AddText(ImVec2(a.x + pad, a.y + 6 * s + (rowH - ImGui::GetFontSize()) * 0.5f), ivory,
                    text.c_str());
    }
    const std::string me = page && page->rank > 0 ? std::to_string(page->rank) : "";
    for (int i = 0; i < rows; ++i) {
        const DailyRow& r = page->rows[static_cast<size_t>(i)];
        const float y = a.y + 6 * s + rowH * static_cast<float>(i);
        // ParseDailyPage keeps only rows ranked 1 or better, so a player without a rank, at 0,
        // matches no row.
        const bool own = page->rank == r.rank;
        if (own)
            dl->AddRectFilled(ImVec2(a.x + 4 * s, y), ImVec2(a.x + width - 4 * s, y + rowH),
                              ui::ToU32(ui::Lighter(ui::palette::kFeltDark, 0.12f)), 6 * s);
        const ImU32 colour = own ? gold : ivory;
        const float ty = y + (rowH - ImGui::GetFontSize()) * 0.5f;
        E().AddInterfaceGlyphs(r.name);
        dl->AddText(ImVec2(a.x + pad, ty), colour, std::to_string(r.rank).c_str());
        const std::string time = Time(r.ms);
        const float tw = ImGui::CalcTextSize(time.c_str()).x;
        // The name may use what lies between the rank's column and the time, so the time is
        // measured first. At scale 1, with a board 400 wide and a time 40 wide, that is from 74 to
        // 332.
        const ImVec4 clip(a.x + pad + 60 * s, y, a.x + width - pad - tw - pad, y + rowH);
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(clip.x, ty), colour,
                    r.name.c_str(), nullptr, 0.f, &clip);
        dl->AddText(ImVec2(a.x + width - pad - tw, ty), colour, time.c_str());
    }
    // Gives the drawn board its height in the layout, which lets the child window scroll over it.
    ImGui::Dummy(ImVec2(width, height));
}

void DailySceneController::DrawCalendar(float width, float height) {
    const float s = ui::SceneScale();
    const std::vector<CalendarCell> cells = Calendar();
    // Calendar is empty when no deal is known, so today_ is at least 1 for the date below.
    if (cells.empty()) return;
    const common::CivilDate date = common::DateOfDay(common::DayOfDeal(today_));
    char month[16];
    std::snprintf(month, sizeof month, "%04d-%02d", date.year, date.month);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kFeltDark);
    ImGui::TextUnformatted(
        Format(language_.LocalizedTemplate("Days done in %@"), std::string(month)).c_str());
    ImGui::PopStyleColor();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float gap = 4 * s;
    // The month's weeks with its line and the weekdays above them, and the
    // note below as the width wraps it: the days as large as the width and
    // the height allow, so that nothing scrolls. Where even the smallest
    // days leave no room for the note (a low screen with the shared line
    // shown too), the note gives way to them.
    const std::string note =
        language_.Localize("A missed day of this month can still be played, unranked.");
    const float noteH = ImGui::CalcTextSize(note.c_str(), nullptr, false, width).y +
                        ImGui::GetStyle().ItemSpacing.y;
    // Adding 6 rounds up to whole weeks: 6 blanks and 31 days give 43 / 7 = 6 rows, while 28 days
    // without blanks give 4.
    const int weekRows = (LeadingBlanks() + static_cast<int>(cells.size()) + 6) / 7;
    const float smallest = ImGui::GetFontSize() * 1.15f;
    const auto cellFor = [&](float reserved) {
        // The smallest of three limits: the width for seven days and six gaps, a cap from the
        // font, and the height left for each week. With a 20 pixel font, gaps of 4, width 400,
        // height 431, 64 reserved and 5 weeks they are 53.7, 48 and 69.4, so a day is 48.
        return std::min({(width - 6 * gap) / 7, ImGui::GetFontSize() * 2.4f,
                         (height - reserved) / static_cast<float>(weekRows) - gap});
    };
    // Room for the month's line and the weekday row.
    const float lines = ImGui::GetFontSize() * 3.2f;
    const bool noteShown = noteShown_ = cellFor(lines + noteH) >= smallest;
    // Never below the smallest size, even if the month is then taller than the body; in that case
    // the body scrolls.
    const float cell = std::max(smallest, cellFor(noteShown ? lines + noteH : lines));
    const float left = ImGui::GetCursorScreenPos().x + (width - (7 * cell + 6 * gap)) * 0.5f;
    float y = ImGui::GetCursorScreenPos().y;
    // The weekdays' initials, Monday first, from one text of the language.
    const std::string names = language_.Localize("Mo Tu We Th Fr Sa Su");
    size_t from = 0;
    for (int k = 0; k < 7; ++k) {
        // The last name has no space after it, so the text's end stands in for npos.
        const size_t to = std::min(names.find(' ', from), names.size());
        const std::string name = names.substr(from, to - from);
        from = to + 1;
        const float tw = ImGui::CalcTextSize(name.c_str()).x;
        dl->AddText(ImVec2(left + k * (cell + gap) + (cell - tw) * 0.5f, y),
                    ui::ToU32(ui::palette::kFeltDark), name.c_str());
        // A language with fewer than seven names would leave `from` past the end, where substr
        // throws. At the end it gives empty names instead.
        if (from > names.size()) from = names.size();
    }
    y += ImGui::GetFontSize() * 1.3f;
    const int blanks = LeadingBlanks();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The days are drawn shapes, not ImGui widgets, so clicks are tested by hand below: the button
    // released inside the square, with this window the one under the mouse.
    const bool hovered = ImGui::IsWindowHovered();
    for (size_t i = 0; i < cells.size(); ++i) {
        const int slot = blanks + static_cast<int>(i);
        // With 3 blanks, the 6th has slot 8, which is column 1 of row 1: the Tuesday of the second
        // week.
        const ImVec2 p(left + (slot % 7) * (cell + gap), y + (slot / 7) * (cell + gap));
        const ImVec2 q(p.x + cell, p.y + cell);
        const CalendarCell& c = cells[i];
        ImVec4 fill = ui::palette::kIvoryDeep, ink = ui::palette::kInk;
        switch (c.state) {
            case CalendarDay::Done:
                fill = kDoneGreen;
                ink = ui::palette::kIvory;
                break;
            case CalendarDay::PlayedLate:
                fill = ui::Lighter(kDoneGreen, 0.3f);
                break;
            case CalendarDay::Today:
                fill = ui::palette::kGold;
                break;
            case CalendarDay::Missed:
                fill = ui::palette::kIvory;
                ink = kMissedRed;
                break;
            case CalendarDay::Future:
                ink = ui::Lighter(ui::palette::kInk, 0.4f);
                break;
        }
        dl->AddRectFilled(p, q, ui::ToU32(fill), 6 * s);
        if (c.state == CalendarDay::Missed)
            dl->AddRect(p, q, ui::ToU32(kMissedRed), 6 * s, 0, 2 * s);
        const std::string n = std::to_string(c.dayOfMonth);
        const ImVec2 t = ImGui::CalcTextSize(n.c_str());
        dl->AddText(ImVec2(p.x + (cell - t.x) * 0.5f, p.y + (cell - t.y) * 0.5f), ui::ToU32(ink),
                    n.c_str());
        // A missed day is played from here, unranked.
        if (c.state == CalendarDay::Missed && hovered && ImGui::IsMouseReleased(0) &&
            mouse.x >= p.x && mouse.x < q.x && mouse.y >= p.y && mouse.y < q.y)
            OnClickPlay(c.deal);
    }
    const int weeks = (blanks + static_cast<int>(cells.size()) + 6) / 7;
    // The days were drawn without moving the layout's cursor, so it is set below the last week for
    // the note to start there.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, y + weeks * (cell + gap)));
    if (!noteShown) return;
    // Wraps at the window's edge, in step with the wrapped height measured for the note above.
    ImGui::PushTextWrapPos(0);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::Lighter(ui::palette::kInk, 0.25f));
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

}  // namespace pellumo::online
