// SPDX-License-Identifier: Apache-2.0
#include "ui/statistics_scene.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo {
namespace {

// Shows a player's game history as figures and charts, for one of three periods. Start and each
// change of period go through Recompute, which asks the hooks for the history and the standings
// and keeps the results; OnGui then draws from those kept results frame after frame. The shared
// text is built from the same lines as the screen, so the two agree. Presses on Export, Share and
// Back are noted while the card is drawn and carried out after it is closed. The charts share one
// helper that reserves their ground and returns the area for the data.
const ImVec4 kRed{0.784f, 0.212f, 0.184f, 1.f};  // the best time, as the red tiles

// Rounds to the nearest whole percent, halves away from zero: 0.125 becomes 12.5 and then "13%".
std::string Percent(double fraction) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(std::lround(fraction * 100)));
    return buffer;
}

// A chart's ground: the dark felt, rounded, with room inside for the axis texts.
struct Plot {
    ImVec2 a, b;  // the whole ground
    // In screen coordinates y grows downwards, so the lowest value of a chart sits at q.y and
    // larger ones climb towards p.y.
    ImVec2 p, q;  // the area the data takes
};

// The Dummy claims the space in ImGui's layout, and everything else is painted over it by
// position. With a width of 400, a scale of 1 and a leftRoom of 40, the data runs from a.x + 50 to
// b.x - 10, which is 340 pixels.
Plot BeginPlot(const char* id, float width, float height, float leftRoom) {
    const float s = ui::SceneScale();
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    ImGui::Dummy(ImVec2(width, height));
    ImGui::PopID();
    const ImVec2 b(a.x + width, a.y + height);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ui::ToU32(ui::palette::kFeltDark), 12 * s);
    const float pad = 10 * s;
    return {a, b, ImVec2(a.x + pad + leftRoom, a.y + pad), ImVec2(b.x - pad, b.y - pad)};
}

// Paints without moving the layout cursor, so the caller must have reserved the space, or do so
// afterwards.
void Label(ImVec2 at, const std::string& text, const ImVec4& colour, float size) {
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), size, at, ui::ToU32(colour),
                                        text.c_str());
}

// Measures on one line, with no wrapping; pass the size the text will be drawn at, or the
// alignment drifts.
float TextWidth(const std::string& text, float size) {
    return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.f, text.c_str()).x;
}

// A small key of coloured marks and their names, in one row.
void Legend(const std::vector<std::pair<ImVec4, std::string>>& keys) {
    const float s = ui::SceneScale();
    const float size = ImGui::GetFontSize() * 0.8f;
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const auto& [colour, name] : keys) {
        // On the felt of the charts, so an ivory mark shows as it does there.
        dl->AddRectFilled(ImVec2(at.x, at.y + size * 0.1f),
                          ImVec2(at.x + 22 * s, at.y + size * 0.9f),
                          ui::ToU32(ui::palette::kFeltDark), 3 * s);
        dl->AddRectFilled(ImVec2(at.x + 3 * s, at.y + size * 0.35f),
                          ImVec2(at.x + 19 * s, at.y + size * 0.65f), ui::ToU32(colour), 2 * s);
        Label(ImVec2(at.x + 28 * s, at.y), name, ui::palette::kInk, size);
        // Steps past the mark, the name and a gap: at scale 1 a name 50 wide puts the next key 100
        // further right. The row does not wrap.
        at.x += 28 * s + TextWidth(name, size) + 22 * s;
    }
    // Reserves the row's height alone; the width of 1 keeps the keys from widening the content.
    ImGui::Dummy(ImVec2(1, size));
}

}  // namespace

StatisticsSceneController::StatisticsSceneController(const Localizer& language, Hooks hooks)
    : language_(language), hooks_(std::move(hooks)) {}

void StatisticsSceneController::Start() {
    Recompute();
}

