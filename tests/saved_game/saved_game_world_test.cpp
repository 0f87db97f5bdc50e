// The game in play saved when the application goes away and resumed at the
// next start, and won games entered in the local high scores: the real
// controllers on real files in a temporary data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "storage/high_scores.h"
#include "storage/saved_game_file.h"
#include "support/game_world.h"

namespace {

namespace fs = std::filesystem;
using pellumo::HighScoreRecord;
using pellumo::MyDeze;
using pellumo::SavedGameFile;
using pellumo::SavedGameStatus;
using pellumo::testing::GameWorld;

std::vector<std::string> SplitAtTabs(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text)
        if (c == '\t')
            pieces.emplace_back();
        else
            pieces.back() += c;
    return pieces;
}

// What a resumed game must reproduce of the one that was saved.
struct Snapshot {
    int stage = 0, steps = 0, current = -1, coins = 0, hints = 0;
    double startTime = 0;
    std::vector<int> positions;
    std::vector<bool> live;
    std::vector<int> dealt;  // what the score server is told the deal was
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const GameWorld& w) {
    Snapshot s;
    s.stage = w.Game()._GameStage;
    s.steps = w.Game().iCurrStepNumber;
    s.current = w.Game().qiziKenbo ? w.Game().qiziKenbo->iArrayIndex : -1;
    s.coins = w.Game().iCoinsTotal;
    s.hints = w.Game().iGameHints;
    s.startTime = w.Game()._tPuzzleStartTime;
    for (const auto& q : w.Board().arrayQizi) {
        s.positions.push_back(q->iPosition);
        s.live.push_back(q->bActive);
    }
    for (int cell = 0; cell < 144; ++cell)
        s.dealt.push_back(w.Board().GetNaturalIndexFromRandomPosition(cell));
    return s;
}

class SavedGameTest : public ::testing::Test {
  public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("pellumo-saved-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        w.reset();
        fs::remove_all(folder);
        pellumo::HighScores::SetDataFolder({});
        pellumo::HighScores::savedGames.clear();
    }

    // A new run of the program on the same data folder.
    GameWorld& Launch() {
        w.reset();
        w = std::make_unique<GameWorld>(folder);
        return *w;
    }
    SavedGameFile File() const { return SavedGameFile(folder); }
    std::optional<std::string> FileRecord() const {
        std::string record;
        if (File().Read(&record) != SavedGameStatus::Ok) return std::nullopt;
        return record;
    }
    void GoToBackground() {
        w->engine.SendFocus(false);
        w->engine.SendPause(true);
        w->Frame();
    }
    void PlayToTheEnd() {
        for (int i = 0;
             i < 106 && w->Game()._GameStage == pellumo::_PlayingGame && w->Game().qiziKenbo; ++i) {
            w->PlayOneStep();
            w->Frame();
        }
    }
    std::vector<std::string> DialogMessages() const {
        std::vector<std::string> out;
        for (const auto* d : w->Dialogs()) out.push_back(d->txtDialogMessage);
        return out;
    }

    fs::path folder;
    std::unique_ptr<GameWorld> w;
};

TEST_F(SavedGameTest, RecordRightAfterStartHoldsTheDealAndTheHole) {
    GameWorld& g = Launch();
    g.StartPlaying();
    const std::vector<std::string> pieces = SplitAtTabs(g.Game().GetGameString_Body_Normal());
    ASSERT_EQ(pieces.size(), 313u + 1);
    EXPECT_EQ(pieces.back(), "");
    EXPECT_EQ(pieces[1], "3");
    EXPECT_EQ(pieces[15], std::to_string(g.Game().qiziKenbo->iArrayIndex));
    EXPECT_EQ(pieces[24], "0");
    std::set<int> dealt;
    for (int cell = 0; cell < 144; ++cell) {
        EXPECT_EQ(std::stoi(pieces[25 + cell]), g.Board().GetNaturalIndexFromRandomPosition(cell));
        dealt.insert(std::stoi(pieces[25 + cell]));
    }
    EXPECT_EQ(dealt.size(), 144u);
    int hole = 0, onBoard = 0;
    for (int k = 0; k < 144; ++k) {
        const int v = std::stoi(pieces[169 + k]);
        if (v == -1) ++hole;
        if (v >= 1) {
            ++onBoard;
            EXPECT_EQ(v, g.Board().arrayQizi[k]->iPosition);
        }
    }
    EXPECT_EQ(hole, 38);
    EXPECT_EQ(onBoard, 106);
}

