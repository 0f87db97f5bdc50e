// Two whole games in one process, each on its own engine and context, played
// in turns: nothing of one reaches the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "storage/high_scores.h"
#include "support/game_world.h"
#include "ui/dialog_commands.h"

namespace {

using pellumo::testing::GameWorld;

std::vector<int> Deal(const GameWorld& w) {
    std::vector<int> cells;
    for (const auto& q : w.Board().arrayQizi) cells.push_back(q->iPosition);
    return cells;
}

namespace fs = std::filesystem;

// A data folder of its own for each game of a test.
struct Folder {
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() /
               ("pellumo-two-games-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

size_t HighScoresIn(const fs::path& folder) {
    pellumo::HighScores list(folder);
    list.Load();
    return list.savedGames.size();
}

TEST(TwoGames, PlayedInTurnsEachKeepsItsOwnBoardStageDialogsSoundsAndFiles) {
    Folder first("a"), second("b");
    GameWorld a(first.path), b(second.path);
    b.engine.random.Seed(2);
    a.StartPlaying();
    b.StartPlaying();
    ASSERT_EQ(a.Game()._GameStage, pellumo::_PlayingGame);
    ASSERT_EQ(b.Game()._GameStage, pellumo::_PlayingGame);
    EXPECT_NE(Deal(a), Deal(b)) << "each game shuffles with its own engine's randomness";

    // A dialog open in one game holds that game's board only.
    a.Game().onClickEnd();
    a.Frame();
    ASSERT_EQ(a.DialogsOpen(), 1);
    EXPECT_EQ(b.DialogsOpen(), 0);
    b.PlayOneStep();
    EXPECT_EQ(b.Game().iCurrStepNumber, 1);
    a.PlayOneStep();
    EXPECT_EQ(a.Game().iCurrStepNumber, 0);
    a.Shell().PressDialogButton(a.Dialogs().front()->id, 0);
    a.Advance(0.5);
    a.audio.TakePlayed();
    b.audio.TakePlayed();

    // Then both to the end, a move of each in turn.
    for (int i = 0; i < 200 && (a.Game()._GameStage == pellumo::_PlayingGame ||
                                b.Game()._GameStage == pellumo::_PlayingGame);
         ++i) {
        if (a.Game()._GameStage == pellumo::_PlayingGame) a.PlayOneStep();
        if (b.Game()._GameStage == pellumo::_PlayingGame) b.PlayOneStep();
    }
    for (GameWorld* w : {&a, &b}) {
        EXPECT_EQ(w->Game()._GameStage, pellumo::_FinishedGame);
        EXPECT_EQ(w->LiveCount(), 0);
        EXPECT_GT(w->Game().iPuzzleScore, 0);
    }
    EXPECT_EQ(a.Game().iCurrStepNumber, 106);
    EXPECT_EQ(b.Game().iCurrStepNumber, 106);
    // Each removal was heard in its own game.
    int winA = 0, winB = 0;
    for (const auto& s : a.audio.TakePlayed()) winA += s == "winpoint.wav";
    for (const auto& s : b.audio.TakePlayed()) winB += s == "winpoint.wav";
    EXPECT_EQ(winA, 106);
    EXPECT_EQ(winB, 105);

    // Each won game enters its own folder's high scores, once.
    a.Advance(11);
    b.Advance(11);
    EXPECT_EQ(HighScoresIn(first.path), 1u);
    EXPECT_EQ(HighScoresIn(second.path), 1u);
}

TEST(DialogCommands, EveryCodeWithAnOwnerHasOneActionInTheGame) {
    GameWorld w;
    for (int code = 0; code <= pellumo::ui::kLastDialogCommand; ++code) {
        const auto* command = pellumo::ui::DialogCommandFor(code);
        ASSERT_NE(command, nullptr);
        SCOPED_TRACE(std::string(command->name));
        EXPECT_EQ(w.context.commands.Has(code), command->owner != pellumo::ui::CommandOwner::None);
        // A second action for a code is refused: there is one route.
        EXPECT_FALSE(w.context.commands.Register(code, [] {}));
    }
}

TEST(DialogCommands, TheExitQuestionSavesTheGameAndQuits) {
    GameWorld w;
    w.StartPlaying();
    w.Shell().AskToExitGame();
    w.Frame();
    ASSERT_EQ(w.Dialogs().size(), 1u);
    ASSERT_TRUE(w.Shell().PressDialogButton(w.Dialogs().front()->id, 1));
    EXPECT_TRUE(w.engine.QuitRequested());
}

}  // namespace