void StatisticsSceneController::Recompute() {
    // Null both without a hook and when the hook has no history to give; the two cases are treated
    // alike below.
    const std::vector<GameHistoryEntry>* history = hooks_.history ? hooks_.history() : nullptr;
    const auto now = static_cast<std::int64_t>(std::floor(hooks_.now ? hooks_.now() : 0.0));
    // Without a history the results are replaced by a fresh HistoryStatistics, so that no figures
    // of an earlier computation stay on show.
    stats_ = history ? ComputeStatistics(*history, period_, now) : HistoryStatistics{};
    // Alone on a deal, there is nobody to compare with.
    auto shared = [](const std::function<std::optional<Standing>()>& hook) {
        // A missing hook, an empty answer and a deal with fewer than two players all end as no
        // standing, and StandingText then leaves that sentence out.
        auto standing = hook ? hook() : std::nullopt;
        return standing && standing->players >= 2 ? standing : std::nullopt;
    };
    challenge_ = shared(hooks_.challengeStanding);
    daily_ = shared(hooks_.dailyStanding);
}

// Gives the challenge sentence, the daily one, or both with a line break between them. The result
// is empty when neither standing is there, which the callers test for.
std::string StatisticsSceneController::StandingText() const {
    std::string text;
    if (challenge_)
        text =
            Format(language_.LocalizedTemplate("Your last challenge deal: you were faster than "
                                               "%@ %% of the players of this deal (%@ players)."),
                   challenge_->fasterThan, challenge_->players);
    if (daily_)
        text += (text.empty() ? "" : "\n") +
                Format(language_.LocalizedTemplate("Your last daily deal: you were faster than %@ "
                                                   "%% of the players of this deal (%@ players)."),
                       daily_->fasterThan, daily_->players);
    return text;
}

void StatisticsSceneController::PickPeriod(int period) {
    // The number is the position of the period's button. The clamp keeps the cast within the three
    // periods: 7 picks 2, and -1 picks 0.
    period_ = static_cast<HistoryPeriod>(std::clamp(period, 0, 2));
    // The results are kept rather than worked out per frame, so a new period shows nothing new
    // until this has run.
    Recompute();
}

// Without the formatting hook the bare number of milliseconds is shown: 61500 gives "61500".
std::string StatisticsSceneController::Time(std::int32_t ms) const {
    return hooks_.timeScoreText ? hooks_.timeScoreText(ms) : std::to_string(ms);
}

// Labels and values in the order they are shown, used by both OnGui and ShareText; a line added
// here appears in the card and in the shared text.
std::vector<std::pair<std::string, std::string>> StatisticsSceneController::FigureLines() const {
    const HistoryFigures& f = stats_.figures;
    auto time = [this](const std::optional<std::int32_t>& ms) {
        return ms ? Time(*ms) : std::string("-");
    };
    // A time that does not exist, and the win rate when no game was played, show as "-" rather
    // than as a misleading zero.
    return {
        {language_.Localize("Games played"), std::to_string(f.played)},
        {language_.Localize("Won"), std::to_string(f.won)},
        {language_.Localize("Ended early"), std::to_string(f.endedEarly)},
        {language_.Localize("Win rate"), f.played ? Percent(f.winRate) : std::string("-")},
        {language_.Localize("Best time"), time(f.bestMs)},
        {language_.Localize("Median time"), time(f.medianMs)},
        {language_.Localize("Mean time"), time(f.meanMs)},
        {language_.Localize("Current winning streak"), std::to_string(f.currentStreak)},
        {language_.Localize("Longest winning streak"), std::to_string(f.longestStreak)},
    };
}

// A heading, then a line such as "Won: 12" for each figure, then the standings if there are any.
// It follows the period chosen at the moment.
std::string StatisticsSceneController::ShareText() const {
    std::string text = language_.Localize("My Pellumo statistics");
    for (const auto& [label, value] : FigureLines()) text += "\n" + label + ": " + value;
    const std::string standing = StandingText();
    return standing.empty() ? text : text + "\n" + standing;
}