TEST_F(SavedGameTest, GameKilledInTheBackgroundResumesWhereItWas) {
    GameWorld& first = Launch();
    first.StartPlaying();
    for (int i = 0; i < 7; ++i) first.PlayOneStep();
    first.Game().iCoinsTotal = 5;
    first.Game().iGameHints = 1;
    GoToBackground();
    ASSERT_TRUE(first.Game().bTobrinGameSaved);
    ASSERT_TRUE(FileRecord());
    const Snapshot saved = Take(first);

    GameWorld& second = Launch();
    second.Advance(0.5);  // the dealing wave runs over the loaded tiles
    EXPECT_EQ(Take(second), saved);
    EXPECT_EQ(second.LiveCount(), 106 - 7);
    EXPECT_FALSE(FileRecord());
    EXPECT_FALSE(second.Game().bTobrinGameSaved);
    EXPECT_TRUE(second.Dialogs().empty());
    ASSERT_NE(second.Game().qiziKenbo, nullptr);
    EXPECT_TRUE(second.Game().qiziKenbo->bSelected);
    for (const auto& q : second.Board().arrayQizi)
        if (q->bActive) {
            EXPECT_TRUE(q->bOrderVisible);
            EXPECT_TRUE(q->IsFaceUp());
        }
    // Play goes on: the resumed game can be played to its end.
    PlayToTheEnd();
    EXPECT_EQ(second.Game()._GameStage, pellumo::_FinishedGame);
    EXPECT_EQ(second.Game().iCurrStepNumber, 106);
}

TEST_F(SavedGameTest, SecondEventOfGoingAwayWritesNothingAndComingBackDeletes) {
    GameWorld& g = Launch();
    g.StartPlaying();
    g.PlayOneStep();
    g.engine.SendFocus(false);
    const auto written = FileRecord();
    ASSERT_TRUE(written);
    // A change after the first save must not reach the file through the pause.
    g.PlayOneStep();
    g.engine.SendPause(true);
    EXPECT_EQ(FileRecord(), written);
    EXPECT_EQ(SplitAtTabs(*written)[24], "1");

    g.engine.SendFocus(true);
    EXPECT_FALSE(FileRecord());
    EXPECT_FALSE(g.Game().bTobrinGameSaved);
    g.engine.SendFocus(false);
    ASSERT_TRUE(FileRecord());
    EXPECT_EQ(SplitAtTabs(*FileRecord())[24], "2");
}

TEST_F(SavedGameTest, LeavingThroughTheExitQuestionSavesTheGame) {
    GameWorld& g = Launch();
    g.StartPlaying();
    g.PlayOneStep();
    g.Shell().AskToExitGame();
    ASSERT_EQ(g.Dialogs().size(), 1u);
    ASSERT_TRUE(g.Shell().PressDialogButton(g.Dialogs().back()->id, 1));
    EXPECT_TRUE(g.engine.QuitRequested());
    ASSERT_TRUE(FileRecord());
    EXPECT_EQ(SplitAtTabs(*FileRecord())[24], "1");
}

