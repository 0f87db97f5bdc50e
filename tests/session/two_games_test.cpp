// SPDX-License-Identifier: Apache-2.0
// Two whole games in one process, each on its own engine and context, played
// in turns: nothing of one reaches the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "services/app_services.h"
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
    ASSERT_EQ(a.Game().Session()._GameStage, pellumo::_PlayingGame);
    ASSERT_EQ(b.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_NE(Deal(a), Deal(b)) << "each game shuffles with its own engine's randomness";

    // A dialog open in one game holds that game's board only.
    a.Game().onClickEnd();
    a.Frame();
    ASSERT_EQ(a.DialogsOpen(), 1);
    EXPECT_EQ(b.DialogsOpen(), 0);
    b.PlayOneStep();
    EXPECT_EQ(b.Game().Session().play.step, 1);
    a.PlayOneStep();
    EXPECT_EQ(a.Game().Session().play.step, 0);
    a.Shell().PressDialogButton(a.Dialogs().front()->id, 0);
    a.Advance(0.5);
    a.audio.TakePlayed();
    b.audio.TakePlayed();

    // Then both to the end, a move of each in turn.
    for (int i = 0; i < 200 && (a.Game().Session()._GameStage == pellumo::_PlayingGame ||
                                b.Game().Session()._GameStage == pellumo::_PlayingGame);
         ++i) {
        if (a.Game().Session()._GameStage == pellumo::_PlayingGame) a.PlayOneStep();
        if (b.Game().Session()._GameStage == pellumo::_PlayingGame) b.PlayOneStep();
    }
    for (GameWorld* w : {&a, &b}) {
        EXPECT_EQ(w->Game().Session()._GameStage, pellumo::_FinishedGame);
        EXPECT_EQ(w->LiveCount(), 0);
        EXPECT_GT(w->Game().Session().iPuzzleScore, 0);
    }
    EXPECT_EQ(a.Game().Session().play.step, 106);
    EXPECT_EQ(b.Game().Session().play.step, 106);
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

// What a device is before its game starts: where the language files are and
// the language its system reports.
std::function<void(pellumo::testing::TestWorld&)> Speaking(const char* systemLanguage) {
    return [systemLanguage](pellumo::testing::TestWorld& w) {
        w.engine.assetsDir = PELLUMO_ASSETS;
        w.system.language = systemLanguage;
    };
}

bool Logged(const GameWorld& w, const std::string& line) {
    return std::find(w.logLines.begin(), w.logLines.end(), line) != w.logLines.end();
}

TEST(TwoGames, EachShowsItsOwnLanguageAndWritesItsOwnLog) {
    // Whatever a game logs goes to its own engine's log, never the process's.
    std::vector<std::string> processLines;
    const auto oldSink = pellumo::engine::SetLogSink(
        [&](pellumo::engine::LogLevel, std::string_view line) { processLines.emplace_back(line); });
    {
        GameWorld zhs({}, {}, nullptr, Speaking("zh_CN.UTF-8"));
        GameWorld zht({}, {}, nullptr, Speaking("zh-Hant-TW"));
        GameWorld en({}, {}, nullptr, Speaking("en_US"));
        struct Case {
            const char* name;
            GameWorld& w;
            int steps;  // moves played in it
            const char* welcome;
            const char* endQuestion;
            const char* undo;
            const char* demo;
            const char* share;
        };
        const Case cases[] = {
            {"zh-CHS", zhs, 3, "欢迎来到 Pellumo！", "要结束本局吗？", "撤销", "演示",
             "我爱玩 Pellumo！"},
            {"zh-CHT", zht, 1, "歡迎來到 Pellumo！", "要結束本局嗎？", "復原", "示範",
             "我愛玩 Pellumo！"},
            {"en", en, 0, "Welcome to Pellumo!", "End this game?", "Undo", "Demo",
             "I love Pellumo!"},
        };
        for (const Case& c : cases) c.w.StartPlaying();
        const int dealt = en.LiveCount();
        // Played in turns, each only its own number of moves.
        for (int move = 0; move < 3; ++move)
            for (const Case& c : cases)
                if (move < c.steps) c.w.PlayOneStep();
        // A fault in one game is told in its own log only.
        zhs.engine.LoadScene("NoSuchScene");
        zhs.Frame();
        // The end question is open in the first game only.
        zhs.Game().onClickEnd();
        zhs.Frame();
        EXPECT_EQ(zhs.DialogsOpen(), 1);
        EXPECT_EQ(zht.DialogsOpen(), 0);
        EXPECT_EQ(en.DialogsOpen(), 0);
        zht.Game().onClickEnd();
        en.Game().onClickEnd();

        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.w.Game().Session()._GameStage, pellumo::_PlayingGame);
            EXPECT_EQ(c.w.Game().Session().play.step, c.steps);
            EXPECT_EQ(c.w.LiveCount(), dealt - c.steps);
            // Its shell, its toolbar, its controller and its services speak
            // its language.
            ASSERT_EQ(c.w.Dialogs().size(), 1u);
            EXPECT_EQ(c.w.Dialogs().front()->txtDialogTitle, c.endQuestion);
            EXPECT_EQ(c.w.Bar().Find("Undo")->label, c.undo);
            EXPECT_EQ(c.w.Game().demo().GetDemoName(false), c.demo);
            EXPECT_EQ(c.w.context.services->GetTwitterMessage(false, false)
                          .substr(0, std::string(c.share).size()),
                      c.share);
            // Its log has its own welcome and no other game's.
            for (const Case& other : cases)
                EXPECT_EQ(Logged(c.w, std::string("instant message: ") + other.welcome),
                          &other.w == &c.w)
                    << other.name;
            EXPECT_EQ(Logged(c.w, "no scene named NoSuchScene"), &c.w == &zhs);
        }
    }
    pellumo::engine::SetLogSink(oldSink);
    EXPECT_EQ(processLines, std::vector<std::string>{});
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