std::string StatisticsSceneController::Export() {
    // Overwrites the last notice, and clears it when there is no hook. OnGui shows the notice
    // under the buttons from the next frame on, and it stays there through a change of period.
    notice_ = hooks_.exportHistory ? hooks_.exportHistory() : std::string();
    return notice_;
}

void StatisticsSceneController::Share() {
    if (hooks_.share) hooks_.share(ShareText());
}

void StatisticsSceneController::OnClickBack() {
    E().UnloadScene("StatisticsScene");
}

void StatisticsSceneController::OnGui() {
    const float s = ui::SceneScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    // A laptop's screen is wide and low: a wider card, so that the figures
    // take fewer rows and the first chart shows without scrolling.
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const bool wide = screen.x > screen.y;
    // A width of 0 asks for the frame's usual width. The frame also caps the 1000 units to what
    // the screen can hold.
    ui::BeginSceneFrame("##statisticsscene", language_.Localize("Statistics"), 0,
                        wide ? 1000 * s : 0);
    const float w = ImGui::GetContentRegionAvail().x;

    // The periods as three buttons side by side, the chosen one in felt.
    const char* periods[] = {"All", "This month", "This week"};
    // Three buttons share the row with two gaps: with 940 available and a spacing of 12, each gets
    // about 305.
    const float bw = (w - 2 * style.ItemSpacing.x) / 3;
    for (int i = 0; i < 3; ++i) {
        if (i) ImGui::SameLine();
        const bool chosen = i == Period();
        ImGui::PushStyleColor(ImGuiCol_Button,
                              chosen ? ui::palette::kFelt : ui::palette::kIvoryDeep);
        ImGui::PushStyleColor(ImGuiCol_Text, chosen ? ui::palette::kIvory : ui::palette::kInk);
        // The index keeps the three IDs apart even if a translation gives two periods the same
        // label.
        ImGui::PushID(i);
        // The results are recomputed at once, so the figures and charts further down already
        // belong to the new period in this same frame.
        if (ImGui::Button(language_.Localize(periods[i]).c_str(), ImVec2(bw, 0))) PickPeriod(i);
        ImGui::PopID();
        ImGui::PopStyleColor(2);
    }

    // The rest scrolls when the screen is too low for it (a laptop).
    const float screenH = ImGui::GetIO().DisplaySize.y;
    // Kept free under the scrolling part for two rows of buttons: Export with Share, and Back.
    const float below =
        2 * ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y + style.WindowPadding.y;
    // The card aims at 86% of the screen's height. With a screen of 1000, the cursor at 150 and
    // 180 kept below, the body gets 860 - 150 - 180 = 530; on a very low screen it stops shrinking
    // at 120 units.
    const float height = std::max(120 * s, screenH * 0.86f - ImGui::GetCursorPosY() - below);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 10 * s);
    ImGui::BeginChild("##statsbody", ImVec2(0, height), false, ImGuiWindowFlags_NoNav);
    // Must be called between BeginChild and EndChild, because its hover and scroll calls act on
    // the current window.
    FollowFinger();
    // Measured again inside the child, where a scrollbar can leave less width than w.
    const float cw = ImGui::GetContentRegionAvail().x;
    // With no games in the period this sentence stands in for the figures, the standings and the
    // charts.
    if (stats_.figures.played == 0) {
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(language_.Localize("No finished games in this period yet.").c_str());
        ImGui::PopTextWrapPos();
    } else {
        // As many figures a row as every label fits, up to three on a phone
        // and five on a wide screen, at least two; each a label over its value.
        const auto lines = FigureLines();
        const float small = ImGui::GetFontSize() * 0.8f;
        float widest = 0;
        for (const auto& line : lines) widest = std::max(widest, TextWidth(line.first, small));
        // Starts from the most columns and drops one while the widest label plus 20 units does not
        // fit. At scale 1, with labels up to 130, a spacing of 12 and cw at 440, three columns
        // give 138.7 each, less than 150, so two are used.
        std::size_t columns = wide ? 5 : 3;
        while (columns > 2 && (cw - static_cast<float>(columns - 1) * style.ItemSpacing.x) /
                                      static_cast<float>(columns) <
                                  widest + 20 * s)
            --columns;
        const float col = (cw - static_cast<float>(columns - 1) * style.ItemSpacing.x) /
                          static_cast<float>(columns);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first box of a row starts a new line and the others join it: nine figures in
            // five columns make rows of five and four.
            if (i % columns) ImGui::SameLine();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const float boxH = small + ImGui::GetFontSize() + 14 * s;
            dl->AddRectFilled(p, ImVec2(p.x + col, p.y + boxH), ui::ToU32(ui::palette::kIvoryDeep),
                              10 * s);
            // With two columns a long label may still not fit; the clip cuts it inside its own box
            // instead of letting it run into the next.
            const ImVec4 clip(p.x, p.y, p.x + col - 6 * s, p.y + boxH);
            dl->AddText(ImGui::GetFont(), small, ImVec2(p.x + 10 * s, p.y + 5 * s),
                        ui::ToU32(ui::palette::kFeltDark), lines[i].first.c_str(), nullptr, 0.f,
                        &clip);
            dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                        ImVec2(p.x + 10 * s, p.y + 7 * s + small), ui::ToU32(ui::palette::kInk),
                        lines[i].second.c_str());
            // The box was only painted; this gives it its place in the layout, which the next
            // SameLine and the following row depend on.
            ImGui::Dummy(ImVec2(col, boxH));
        }
        if (const std::string standing = StandingText(); !standing.empty()) {
            ImGui::PushTextWrapPos(0);
            ImGui::TextUnformatted(standing.c_str());
            ImGui::PopTextWrapPos();
        }
        // On a low screen the first chart takes what is left in view.
        DrawCharts(cw, wide ? ImGui::GetWindowHeight() - ImGui::GetCursorPosY() : 0);
    }
    // ImGui wants EndChild after every BeginChild, whatever that returned, so this stands outside
    // any condition.
    ImGui::EndChild();
    ImGui::PopStyleVar();

    ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
    const float half = (w - style.ItemSpacing.x) / 2;
    const bool exporting = ImGui::Button(language_.Localize("Export").c_str(), ImVec2(half, 0));
    ImGui::SameLine();
    const bool sharing = ImGui::Button(language_.Localize("Share").c_str(), ImVec2(half, 0));
    ImGui::PopStyleColor();
    if (!notice_.empty()) {
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(notice_.c_str());
        ImGui::PopTextWrapPos();
    }
    const bool back = ui::SceneBackButton(language_.Localize("Back"));
    ui::EndSceneFrame();
    // The actions wait until the window is closed and its styles are popped, so the hooks and the
    // unloading of the scene do not run in the middle of a half-built ImGui window. Back comes
    // last, since it gives up the scene.
    if (exporting) Export();
    if (sharing) Share();
    if (back) OnClickBack();
}

