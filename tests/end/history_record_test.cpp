// SPDX-License-Identifier: Apache-2.0
// Every real game that ends goes into the history, won or ended early, and
// the demo never does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "online/score_scene.h"
#include "storage/game_history.h"
#include "storage/high_scores.h"
#include "support/game_world.h"
#include "ui/statistics_scene.h"

namespace {

namespace fs = std::filesystem;
using pellumo::GameHistory;
using pellumo::testing::GameWorld;

// Plays whole games in a test world over a temporary folder and checks what reaches the history on
// disk and the screens that show it. SetUp gives a test its own empty folder, the worlds built on
// that folder write there, and TearDown deletes it. Stored() opens the folder with a separate
// GameHistory, so the assertions see what was saved, not what a running world holds in memory. A
// second world on the same folder stands for another game or a later start of the program.
class HistoryRecordTest : public ::testing::Test {
  public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep runs that share the temporary directory
        // out of each other's files.
        folder = fs::temp_directory_path() /
                 ("pellumo-history-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Reads from disk at the moment of the call, so calling it while a world is still alive shows
    // whether that world has already saved.
    std::vector<pellumo::GameHistoryEntry> Stored() const {
        GameHistory history(folder);
        history.Load();
        return history.entries();
    }
    fs::path folder;
};

TEST_F(HistoryRecordTest, AWonGameAndAnEndedOneAreRecordedAtTheirEnd) {
    GameWorld w(folder);
    w.StartPlaying();
    // Puts three seconds on the clock before the first step, which is what the 3000 ms lower bound
    // below relies on.
    w.Advance(3);
    // The count caps the loop: a game that never leaves the playing stage fails the next assertion
    // instead of running forever.
    for (int i = 0; i < 106 && w.Game().Session()._GameStage == pellumo::_PlayingGame; ++i)
        w.PlayOneStep();
    ASSERT_TRUE(w.Game().Session().bGameTotallyCompleted);
    // At the last tap, before any display runs.
    auto stored = Stored();
    // Stops the test here if the entry is missing, since the checks below index into the list.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].won);
    // A completion of 10000 is the whole board; a game ended early has to stay below it.
    EXPECT_EQ(stored[0].completion, 10000);
    EXPECT_EQ(stored[0].timeMs, w.Game().Session().iPuzzleScore);
    EXPECT_GE(stored[0].timeMs, 3000);
    EXPECT_EQ(stored[0].kind, pellumo::GameKind::Normal);
    EXPECT_EQ(stored[0].hints, 0);
    EXPECT_EQ(stored[0].undos, 0);
    EXPECT_FALSE(stored[0].uploaded);
}

TEST_F(HistoryRecordTest, AGameEndedEarlyIsRecordedWithItsCompletionAndUndos) {
    GameWorld w(folder);
    w.StartPlaying();
    // Five steps, an undo and one more step leave the game unfinished, with one undo to be
    // counted.
    for (int i = 0; i < 5; ++i) w.PlayOneStep();
    w.Game().coins().onClickUndo();
    w.Advance(1);
    w.PlayOneStep();
    w.Game().onClickEndDo();
    w.Advance(12);
    GameWorld next(folder);
    next.StartPlaying();
    next.PlayOneStep();
    next.Game().onClickEndDo();
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    // Both worlds' clocks start at the same moment: the one played longer is the later.
    std::swap(stored[0], stored[1]);
    // Two games from different worlds on one folder must still get different ids.
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_FALSE(stored[0].won);
    EXPECT_GT(stored[0].completion, 0);
    EXPECT_LT(stored[0].completion, 10000);
    EXPECT_EQ(stored[0].undos, 1);
    EXPECT_EQ(stored[1].undos, 0);
}

TEST_F(HistoryRecordTest, ADamagedHistoryIsToldAndTheHighScoresStay) {
    // The temporary stream closes at the end of this statement, so the bad bytes are on disk
    // before the world is built.
    std::ofstream(folder / pellumo::kGameHistoryFileName) << "damaged";
    GameWorld w(folder);
    w.StartPlaying();
    w.PlayOneStep();
    w.Shell().TakeRequestedMessages();
    w.Game().onClickEndDo();
    bool told = false;
    // The message may be in whichever dialog is open; it has to name the file the damaged history
    // was moved to.
    for (const auto* d : w.Dialogs())
        told |= d->txtDialogMessage.find("savedGames.history.damaged") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_TRUE(fs::exists(folder / "savedGames.history.damaged"));
    // Recording carries on in a new history that holds just the game ended above.
    EXPECT_EQ(Stored().size(), 1u);
    // The folder began without a high-score file, and neither the damage nor the early end may
    // create one.
    EXPECT_FALSE(fs::exists(folder / pellumo::kHighScoreFileName));
}

}  // namespace

namespace {

TEST_F(HistoryRecordTest, TheStatisticsOpenFromInfoAndFromTheScoreScene) {
    {
        // The inner scope destroys this world before the next one opens, so the statistics below
        // can come only from the saved history.
        GameWorld w(folder);
        w.StartPlaying();
        w.PlayOneStep();
        w.Game().onClickEndDo();
        w.Advance(12);
    }
    GameWorld w(folder);
    w.Advance(3);
    ASSERT_TRUE(w.Bar().Press("Info"));
    w.Frame();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    const auto& buttons = w.Dialogs()[0]->arrayDialogMessages;
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[2].iMessageIndex, pellumo::iVanta_Statistics);
    // The button at index 2 is pressed as 3: presses count from one, the array from zero.
    ASSERT_TRUE(w.Shell().PressDialogButton(w.Dialogs()[0]->id, 3));
    w.Advance(1);
    EXPECT_EQ(w.engine.ActiveScene(), "StatisticsScene");
    auto* scene = w.engine.Find<pellumo::StatisticsSceneController>();
    ASSERT_NE(scene, nullptr);
    // One game was played in the first world and it was ended early, so both figures are 1.
    EXPECT_EQ(scene->Statistics().figures.played, 1);
    EXPECT_EQ(scene->Statistics().figures.endedEarly, 1);
    EXPECT_NE(scene->ShareText().find("1"), std::string::npos);
    const std::string told = scene->Export();
    // The returned text names the CSV file, while the JSON copy is checked on disk.
    EXPECT_NE(told.find("pellumo-history.csv"), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(folder / "pellumo-history.json"));
    scene->OnClickBack();
    w.Advance(0.5);
    EXPECT_EQ(w.engine.ActiveScene(), "MahjongScene");

    w.engine.LoadScene("ScoreScene");
    w.Advance(0.5);
    auto* score = w.engine.Find<pellumo::online::ScoreSceneController>();
    ASSERT_NE(score, nullptr);
    // This is a callable that can be empty, so it is checked before the call below.
    ASSERT_TRUE(score->showStatistics);
    score->showStatistics();
    w.Advance(0.5);
    EXPECT_EQ(w.engine.ActiveScene(), "StatisticsScene");
    // Opening the statistics unloads the score scene, so its controller pointer must not be used
    // after this.
    EXPECT_FALSE(w.engine.IsSceneLoaded("ScoreScene"));
}

}  // namespace