TEST_F(SavedGameTest, OnlyARealGameInPlayIsEverSaved) {
    struct Case {
        const char* name;
        std::function<void(SavedGameTest&)> reach;
    };
    const Case cases[] = {
        {"the dealt board before Start", [](SavedGameTest&) {}},
        {"a demo in play",
         [](SavedGameTest& t) {
             t.w->Game().CheckToDemo();
             t.w->Advance(3);
             ASSERT_GT(t.w->Game().iCurrStepNumber, 0);
         }},
        {"a game ended by the player",
         [](SavedGameTest& t) {
             t.w->StartPlaying();
             t.w->PlayOneStep();
             t.w->Game().onClickEndDo();
         }},
        {"a game won",
         [](SavedGameTest& t) {
             t.w->StartPlaying();
             t.PlayToTheEnd();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        c.reach(*this);
        GoToBackground();
        EXPECT_FALSE(w->Game().bTobrinGameSaved);
        EXPECT_FALSE(fs::exists(File().path()));
    }
}

TEST_F(SavedGameTest, RecordThatCannotBeAppliedFailsAndLeavesTheNewDeal) {
    // A record made by a game in play, then spoiled in one way or another.
    Launch().StartPlaying();
    const std::string good = w->Game().GetGameString_Body_Normal();
    std::string notPermutation = good;
    {
        auto pieces = SplitAtTabs(good);
        pieces[26] = pieces[25];
        notPermutation.clear();
        for (size_t k = 0; k + 1 < pieces.size(); ++k) notPermutation += pieces[k] + "\t";
    }
    struct Case {
        const char* name;
        std::string record;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"one value missing", good.substr(0, good.rfind('\t', good.size() - 2) + 1)},
        {"the deal no permutation", notPermutation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        ASSERT_TRUE(File().Save(c.record, nullptr));
        GameWorld& g = Launch();
        EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Import has failed!"});
        EXPECT_EQ(g.Game()._GameStage, pellumo::_ChangingLayout);
        EXPECT_EQ(g.LiveCount(), 144);
        EXPECT_FALSE(fs::exists(File().path()));

        // The same through the operation itself, for its sound.
        ASSERT_TRUE(File().Save(c.record, nullptr));
        EXPECT_FALSE(g.Game().LoadGameFromFileName(g.Game().GetSavedFileName()));
        EXPECT_TRUE(g.Played("bloop5.wav"));
        EXPECT_FALSE(fs::exists(File().path()));
        EXPECT_EQ(g.Game()._GameStage, pellumo::_ChangingLayout);
    }
}

TEST_F(SavedGameTest, DamagedFileCountsAsNoSavedGame) {
    ASSERT_TRUE(pellumo::common::WriteFileAtomic(File().path(), "not a saved game", nullptr));
    GameWorld& g = Launch();
    EXPECT_TRUE(g.Dialogs().empty());
    EXPECT_EQ(g.Game()._GameStage, pellumo::_ChangingLayout);
    // The next save replaces it with a good one.
    g.StartPlaying();
    GoToBackground();
    EXPECT_TRUE(FileRecord());
}

TEST_F(SavedGameTest, LoadingDuringARealGameIsRefused) {
    GameWorld& g = Launch();
    g.StartPlaying();
    const std::string record = g.Game().GetGameString_Body_Normal();
    ASSERT_TRUE(File().Save(record, nullptr));
    g.PlayOneStep();
    EXPECT_FALSE(g.Game().LoadGameFromFileName(g.Game().GetSavedFileName()));
    EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Please finish the current game first."});
    EXPECT_EQ(g.Game().iCurrStepNumber, 1);
    EXPECT_TRUE(FileRecord());
}

TEST_F(SavedGameTest, DealTextIsTheDealtLayoutInBase64) {
    GameWorld& g = Launch();
    // New lays the sorted deal out.
    std::string sorted;
    for (int k = 0; k < 144; ++k) sorted += std::to_string(k) + "\t";
    EXPECT_EQ(MyDeze::GetDecodedStringFromEncoded(g.Game().GetGameStringToEncoded()), sorted);
    EXPECT_EQ(MyDeze::GetStringToEncoded(sorted), g.Game().GetGameStringToEncoded());
    g.StartPlaying();
    for (int i = 0; i < 3; ++i) g.PlayOneStep();
    const auto pieces =
        SplitAtTabs(MyDeze::GetDecodedStringFromEncoded(g.Game().GetGameStringToEncoded()));
    ASSERT_EQ(pieces.size(), 145u);
    for (int cell = 0; cell < 144; ++cell)
        EXPECT_EQ(std::stoi(pieces[cell]), g.Board().GetNaturalIndexFromRandomPosition(cell));
    EXPECT_EQ(MyDeze::GetDecodedStringFromEncoded("not base64!"), "");
}

// ---------------------------------------------------------------- high scores

std::vector<HighScoreRecord> ReadHighScores(const fs::path& folder) {
    std::string why;
    auto bytes = pellumo::common::ReadWholeFile(folder / pellumo::kHighScoreFileName, &why);
    if (!bytes) return {};
    return pellumo::DecodeHighScoreFile(*bytes, &why).value_or(std::vector<HighScoreRecord>{});
}

TEST_F(SavedGameTest, WonGameEntersTheHighScores) {
    struct Case {
        const char* name;
        int stored;          // records in the file before the game
        int firstScore;      // their scores: firstScore, firstScore + 1, ...
        size_t expectIndex;  // where the new record lands
    };
    const Case cases[] = {
        {"first game on the device", 0, 0, 0},
        {"faster than 100 stored", 100, 600000, 0},
        {"slower than 100 stored", 100, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        fs::remove(folder / pellumo::kHighScoreFileName);
        std::vector<HighScoreRecord> stored;
        for (int k = 0; k < c.stored; ++k)
            stored.emplace_back("someone", c.firstScore + k, "2025/12/31 10:00:00");
        if (c.stored > 0) {
            ASSERT_TRUE(pellumo::common::WriteFileAtomic(folder / pellumo::kHighScoreFileName,
                                                         pellumo::EncodeHighScoreFile(stored),
                                                         nullptr));
        }
        GameWorld& g = Launch();
        g.StartPlaying();
        PlayToTheEnd();
        ASSERT_TRUE(g.Game().bGameTotallyCompleted);
        g.Advance(11);  // the game-over screen, after the character display, records it
        const auto list = ReadHighScores(folder);
        ASSERT_EQ(list.size(), static_cast<size_t>(std::max(c.stored, 1)));
        const HighScoreRecord& mine = list[c.expectIndex];
        EXPECT_EQ(mine.name, "User name");
        EXPECT_EQ(mine.totalScore, g.Game().iPuzzleScore);
        // Dated by the game-over screen, which follows the character display.
        EXPECT_GT(mine.dateRecorded, g.Game().strDateFinished);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.totalScore < b.totalScore;
        }));
        // The slowest stored record made room.
        if (c.stored == 100) {
            for (const auto& r : list) EXPECT_NE(r.totalScore, c.firstScore + 99);
        }
    }
}

TEST_F(SavedGameTest, GamesNotWonByThePlayerEnterNoHighScore) {
    struct Case {
        const char* name;
        std::function<void(SavedGameTest&)> finish;
    };
    const Case cases[] = {
        {"ended by the player",
         [](SavedGameTest& t) {
             t.w->PlayOneStep();
             t.w->Game().onClickEndDo();
         }},
        {"a demo played to the end",
         [](SavedGameTest& t) {
             for (int i = 0; i < 105; ++i) t.w->PlayOneStep();
             MyDeze& g = t.w->Game();
             g.bDemo = g.bDemoStarted = true;
             g.RemoveTwoQizi(nullptr, g.qiziKenbo);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch().StartPlaying();
        c.finish(*this);
        w->Frame();
        EXPECT_EQ(w->Game()._GameStage, pellumo::_FinishedGame);
        EXPECT_FALSE(fs::exists(folder / pellumo::kHighScoreFileName));
    }
}

}  // namespace