void StatisticsSceneController::ScrollTo(float fraction) {
    // Only notes the wish; FollowFinger carries it out while the scrolling part is the current
    // window. The clamp keeps it at 0 or more, because a negative value means that nothing is
    // waiting.
    scrollTo_ = std::clamp(fraction, 0.f, 1.f);
}

// As on a phone, the page follows a finger that drags it.
void StatisticsSceneController::FollowFinger() {
    if (scrollTo_ >= 0) {
        // 0 is the top and 1 the end: 0.5 with a maximum of 800 scrolls to 400.
        ImGui::SetScrollY(scrollTo_ * ImGui::GetScrollMaxY());
        // ImGui knows the scroll range only after the content has been laid out once, so the wish
        // is kept while the range is still 0 and dropped once it could take effect.
        if (ImGui::GetScrollMaxY() > 0) scrollTo_ = -1;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // A drag has to begin inside the scrolling part, but then goes on until the release, even if
    // the finger leaves it. The flag lets the window count as hovered while an item is held
    // active.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::IsMouseClicked(0))
        dragging_ = true;
    if (!ImGui::IsMouseDown(0)) dragging_ = false;
    // The page moves with the finger: 12 pixels upwards is a delta of -12, which scrolls 12
    // further down.
    if (dragging_ && io.MouseDelta.y != 0) ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
}

void StatisticsSceneController::DrawCharts(float width, float room) {
    const float s = ui::SceneScale();
    // At scale 1 a width of 400 gives a height of 180, while 940 would give 423 and is held to
    // 260.
    const float chartH = std::clamp(width * 0.45f, 150 * s, 260 * s);
    ImGui::TextUnformatted(language_.Localize("Your times, last 50 games").c_str());
    Legend({{ui::palette::kIvory, language_.Localize("Time")},
            {ui::palette::kGold, language_.Localize("Moving median")},
            {kRed, language_.Localize("Best")}});
    // What the title and the legend took of the room, and a little air.
    const float left = room - ImGui::GetTextLineHeightWithSpacing() - ImGui::GetFontSize() * 0.8f -
                       2 * ImGui::GetStyle().ItemSpacing.y - 4 * s;
    // A room of 0 or less means no limit, and the full height is used. Otherwise the chart takes
    // what is left, between 110 units and chartH; chartH is at least 150 units, so the bounds of
    // the clamp stay in order.
    DrawTimesChart(width, room > 0 ? std::clamp(left, 110 * s, chartH) : chartH);
    ImGui::TextUnformatted(language_.Localize("How your times spread").c_str());
    DrawHistogram(width, chartH);
    ImGui::TextUnformatted(language_.Localize("Hints and undos per game").c_str());
    Legend({{ui::palette::kIvory, language_.Localize("Hints")},
            {ui::palette::kGold, language_.Localize("Undos")}});
    DrawAssistsChart(width, chartH * 0.8f);
    // Room below the last chart, so that its foot shows whole at the end of a scroll.
    ImGui::Dummy(ImVec2(1, ImGui::GetStyle().ItemSpacing.y));
}

// A low, empty ground where a chart of won games would stand.
void StatisticsSceneController::NoWonGames(const char* id, float width, float height) {
    const Plot plot = BeginPlot(id, width, height * 0.4f, 0);
    Label(ImVec2(plot.p.x, plot.p.y), language_.Localize("No won games yet."), ui::palette::kIvory,
          ImGui::GetFontSize() * 0.7f);
}

void StatisticsSceneController::DrawTimesChart(float width, float height) {
    const float s = ui::SceneScale();
    const HistoryCharts& c = stats_.charts;
    const float small = ImGui::GetFontSize() * 0.7f;
    // Reset before the early return, so that a true from an earlier frame does not outlive the
    // chart.
    timesChartInView_ = false;
    if (c.recentTimes.empty()) return NoWonGames("times", width, height);
    std::int32_t lo = *std::min_element(c.recentTimes.begin(), c.recentTimes.end());
    std::int32_t hi = *std::max_element(c.recentTimes.begin(), c.recentTimes.end());
    // The best time may lie outside the recent games; widening the range keeps its red line within
    // the plot.
    if (stats_.figures.bestMs) lo = std::min(lo, *stats_.figures.bestMs);
    // One game, or several equal ones, would make the range zero and the division in `at` fail. A
    // lone 42000 gets the range 42000 to 43000 and sits on the bottom line.
    if (hi == lo) hi = lo + 1000;
    const std::string top = Time(hi), bottom = Time(lo);
    // Both axis texts are measured before the ground is laid, because the wider one decides where
    // the data starts.
    const float room = std::max(TextWidth(top, small), TextWidth(bottom, small)) + 8 * s;
    const Plot plot = BeginPlot("times", width, height, room);
    const float viewTop = ImGui::GetWindowPos().y, viewFoot = viewTop + ImGui::GetWindowHeight();
    // Counts as in view only when the whole ground lies within the scrolling window; a chart cut
    // at either edge does not.
    timesChartInView_ = plot.a.y >= viewTop && plot.b.y <= viewFoot;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::size_t n = c.recentTimes.size();
    // Turns a game's index and time into a screen position, the oldest index at the left and
    // longer times higher up. Between 40000 and 60000, a time of 45000 sits a quarter of the way
    // up. A single game goes in the middle, since n - 1 would be 0.
    auto at = [&](std::size_t i, std::int32_t ms) {
        const float x = n == 1 ? (plot.p.x + plot.q.x) / 2
                               : plot.p.x + (plot.q.x - plot.p.x) * static_cast<float>(i) /
                                                static_cast<float>(n - 1);
        const float y = plot.q.y - (plot.q.y - plot.p.y) * static_cast<float>(ms - lo) /
                                       static_cast<float>(hi - lo);
        return ImVec2(x, y);
    };
    Label(ImVec2(plot.a.x + 8 * s, plot.p.y - small * 0.5f), top, ui::palette::kIvoryDeep, small);
    Label(ImVec2(plot.a.x + 8 * s, plot.q.y - small * 0.5f), bottom, ui::palette::kIvoryDeep,
          small);
    const ImU32 grid = ui::ToU32(ui::Lighter(ui::palette::kFeltDark, 0.15f));
    for (int g = 0; g <= 4; ++g) {
        const float y = plot.p.y + (plot.q.y - plot.p.y) * static_cast<float>(g) / 4;
        dl->AddLine(ImVec2(plot.p.x, y), ImVec2(plot.q.x, y), grid, 1);
    }
    if (stats_.figures.bestMs) {
        const float y = at(0, *stats_.figures.bestMs).y;
        // Dashes of 9 units start every 16, and the last one is cut at the plot's right edge.
        for (float x = plot.p.x; x < plot.q.x; x += 16 * s)
            dl->AddLine(ImVec2(x, y), ImVec2(std::min(x + 9 * s, plot.q.x), y), ui::ToU32(kRed),
                        2.5f * s);
    }
    std::vector<ImVec2> points, medians;
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back(at(i, c.recentTimes[i]));
        // Both series are read with the same index, so movingMedian must hold at least as many
        // entries as recentTimes.
        medians.push_back(at(i, c.movingMedian[i]));
    }
    // Painted from back to front: the median, the times over it, then the dots. ImGui draws no
    // polyline for a single point, so with one game the dot is all that shows.
    dl->AddPolyline(medians.data(), static_cast<int>(n), ui::ToU32(ui::palette::kGold), 0, 3 * s);
    dl->AddPolyline(points.data(), static_cast<int>(n), ui::ToU32(ui::palette::kIvory), 0, 2 * s);
    for (const ImVec2& p : points)
        dl->AddCircleFilled(p, 3.5f * s, ui::ToU32(ui::palette::kIvory), 10);
}

