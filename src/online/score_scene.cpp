// SPDX-License-Identifier: Apache-2.0
#include "online/score_scene.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "online/my_score_center.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_look.h"
#include "ui/localization.h"
#include "ui/scene_frame.h"
#include "ui/style.h"

namespace pellumo::online {
namespace {

// Keeps what the score scene shows and draws it every frame. Dropdown picks, the replayed-only
// switch and the button row lead to one load method, which notes the table and period and, where a
// server is wanted, asks the score centre for rows. Drawing never receives those rows directly:
// each frame it reads the centre's current state through a borrowed cell source. `Start` has to
// run before the first `OnGui`, since it fills the dropdown lists. The centre may be null; the own
// table then still works from the records loaded at the start.
constexpr int kGooglePlayScoreSetting = _iSwitch_Google_Play_Score;
constexpr float kRowHeight = 66.f;  // reference pixels: a thumb's width
constexpr float kDragThreshold = 12.f;

ImVec4 ToImVec4(const CellColour& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

}  // namespace

// The result is negative, in reference pixels; `OnGui` negates and scales it. The limits are
// inclusive: 400 gives -32, 401 and 720 give -50, 721 gives -90.
int PanelOffset(int screenHeight) {
    if (screenHeight <= 400) return -32;
    if (screenHeight <= 720) return -50;
    return -90;
}

// The localizer is held by reference, so it must outlive the scene. A null `centre` is allowed,
// and every use of it is guarded.
ScoreSceneController::ScoreSceneController(const Localizer& language, MyScoreCenter* centre)
    : language_(language), centre_(centre) {}

ScoreSceneController::~ScoreSceneController() {
    // The client outlives the scene, except when the whole game goes down:
    // then it may be gone already, and no one is left to tell.
    if (centre_ && engine() && E().Find<MyScoreCenter>() == centre_) {
        // The pointer is only compared until the engine still reports the same centre;
        // dereferencing it before that check could touch a destroyed object.
        centre_->ForgetBusyIndicator(indicator_);
    }
}

void ScoreSceneController::Click() {
    E().sounds().Play("click2.wav");
}

void ScoreSceneController::Start() {
    iScoreTimeType = _iScore_AllTime;
    indicator_ = E().Spawn<ui::ActivityIndicator>();
    if (centre_) centre_->UseBusyIndicator(indicator_);
    // Read once, so the own table is a snapshot: a result added while the scene is open doesn't
    // appear in it.
    if (loadRecords) records_ = loadRecords();
    FillDropdowns();
    Click();
    ShowPanel(_LocalUserScore);
    textBack = language_.Localize("Back");
    // Only a stored 1 turns the mode on; a missing setting counts as 0. Later changes to the
    // setting don't reach a scene already open.
    bGooglePlayMode = E().settings().GetSwitchValue(kGooglePlayScoreSetting, 0) == 1;
    panelOffset = PanelOffset(E().camera.screenHeight);
}

// Leaves both dropdowns on their first item without asking the server for anything. The ready flag
// stays false while the picks run, because a handler that found it true would start a load.
void ScoreSceneController::FillDropdowns() {
    bDropdownReady = false;
    dropLeaderboardItems = {language_.Localize("History Scores"), language_.Localize("Best Score"),
                            language_.Localize("Completion")};
    // Each selection runs the change handler as the dropdown does; not ready
    // yet, the handlers only click.
    PickKind(1);
    // The detour through item 1 is what makes this pick count: an index equal to the current one
    // is ignored, so picking 0 on a fresh scene would do nothing.
    PickKind(0);
    dropTimeItems = {language_.Localize("All Time"), language_.Localize("Weekly"),
                     language_.Localize("Daily")};
    PickTime(1);
    PickTime(0);
    dropTimeInteractive = false;
    // Set last, since from here on every accepted pick changes the table or sends a request.
    bDropdownReady = true;
}

// An index outside 0 to 2, or the one already selected, is dropped, so tapping the current item
// neither clicks nor reloads. The member is written before the handler runs because the handler
// reads its choice from there.
void ScoreSceneController::PickKind(int index) {
    if (index < 0 || index > 2 || index == dropLeaderboard) return;
    dropLeaderboard = index;
    onChangeDropLeaderboard();
}

void ScoreSceneController::PickTime(int index) {
    if (index < 0 || index > 2 || index == dropTime) return;
    dropTime = index;
    onChangeDropTime();
}

// The centre keeps the flag, and only the best-time table is reloaded at once, from its first
// page. With another table shown only the flag changes; a later pick of the best times loads
// afresh and so comes under the new setting.
void ScoreSceneController::SetVerifiedOnly(bool only) {
    if (!centre_ || centre_->VerifiedOnly() == only) return;
    centre_->SetVerifiedOnly(only);
    Click();
    if (iTableViewType == _MyScoreCenterBestTime)
        OnClickGetMoreLeaderboardData(iTableViewType, iScoreTimeType, true);
}

bool ScoreSceneController::VerifiedOnly() const {
    return centre_ && centre_->VerifiedOnly();
}

void ScoreSceneController::ShowPanel(int kind) {
    shownPanel_ = kind;
}

// The item's index doubles as the table kind. The period survives a change of table: with Weekly
// (1) chosen, moving from item 1 to item 2 asks for kind 2, period 1. Item 0 sends nothing and
// leaves `iTableTypeIndex` at the last kind asked for.
void ScoreSceneController::onChangeDropLeaderboard() {
    Click();
    if (!bDropdownReady) return;
    iTableViewType = dropLeaderboard;
    dropTimeInteractive = dropLeaderboard != 0;
    if (dropLeaderboard == 0) {
        ShowPanel(_LocalUserScore);
        iTableViewType = _LocalUserScore;
    } else {
        OnClickGetMoreLeaderboardData(dropLeaderboard, iScoreTimeType, true);
    }
}

void ScoreSceneController::onChangeDropTime() {
    Click();
    if (!bDropdownReady) return;
    iScoreTimeType = dropTime;
    OnClickGetMoreLeaderboardData(iTableViewType, dropTime, true);
}

// All requests for rows pass through here. The view's state is recorded before the early return,
// so panel, kind and period agree even when no server is asked. With `reset` the table jumps to
// its top on the next draw; without it, as for a further page, the scroll position stays.
void ScoreSceneController::OnClickGetMoreLeaderboardData(int kind, int period, bool reset) {
    ShowPanel(kind);
    iScoreTimeType = period;
    iTableViewType = kind;
    iTableTypeIndex = kind;
    iTimeTypeIndex = period;
    if (reset) scrollToTop_ = true;
    // The own table is the device's; Play Games mode asks no server.
    if (kind == _LocalUserScore || bGooglePlayMode || !centre_) return;
    centre_->LoadTopScoresWithMyOwnRankScore(kind, period, reset, false);
}

void ScoreSceneController::OnClickPressForNext10Scores() {
    if (!centre_ || !centre_->CanDownLoadedMoreData(iTableViewType)) return;
    OnClickGetMoreLeaderboardData(iTableViewType, iScoreTimeType, false);
}

void ScoreSceneController::backToMain() {
    E().UnloadScene("ScoreScene");
}

void ScoreSceneController::onClickGooglePlayGames() {
    Click();
    if (showGoogleLeaderboard) showGoogleLeaderboard(0);
}

void ScoreSceneController::onClickGooglePlayGamesAchivements() {
    Click();
    if (showGoogleLeaderboard) showGoogleLeaderboard(1);
}

bool ScoreSceneController::BusyShown() const {
    return indicator_ && indicator_->IsShown();
}

// `records` and `rows` are borrowed pointers and `localize` captures `this`, so the result is for
// immediate use and must not be kept beyond the scene or a change of the rows. For the own table,
// or without a centre, the server fields keep their defaults.
CellSource ScoreSceneController::Source() const {
    CellSource s;
    s.kind = iTableViewType;
    s.records = &records_;
    s.localize = [this](const std::string& key) { return language_.Localize(key); };
    s.timeScore = timeScoreText;
    if (centre_ && iTableViewType != _LocalUserScore) {
        const int k = iTableViewType;
        s.rows = &centre_->LoadedRows(k);
        s.extraRow = centre_->HaveExtraRowToDisplayUserScore(k);
        s.myRank = centre_->GetMyRankNo(k);
        s.myScore = centre_->GetMyScore(k);
        s.userName = centre_->GetUserName();
        s.total = centre_->GetTotalCount(k);
    }
    return s;
}

// The own table has `m_numRows` rows even with no records at all. A server table without a centre
// still has one row.
int ScoreSceneController::RowCount() const {
    if (iTableViewType == _LocalUserScore) return m_numRows;
    if (!centre_) return 1;
    return ServerRowCount(centre_->LoadedRows(iTableViewType).size(),
                          centre_->HaveExtraRowToDisplayUserScore(iTableViewType));
}

CellContent ScoreSceneController::Cell(int row) const {
    return SetRowNumber(Source(), row);
}

// A button row returns true even if the centre has no more data to load, since the press itself
// was taken. A plain row returns false unless it is verified and both the centre and `watchRecord`
// are there.
bool ScoreSceneController::PressRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    const CellContent c = Cell(row);
    if (c.buttonShown) {
        OnClickPressForNext10Scores();
        return true;
    }
    // A replayed time can be watched: its record is fetched and played
    // back on the board, which the scene closes to show.
    if (!c.verified || !centre_ || !watchRecord) return false;
    Click();
    // The scene may be closed by the time the answer comes; the game is not.
    centre_->FetchRecord(c.player,
                         [&engine = E(), watch = watchRecord](std::optional<std::string> record) {
                             // Without a record the scene stays open and nothing is played.
                             if (!record) return;
                             engine.UnloadScene("ScoreScene");
                             watch(*record);
                         });
    return true;
}

// ---------------------------------------------------------------- drawing

void ScoreSceneController::OnGui() {
    const float s = ui::SceneScale();
    const float screenH = ImGui::GetIO().DisplaySize.y;
    ui::BeginSceneFrame("##scorescene", language_.Localize("Brio Score Center"));
    const float top = ImGui::GetCursorPosY();
    if (!bGooglePlayMode) {
        const float w = ImGui::GetContentRegionAvail().x;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        auto dropdown = [&](const char* id, const std::vector<std::string>& items, int selected,
                            bool interactive, void (ScoreSceneController::*pick)(int)) {
            ImGui::SetNextItemWidth((w - spacing) * 0.5f);
            if (!interactive) ImGui::BeginDisabled();
            if (ImGui::BeginCombo(id, items[selected].c_str(), ImGuiComboFlags_HeightLarge)) {
                for (int i = 0; i < static_cast<int>(items.size()); ++i) {
                    // The pick runs in the middle of the frame, so the table drawn further down
                    // already shows the new kind, while the closed combo's text follows on the
                    // next frame.
                    if (ImGui::Selectable(items[i].c_str(), i == selected, 0,
                                          ImVec2(0, kRowHeight * s * 0.8f)))
                        (this->*pick)(i);
                }
                ImGui::EndCombo();
            }
            if (!interactive) ImGui::EndDisabled();
        };
        dropdown("##kind", dropLeaderboardItems, dropLeaderboard, true,
                 &ScoreSceneController::PickKind);
        ImGui::SameLine();
        dropdown("##period", dropTimeItems, dropTime, dropTimeInteractive,
                 &ScoreSceneController::PickTime);
        // Over the best times only: the times the server replayed, or all.
        if (iTableViewType == _MyScoreCenterBestTime && centre_) {
            bool only = VerifiedOnly();
            if (ImGui::Checkbox(language_.Localize("Replayed times only").c_str(), &only))
                SetVerifiedOnly(only);
        }
    }
    // The panels sit `panelOffset` lower than the top of the card's content,
    // below the dropdowns, and are shorter by as much.
    const float offset = std::max(-panelOffset * s, ImGui::GetCursorPosY() - top);
    // The larger of the two distances wins, so the table never covers the dropdowns. At scale 1 on
    // a 720-pixel screen the panel offset is 50; dropdowns taking 60 push the table to 60. In Play
    // Games mode nothing was drawn above, and the 50 holds.
    ImGui::SetCursorPosY(top + offset);
    // The table takes what is left of 86% of the screen's height, so the
    // card, centred, fits a phone and a laptop alike.
    const ImGuiStyle& style = ImGui::GetStyle();
    float below = ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y + style.WindowPadding.y;
    // The two Play Games buttons come after the table, so their room is set aside first: at scale
    // 1 with a spacing of 8, 2 * (66 + 8) = 148 pixels.
    if (bGooglePlayMode) below += 2 * (kRowHeight * s + style.ItemSpacing.y);
    const float height = screenH * 0.86f - ImGui::GetCursorPosY() - below;
    DrawTable(std::max(kRowHeight * s * 2, height));
    if (bGooglePlayMode) {
        const float w = ImGui::GetContentRegionAvail().x;
        // Ivory on the felt, as the dialogs' buttons are labelled.
        ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
        const bool boards =
            ImGui::Button(language_.Localize("Leaderboards").c_str(), ImVec2(w, kRowHeight * s));
        const bool achievements =
            ImGui::Button(language_.Localize("Achievements").c_str(), ImVec2(w, kRowHeight * s));
        ImGui::PopStyleColor();
        if (boards) onClickGooglePlayGames();
        if (achievements) onClickGooglePlayGamesAchivements();
    }
    // The player's own statistics share the Back button's row, so the
    // table keeps its height.
    bool statistics = false;
    if (showStatistics) {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
        statistics = ImGui::Button(
            language_.Localize("Statistics").c_str(),
            ImVec2((ImGui::GetContentRegionAvail().x - style.ItemSpacing.x) * 0.5f, 0));
        ImGui::PopStyleColor();
        ImGui::SameLine();
    }
    const bool back = ui::SceneBackButton(textBack, !showStatistics);
    ui::EndSceneFrame();
    // Acted on only after the frame is closed, so that ImGui's begin and end calls stay paired
    // whatever the handlers do. Back wins over Statistics.
    if (back) backToMain();
    if (statistics && !back) showStatistics();
}

void ScoreSceneController::DrawTable(float height) {
    const float s = ui::SceneScale();
    const float rowH = kRowHeight * s;
    const float fontSize = 32.f * s;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::palette::kFeltDark);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 14 * s);
    // Without spacing each row advances the cursor by exactly `rowH`, the step the clipper is told
    // to expect.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 10 * s);
    ImGui::BeginChild("##table", ImVec2(0, height), false, ImGuiWindowFlags_NoNav);
    if (scrollToTop_) {
        ImGui::SetScrollY(0);
        scrollToTop_ = false;
    }
    // As on a phone, the list follows a finger that drags it; a press that
    // moved is no tap on the row under it.
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        ImGui::IsMouseClicked(0)) {
        tracking_ = true;
        // Cleared on a new press, not on release: buttons and rows react in the frame of the
        // release and must still see that the press was a drag.
        dragged_ = false;
        pressY_ = io.MousePos.y;
    }
    if (tracking_ && ImGui::IsMouseDown(0)) {
        // At scale 1 a press at 300 that moves to 310 is still a tap; at 313 it becomes a drag,
        // and stays one even if the finger returns.
        if (std::fabs(io.MousePos.y - pressY_) > kDragThreshold * s) dragged_ = true;
        if (dragged_ && io.MouseDelta.y != 0)
            ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
    }
    if (!ImGui::IsMouseDown(0)) tracking_ = false;

    const CellSource source = Source();
    const int rows = RowCount();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    const float width = ImGui::GetContentRegionAvail().x;
    const float pad = 16 * s;
    const float numberW = 78 * s;
    ImGuiListClipper clipper;
    clipper.Begin(rows, rowH);
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const CellContent c = SetRowNumber(source, r);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            if (r % 2 == 1)
                dl->AddRectFilled(p, ImVec2(p.x + width, p.y + rowH),
                                  ui::ToU32(ui::Lighter(ui::palette::kFeltDark, 0.06f)));
            if (c.buttonShown) {
                ImGui::PushID(r);
                ImGui::SetCursorScreenPos(ImVec2(p.x + pad * 0.5f, p.y + 6 * s));
                ImGui::PushStyleColor(ImGuiCol_Button, ui::palette::kFelt);
                ImGui::PushStyleColor(ImGuiCol_Text, ui::palette::kIvory);
                const bool pressed =
                    ImGui::Button(c.caption.c_str(), ImVec2(width - pad, rowH - 12 * s));
                ImGui::PopStyleColor(2);
                ImGui::PopID();
                if (pressed && !dragged_) OnClickPressForNext10Scores();
                // The button ends short of the row's bottom, at 60 of 66 pixels at scale 1, so the
                // cursor is set to the full row height by hand.
                ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + rowH));
                continue;
            }
            if (c.labelsShown) {
                // A name in a script the shown language lacks is drawn as
                // written from the next frame on, not as the font's blanks.
                E().AddInterfaceGlyphs(c.name);
                const ImU32 colour = ui::ToU32(ToImVec4(c.colour));
                const float y = p.y + (rowH - fontSize) * 0.5f;
                dl->AddText(font, fontSize, ImVec2(p.x + pad, y), colour, c.row.c_str());
                const ImVec2 scoreSize =
                    font->CalcTextSizeA(fontSize, FLT_MAX, 0.f, c.score.c_str());
                const float scoreX = p.x + width - pad - scoreSize.x;
                // A replayed time carries a green tick before it, drawn, so
                // that no font has to have the glyph.
                const float tick = c.verified ? fontSize * 0.8f : 0.f;
                if (c.verified) {
                    const float x = scoreX - pad * 0.5f - tick, h = fontSize * 0.6f;
                    const float ty = p.y + rowH * 0.5f;
                    const ImU32 green = IM_COL32(80, 200, 90, 255);
                    dl->AddLine(ImVec2(x, ty), ImVec2(x + tick * 0.35f, ty + h * 0.4f), green,
                                2.5f * s);
                    dl->AddLine(ImVec2(x + tick * 0.35f, ty + h * 0.4f),
                                ImVec2(x + tick, ty - h * 0.6f), green, 2.5f * s);
                }
                // Long names are cut before the score. At scale 1 with a width of 600 and a score
                // 100 wide, the score starts at 484, the tick (25.6 wide) at 450.4, and the name
                // may fill 94 to 442.4.
                const ImVec4 clip(p.x + pad + numberW, p.y, scoreX - pad - tick, p.y + rowH);
                dl->AddText(font, fontSize, ImVec2(clip.x, y), colour, c.name.c_str(), nullptr, 0.f,
                            &clip);
                dl->AddText(font, fontSize, ImVec2(scoreX, y), colour, c.score.c_str());
            }
            // Text put in the draw list takes no space in the layout; this item advances the
            // cursor and is what the hover test below refers to.
            ImGui::Dummy(ImVec2(width, rowH));
            if (c.verified && ImGui::IsItemHovered() && ImGui::IsMouseReleased(0) && !dragged_)
                PressRow(r);
        }
    }
    scrollY_ = ImGui::GetScrollY();
    // The busy indicator: a ring turning over the table while a page loads.
    if (BusyShown()) {
        // Window coordinates ignore the scroll position, so the ring stays in the middle of the
        // table; drawn after the rows, it lies over them.
        const ImVec2 wp = ImGui::GetWindowPos();
        const ImVec2 ws = ImGui::GetWindowSize();
        const ImVec2 centre(wp.x + ws.x * 0.5f, wp.y + ws.y * 0.5f);
        ui::DrawBusyRing(ImGui::GetWindowDrawList(), centre, s, E().Time());
        E().KeepAnimating();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

}  // namespace pellumo::online
