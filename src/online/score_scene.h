// SPDX-License-Identifier: Apache-2.0
// The score scene "ScoreScene", loaded over the game: the device's own
// results and the score centre's two leaderboards page by page, or in Play
// Games mode the device's results and the two Play Games buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "online/score_cell.h"
#include "online/score_protocol.h"
#include "ui/localization.h"

namespace pellumo {
namespace ui {
class ActivityIndicator;
}
}  // namespace pellumo

namespace pellumo::online {

class MyScoreCenter;

// How far the panels move down and shrink on a screen `height` pixels high.
int PanelOffset(int screenHeight);

class ScoreSceneController : public engine::Behaviour {
  public:
    ScoreSceneController(const Localizer& language, MyScoreCenter* centre);
    ~ScoreSceneController() override;
    void Start() override;
    void OnGui() override;
    bool OnBackKey() override {
        backToMain();
        return true;
    }

    // --- the scene's state ------------------------------------------------------
    int iTableViewType = _LocalUserScore;
    int iScoreTimeType = _iScore_AllTime;
    bool bDropdownReady = false;
    bool bGooglePlayMode = false;  // setting 1074 was 1 when the scene started
    int dropLeaderboard = 0;       // the selected items
    int dropTime = 0;
    bool dropTimeInteractive = false;
    std::string textBack;
    std::vector<std::string> dropLeaderboardItems, dropTimeItems;
    int panelOffset = 0;
    // The own table always shows this many rows: its records, then numbered
    // placeholders; as many as the local list keeps, so none is hidden.
    int m_numRows = 100;
    // The last kind and period asked of the score centre.
    int iTableTypeIndex = 0, iTimeTypeIndex = 0;
    // `ShowGoogleLeaderboard(0 or 1)` of the Play Games client.
    std::function<void(int)> showGoogleLeaderboard;
    // The player's own statistics; the button shows only when this is set.
    std::function<void()> showStatistics;
    // `HighScores.Load()` of the game's list, and its records.
    std::function<std::vector<HighScoreRecord>()> loadRecords;
    // Plays a fetched move record back on the game's board.
    std::function<void(const std::string& record)> watchRecord;
    // `MyDeze.GetTimeScore`: a time as the game writes it.
    std::function<std::string(int32_t)> timeScoreText;

    // --- the controls' handlers ---------------------------------------------------
    void onChangeDropLeaderboard();
    void onChangeDropTime();
    void backToMain();
    void onClickGooglePlayGames();
    void onClickGooglePlayGamesAchivements();
    void OnClickPressForNext10Scores();
    void OnClickGetMoreLeaderboardData(int iTableType, int iTimeType, bool bResetTable);
    // A choice in a dropdown, as a tap on its item makes it.
    void PickKind(int index);
    void PickTime(int index);
    // The switch over the best-time table: replayed times only, or all.
    void SetVerifiedOnly(bool only);
    bool VerifiedOnly() const;

    // --- what is shown ----------------------------------------------------------------
    int RowCount() const;
    CellContent Cell(int row) const;
    bool PanelShown(int kind) const { return shownPanel_ == kind; }
    bool BusyShown() const;
    // Presses row `row`'s button as a tap does; false when it shows none.
    bool PressRow(int row);
    float ScrollY() const { return scrollY_; }

  private:
    void FillDropdowns();
    void ShowPanel(int kind);
    void Click();
    CellSource Source() const;
    void DrawTable(float height);

    const Localizer& language_;
    MyScoreCenter* centre_;
    ui::ActivityIndicator* indicator_ = nullptr;
    int shownPanel_ = 0;
    std::vector<HighScoreRecord> records_;
    // Drag scrolling: where the press began, whether it became a drag.
    bool tracking_ = false, dragged_ = false;
    float pressY_ = 0;
    float scrollY_ = 0;
    bool scrollToTop_ = false;
};

}  // namespace pellumo::online