void StatisticsSceneController::DrawHistogram(float width, float height) {
    const float s = ui::SceneScale();
    const HistoryCharts& c = stats_.charts;
    const float small = ImGui::GetFontSize() * 0.7f;
    if (c.histogram.empty()) return NoWonGames("spread", width, height);
    const int most = *std::max_element(c.histogram.begin(), c.histogram.end());
    const std::string mostText = std::to_string(most);
    const float room = TextWidth(mostText, small) + 8 * s;
    Plot plot = BeginPlot("spread", width, height, room);
    // The ground keeps its full height; raising only the foot of the data area leaves a strip for
    // the two times.
    plot.q.y -= small + 4 * s;  // the time axis below the bars
    ImDrawList* dl = ImGui::GetWindowDrawList();
    Label(ImVec2(plot.a.x + 8 * s, plot.p.y - small * 0.5f), mostText, ui::palette::kIvoryDeep,
          small);
    const std::size_t bins = c.histogram.size();
    const float bw = (plot.q.x - plot.p.x) / static_cast<float>(bins);
    for (std::size_t i = 0; i < bins; ++i) {
        // Heights are relative to the fullest bin: in an area 100 high with a fullest bin of 8, a
        // count of 2 is 25 high. The floor of 1 prevents a division by zero if every bin is empty.
        const float h = (plot.q.y - plot.p.y) * static_cast<float>(c.histogram[i]) /
                        static_cast<float>(std::max(1, most));
        const float x = plot.p.x + bw * static_cast<float>(i);
        // An empty bin draws nothing, while any other gets at least 2 units of height, so a rare
        // time still shows beside a very full bin.
        if (c.histogram[i] > 0)
            dl->AddRectFilled(ImVec2(x + 2 * s, plot.q.y - std::max(h, 2 * s)),
                              ImVec2(x + bw - 2 * s, plot.q.y), ui::ToU32(ui::palette::kGold),
                              3 * s);
    }
    const std::string from = Time(c.binStartMs);
    // The end of the last bin, not its start: from 30000 with eight bins of 5000 this is 70000.
    const std::string to = Time(c.binStartMs + c.binWidthMs * static_cast<std::int32_t>(bins));
    Label(ImVec2(plot.p.x, plot.q.y + 2 * s), from, ui::palette::kIvoryDeep, small);
    Label(ImVec2(plot.q.x - TextWidth(to, small), plot.q.y + 2 * s), to, ui::palette::kIvoryDeep,
          small);
}

void StatisticsSceneController::DrawAssistsChart(float width, float height) {
    const float s = ui::SceneScale();
    const HistoryCharts& c = stats_.charts;
    const float small = ImGui::GetFontSize() * 0.7f;
    // Starting at 1 keeps the scale valid when no game used a hint or an undo, and when there are
    // no games. The loop reads both lists by the length of recentHints, so recentUndos must not be
    // shorter.
    int most = 1;
    for (std::size_t i = 0; i < c.recentHints.size(); ++i)
        most = std::max({most, c.recentHints[i], c.recentUndos[i]});
    const std::string mostText = std::to_string(most);
    const Plot plot = BeginPlot("assists", width, height, TextWidth(mostText, small) + 8 * s);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    Label(ImVec2(plot.a.x + 8 * s, plot.p.y - small * 0.5f), mostText, ui::palette::kIvoryDeep,
          small);
    Label(ImVec2(plot.a.x + 8 * s, plot.q.y - small * 0.5f), "0", ui::palette::kIvoryDeep, small);
    const std::size_t n = c.recentHints.size();
    // Leaves the ground and its axis texts standing without bars, and avoids dividing by zero for
    // the slot.
    if (n == 0) return;
    const float slot = (plot.q.x - plot.p.x) / static_cast<float>(n);
    // Each slot holds a margin of a tenth, two bars of four tenths and another tenth. With 50
    // games over 340 pixels a slot is 6.8 and a bar 2.72; a bar is never thinner than one pixel.
    const float bar = std::max(1.f, slot * 0.4f);
    auto column = [&](float x, int value, const ImVec4& colour) {
        if (value <= 0) return;
        const float h =
            (plot.q.y - plot.p.y) * static_cast<float>(value) / static_cast<float>(most);
        dl->AddRectFilled(ImVec2(x, plot.q.y - h), ImVec2(x + bar, plot.q.y), ui::ToU32(colour));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const float x = plot.p.x + slot * static_cast<float>(i) + slot * 0.1f;
        column(x, c.recentHints[i], ui::palette::kIvory);
        column(x + bar, c.recentUndos[i], ui::palette::kGold);
    }
}

}  // namespace pellumo
