// SPDX-License-Identifier: Apache-2.0
// The game in play saved when the application goes away and resumed at the
// next start, and won games entered in the local high scores: the real
// controllers on real files in a temporary data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "storage/high_scores.h"
#include "storage/saved_game_file.h"
#include "support/finishes_within.h"
#include "support/game_world.h"
#include "support/test_seed.h"
#include "ui/time_options.h"

namespace {

namespace fs = std::filesystem;
using pellumo::HighScoreRecord;
using pellumo::MyDeze;
using pellumo::SavedGameFile;
using pellumo::SavedGameStatus;
using pellumo::testing::GameWorld;

// Text in which a tab follows each value gives one more piece than it has values: "a\tb\t" becomes
// "a", "b" and an empty piece. An empty text gives one empty piece, so back() is valid from the
// first character on.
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
    // A current of -1 stands for no current tile, since real tile indices start at 0.
    int stage = 0, steps = 0, current = -1, coins = 0, hints = 0;
    double startTime = 0;
    std::vector<int> positions;
    std::vector<bool> live;
    std::vector<int> dealt;  // what the score server is told the deal was
    // The defaulted comparison takes in each field, so a new one joins it by itself. Take must
    // fill it too, or both sides hold the default and a lost value goes unnoticed.
    bool operator==(const Snapshot&) const = default;
};

// Copies plain values out of the world and keeps no pointer into it, so a snapshot stays usable
// after the next Launch has destroyed the world it came from.
Snapshot Take(const GameWorld& w) {
    Snapshot s;
    s.stage = w.Game().Session()._GameStage;
    s.steps = w.Game().Session().play.step;
    s.current = w.Game().Session().qiziKenbo ? w.Game().Session().qiziKenbo->iArrayIndex : -1;
    s.coins = w.Game().coins().Coins();
    s.hints = w.Game().Session().play.left.hints;
    s.startTime = w.Game().Session()._tPuzzleStartTime;
    // Both rows follow the order of arrayQizi, so entry k speaks of the same tile before and after
    // a restart.
    for (const auto& q : w.Board().arrayQizi) {
        s.positions.push_back(q->iPosition);
        s.live.push_back(q->bActive);
    }
    // The deal is asked for cell by cell, unlike the two rows above, which go by tile.
    for (int cell = 0; cell < 144; ++cell)
        s.dealt.push_back(w.Board().GetNaturalIndexFromRandomPosition(cell));
    return s;
}

// Holds one data folder per test and at most one running world on it. Restarting the program is
// played by destroying the world and making another on the same folder, so whatever survives has
// gone through the files there.
class SavedGameTest : public ::testing::Test {
  public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run side by side out of each other's
        // files. A process id can come round again, so what is left under the same name is removed
        // before the folder is made.
        folder = fs::temp_directory_path() /
                 ("pellumo-saved-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The world is destroyed while its folder still exists; in the other order it would be
        // shut down over files already gone.
        w.reset();
        fs::remove_all(folder);
    }

    // A new run of the program on the same data folder.
    GameWorld& Launch() {
        // Assigning the new world alone would build it while the old one still lives, with two of
        // them on the same files for a moment. References from an earlier Launch dangle from here
        // on, so a test takes the values it needs before it launches again.
        w.reset();
        w = std::make_unique<GameWorld>(folder);
        return *w;
    }
    SavedGameFile File() const { return SavedGameFile(folder); }
    // Reads the disk and not the world. A missing and a damaged file both give nullopt, so tests
    // that must tell them apart look at the path or at the status itself.
    std::optional<std::string> FileRecord() const {
        std::string record;
        if (File().Read(&record) != SavedGameStatus::Ok) return std::nullopt;
        return record;
    }
    // The events come in the order focus, then pause. A real game is already written at the loss
    // of focus; the pause that follows finds it saved.
    void GoToBackground() {
        w->engine.SendFocus(false);
        w->engine.SendPause(true);
        w->Frame();
    }
    // Works on the world in w. The limit is the 106 tiles a new game has on the board (144 less
    // the hole of 38), so a game that stops advancing ends the loop instead of hanging the test.
    // Nothing is asserted here: callers check the stage they need.
    void PlayToTheEnd() {
        for (int i = 0; i < 106 && w->Game().Session()._GameStage == pellumo::_PlayingGame &&
                        w->Game().Session().qiziKenbo;
             ++i) {
            w->PlayOneStep();
            w->Frame();
        }
    }
    // Answers the last dialog with its button 0 until none is open. A dialog which that button
    // does not close would keep this loop running for ever.
    void CloseDialogs() {
        while (!w->Dialogs().empty()) w->Shell().PressDialogButton(w->Dialogs().back()->id, 0);
        w->Advance(0.5);
    }
    // An empty result means that no dialog is open, so comparing with an empty vector checks for
    // silence.
    std::vector<std::string> DialogMessages() const {
        std::vector<std::string> out;
        for (const auto* d : w->Dialogs()) out.push_back(d->txtDialogMessage);
        return out;
    }

    fs::path folder;
    // Null between a reset and the next Launch; the helpers above that go through it need a
    // launched world.
    std::unique_ptr<GameWorld> w;
};

TEST_F(SavedGameTest, RecordRightAfterStartHoldsTheDealAndTheHole) {
    GameWorld& g = Launch();
    g.StartPlaying();
    const std::vector<std::string> pieces =
        SplitAtTabs(g.Game().savedGame().GetGameString_Body_Normal());
    // With no step made, the record is 25 leading values, 144 of the deal and 144 tile states: 25
    // + 144 + 144 = 313. The extra piece is the empty one after the closing tab.
    ASSERT_EQ(pieces.size(), 313u + 1);
    EXPECT_EQ(pieces.back(), "");
    EXPECT_EQ(pieces[1], "3");
    EXPECT_EQ(pieces[15], std::to_string(g.Game().Session().qiziKenbo->iArrayIndex));
    // Piece 24 is the number of steps. At 0 no step rows follow, so the deal starts at piece 25
    // and the tile states at 169; each step made pushes both back by 144.
    EXPECT_EQ(pieces[24], "0");
    // A set drops repeats, so a size of 144 at the end shows that no tile was dealt to two cells.
    std::set<int> dealt;
    for (int cell = 0; cell < 144; ++cell) {
        EXPECT_EQ(std::stoi(pieces[25 + cell]), g.Board().GetNaturalIndexFromRandomPosition(cell));
        dealt.insert(std::stoi(pieces[25 + cell]));
    }
    EXPECT_EQ(dealt.size(), 144u);
    // The states go by tile index, not by cell: -1 marks a tile of the hole, and a value from 1 up
    // is the cell where the tile lies. The counts 38 and 106 add up to 144, which leaves no room
    // for a third kind of value.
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
    // Coins and hints are changed after the last step, so the record written by that step cannot
    // hold them. They come back only if going away writes the game anew.
    first.Game().coins().SetBalance(5);
    first.Game().SetHintsLeft(1);
    GoToBackground();
    ASSERT_TRUE(first.Game().savedGame().IsSaved());
    ASSERT_TRUE(FileRecord());
    // Taken before Launch, which destroys the first world.
    const Snapshot saved = Take(first);

    GameWorld& second = Launch();
    second.Advance(0.5);  // the dealing wave runs over the loaded tiles
    EXPECT_EQ(Take(second), saved);
    EXPECT_EQ(second.LiveCount(), 106 - 7);
    // The file stays with the game now in play, so a crash right away loses nothing.
    EXPECT_EQ(FileRecord(), second.Game().savedGame().GetGameString_Body_Normal());
    // A resumed game counts as unsaved although its file is there, so the next time the
    // application goes away it is written again.
    EXPECT_FALSE(second.Game().savedGame().IsSaved());
    EXPECT_TRUE(second.Dialogs().empty());
    // An assertion that ends the test, because the next line follows the pointer.
    ASSERT_NE(second.Game().Session().qiziKenbo, nullptr);
    EXPECT_TRUE(second.Game().Session().qiziKenbo->bSelected);
    for (const auto& q : second.Board().arrayQizi)
        if (q->bActive) {
            EXPECT_TRUE(q->bOrderVisible);
            EXPECT_TRUE(q->IsFaceUp());
        }
    // Play goes on: the resumed game can be played to its end.
    PlayToTheEnd();
    EXPECT_EQ(second.Game().Session()._GameStage, pellumo::_FinishedGame);
    EXPECT_EQ(second.Game().Session().play.step, 106);
    // The end of the game removes the file it was resumed from; otherwise the next start would
    // bring back a finished game.
    EXPECT_FALSE(fs::exists(File().path()));
}

TEST_F(SavedGameTest, SecondEventOfGoingAwayWritesNothingAndComingBackKeepsTheFile) {
    GameWorld& g = Launch();
    g.StartPlaying();
    g.PlayOneStep();
    g.Game().SetHintsLeft(0);  // not a step: only going away writes it
    // The loss of focus alone is enough to write the game, with no pause event and no frame after
    // it.
    g.engine.SendFocus(false);
    const auto written = FileRecord();
    ASSERT_TRUE(written);
    // Piece 10 holds the hints left.
    EXPECT_EQ(SplitAtTabs(*written)[10], "0");
    ASSERT_TRUE(g.Game().savedGame().IsSaved());
    // A marker: if the pause event wrote the game a second time, the record would now show 9 coins
    // and differ from the one read before.
    g.Game().coins().SetBalance(9);
    g.engine.SendPause(true);
    EXPECT_EQ(FileRecord(), written);

    g.engine.SendFocus(true);
    EXPECT_EQ(FileRecord(), written);
    // Coming back clears the saved mark but not the file, so a crash after the return still finds
    // the game, and leaving again writes its newer state.
    EXPECT_FALSE(g.Game().savedGame().IsSaved());
    g.PlayOneStep();
    ASSERT_TRUE(FileRecord());
    // One step before going away and one after make 2. The 9 coins at piece 7, kept out by the
    // second event, reach the file with this step.
    EXPECT_EQ(SplitAtTabs(*FileRecord())[24], "2");
    EXPECT_EQ(SplitAtTabs(*FileRecord())[7], "9");
}

TEST_F(SavedGameTest, EveryStepAndUndoIsSavedAndAnEndedGameLeavesNoFile) {
    GameWorld& g = Launch();
    g.StartPlaying();
    // Starting a game writes nothing; the first step creates the file.
    EXPECT_FALSE(fs::exists(File().path()));
    for (int step = 1; step <= 3; ++step) {
        g.PlayOneStep();
        ASSERT_TRUE(FileRecord());
        EXPECT_EQ(*FileRecord(), g.Game().savedGame().GetGameString_Body_Normal()) << step;
    }
    // Undo takes the count from 3 back to 2 and must rewrite the file as a step does, or a restart
    // would bring back the step the player took back.
    g.Game().coins().onClickUndo();
    g.Advance(0.1);
    ASSERT_EQ(g.Game().Session().play.step, 2);
    EXPECT_EQ(*FileRecord(), g.Game().savedGame().GetGameString_Body_Normal());
    // Saving after a step or an undo leaves the mark unset; it is set when the application goes
    // away.
    EXPECT_FALSE(g.Game().savedGame().IsSaved());
    const Snapshot before = Take(g);

    // A crash in the foreground: nothing is saved on the way out.
    GameWorld& after = Launch();
    after.Advance(0.5);
    EXPECT_EQ(Take(after), before);
    EXPECT_TRUE(after.Dialogs().empty());

    struct Case {
        const char* name;
        std::function<void(GameWorld&)> end;
    };
    const Case ends[] = {
        {"ended by the player", [](GameWorld& w) { w.Game().onClickEndDo(); }},
        {"a new deal over it", [](GameWorld& w) { w.Game().onClickNew_Do(std::nullopt); }},
        {"won", [this](GameWorld&) { PlayToTheEnd(); }},
    };
    // The cases share the folder on purpose. The first launch finds the game left at step 2 above
    // and resumes it, so StartPlaying is skipped; the later ones find no file, because the case
    // before removed it, and start a game of their own.
    for (const Case& c : ends) {
        SCOPED_TRACE(c.name);
        GameWorld& w = Launch();
        if (w.Game().Session()._GameStage != pellumo::_PlayingGame) w.StartPlaying();
        // Makes sure there is a file to remove, whether the game was resumed or has just begun.
        w.PlayOneStep();
        ASSERT_TRUE(FileRecord());
        c.end(w);
        EXPECT_FALSE(fs::exists(File().path()));
    }
}

TEST_F(SavedGameTest, LeavingThroughTheExitQuestionSavesTheGame) {
    GameWorld& g = Launch();
    g.StartPlaying();
    g.PlayOneStep();
    // No focus or pause event is sent here: the way out runs through the dialog, where button 1
    // confirms leaving.
    g.Shell().AskToExitGame();
    ASSERT_EQ(g.Dialogs().size(), 1u);
    ASSERT_TRUE(g.Shell().PressDialogButton(g.Dialogs().back()->id, 1));
    EXPECT_TRUE(g.engine.QuitRequested());
    ASSERT_TRUE(FileRecord());
    EXPECT_EQ(SplitAtTabs(*FileRecord())[24], "1");
}

TEST_F(SavedGameTest, OnlyARealGameInPlayIsEverSaved) {
    struct Case {
        // Brings a freshly launched world into the state under test. Each case ends by checking
        // that no file is left, so the next Launch starts clean in the same folder.
        const char* name;
        std::function<void(SavedGameTest&)> reach;
    };
    const Case cases[] = {
        {"the dealt board before Start", [](SavedGameTest&) {}},
        {"a demo in play",
         [](SavedGameTest& t) {
             t.w->Game().demo().CheckToDemo();
             t.w->Advance(3);
             // The demo must have made a step, or this would repeat the case before it. A failing
             // ASSERT inside a lambda leaves only the lambda, and the rest of the test still runs.
             ASSERT_GT(t.w->Game().Session().play.step, 0);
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
        EXPECT_FALSE(w->Game().savedGame().IsSaved());
        EXPECT_FALSE(fs::exists(File().path()));
    }
}

TEST_F(SavedGameTest, RecordThatCannotBeAppliedFailsAndLeavesTheNewDeal) {
    // A record made by a game in play, then spoiled in one way or another.
    Launch().StartPlaying();
    const std::string good = w->Game().savedGame().GetGameString_Body_Normal();
    std::string notPermutation = good;
    {
        auto pieces = SplitAtTabs(good);
        // No step was made, so pieces 25 and 26 are the first two cells of the deal. The copy
        // gives one tile two cells and leaves another tile with none.
        pieces[26] = pieces[25];
        notPermutation.clear();
        // The last piece is the empty one after the closing tab. Leaving it out gives each value
        // exactly one tab, so the spoiled record differs from the good one in a single value.
        for (size_t k = 0; k + 1 < pieces.size(); ++k) notPermutation += pieces[k] + "\t";
    }
    struct Case {
        const char* name;
        std::string record;
    };
    // The second case searches back from just before the closing tab: for "a\tb\tc\t" it finds the
    // tab after b and keeps "a\tb\t". The text still ends in a tab, but has one value too few.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"one value missing", good.substr(0, good.rfind('\t', good.size() - 2) + 1)},
        {"the deal no permutation", notPermutation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is closed before the file is planted, so the game it has in hand cannot get in
        // the way of the spoiled record.
        w.reset();
        // Save wraps the record in a well-formed file, so reading succeeds and the refusal has to
        // come from the record's contents.
        ASSERT_TRUE(File().Save(c.record, nullptr));
        GameWorld& g = Launch();
        EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Import has failed!"});
        // This stage with all 144 tiles live is the dealt board before Start: the failed record
        // left nothing of itself on it.
        EXPECT_EQ(g.Game().Session()._GameStage, pellumo::_ChangingLayout);
        EXPECT_EQ(g.LiveCount(), 144);
        EXPECT_FALSE(fs::exists(File().path()));

        // The same through the operation itself, for its sound.
        ASSERT_TRUE(File().Save(c.record, nullptr));
        EXPECT_FALSE(
            g.Game().savedGame().LoadGameFromFileName(g.Game().savedGame().GetSavedFileName()));
        EXPECT_TRUE(g.Played("bloop5.wav"));
        EXPECT_FALSE(fs::exists(File().path()));
        EXPECT_EQ(g.Game().Session()._GameStage, pellumo::_ChangingLayout);
    }
}

// Declared ahead because the FIFO test uses it before the high-score section defines it. A
// missing, unreadable or undecodable file gives an empty list.
std::vector<HighScoreRecord> ReadHighScores(const fs::path& folder);

// The reverse of SplitAtTabs for text that ends in a tab. It drops the last piece, so on text
// without the closing tab the last value would be lost.
std::string JoinPieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (size_t k = 0; k + 1 < pieces.size(); ++k) out += pieces[k] + "\t";
    return out;
}

TEST_F(SavedGameTest, DamagedOrImpossibleSavedGameIsRefusedAndKeptAside) {
    Launch().StartPlaying();
    // Steps are needed here, because one of the cases below spoils a step row.
    for (int i = 0; i < 3; ++i) w->PlayOneStep();
    const std::string good = w->Game().savedGame().GetGameString_Body_Normal();
    const int current = w->Game().Session().qiziKenbo->iArrayIndex;
    const std::string goodFile = pellumo::EncodeSavedGameFile(good);
    // Pieces: 15 the current tile, 24 the steps, 25.. the three step rows, then
    // the deal and, from 25 + 4 * 144, the tile states.
    const size_t states = 25 + 4 * 144;
    // The edit is made on the text and the file encoded afterwards, so these cases are well formed
    // as files. Only the check of the values against each other can refuse them.
    auto edited = [&](const std::function<void(std::vector<std::string>&)>& edit) {
        auto pieces = SplitAtTabs(good);
        edit(pieces);
        return pellumo::EncodeSavedGameFile(JoinPieces(pieces));
    };
    // Gives the lowest tile index that is still on the board, leaving out skip, or -1 when there
    // is none.
    auto liveTile = [&](const std::vector<std::string>& p, int skip) {
        for (int k = 0; k < 144; ++k)
            if (std::stoi(p[states + k]) >= 1 && k != skip) return k;
        return -1;
    };
    std::string flipped = goodFile;
    // The exclusive or turns over a single bit in the middle of the file, away from its head and
    // its end.
    flipped[flipped.size() / 2] ^= 0x10;
    std::string otherVersion = goodFile;
    // The byte at 4 comes right after the four-byte mark, the same four bytes that the case of
    // another kind of file replaces.
    otherVersion[4] = 9;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"one bit flipped", flipped},
        {"cut short", goodFile.substr(0, goodFile.size() - 9)},
        {"another kind of file", "PHS1" + goodFile.substr(4)},
        {"another version", otherVersion},
        {"two live tiles on one cell", edited([&](auto& p) {
             // The tile a is chosen other than the current one, and b other than a, so two
             // different tiles are given the same cell. Without the skips both searches would find
             // the same tile.
             const int a = liveTile(p, current), b = liveTile(p, a);
             p[states + b] = p[states + a];
         })},
        {"no current tile", edited([](auto& p) { p[15] = "-1"; })},
        {"the current tile removed", edited([&](auto& p) { p[states + current] = "-1"; })},
        {"a step that took no tile off", edited([&](auto& p) {
             // The third step row is pieces 313 to 456. Where it still has a tile on the board
             // that the final states do not, the entry is wiped, so the row shows the same live
             // tiles as the end and the last step removes nothing.
             for (int k = 0; k < 144; ++k)
                 if (std::stoi(p[states + k]) < 1 && std::stoi(p[25 + 2 * 144 + k]) >= 1)
                     p[25 + 2 * 144 + k] = "-1";
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        // The whole folder is emptied, not just the saved game: a ".damaged" file from the case
        // before would change the name under which this one is put aside.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The bytes go to disk as they are, since going through Save would encode them into a
        // proper file again.
        ASSERT_TRUE(pellumo::common::WriteFileAtomic(File().path(), c.bytes, nullptr));
        GameWorld& g = Launch();
        EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Import has failed!"});
        EXPECT_EQ(g.Game().Session()._GameStage, pellumo::_ChangingLayout);
        EXPECT_EQ(g.LiveCount(), 144);
        EXPECT_FALSE(fs::exists(File().path()));
        fs::path aside = File().path();
        aside += ".damaged";
        // The file is kept byte for byte, so nothing the player had is lost by the refusal.
        EXPECT_EQ(pellumo::common::ReadWholeFile(aside, nullptr), c.bytes);

        // The same through the operation itself, for its sound.
        ASSERT_TRUE(pellumo::common::WriteFileAtomic(File().path(), c.bytes, nullptr));
        EXPECT_FALSE(
            g.Game().savedGame().LoadGameFromFileName(g.Game().savedGame().GetSavedFileName()));
        EXPECT_TRUE(g.Played("bloop5.wav"));
        EXPECT_FALSE(fs::exists(File().path()));
        // The name ".damaged" is taken by the first refusal, so the second copy gets "-1" after it
        // and the first is not overwritten.
        aside += "-1";
        EXPECT_TRUE(fs::exists(aside));
    }
}

TEST_F(SavedGameTest, AFifoInPlaceOfAFileHangsNothing) {
    // Opening a FIFO for reading in the ordinary way waits until someone opens it for writing.
    // Nobody does here, so a start that treats it like a file would never return; hence the time
    // limit on the next line.
    ASSERT_EQ(::mkfifo(File().path().c_str(), 0644), 0);
    ASSERT_TRUE(pellumo::testing::FinishesWithin(10, [this] { Launch(); })) << "the start blocked";
    fs::path aside = File().path();
    aside += ".damaged";
    ASSERT_TRUE(fs::is_fifo(aside));
    // The first start has moved the FIFO aside. It is put back under the saved game's name so that
    // the next start meets it again and its message can be checked.
    fs::rename(aside, File().path());
    GameWorld& g = Launch();
    EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Import has failed!"});
    EXPECT_TRUE(fs::is_fifo(aside));

    // A won game with a FIFO for the high scores: kept aside, and a new list.
    g.Shell().PressDialogButton(g.Dialogs().back()->id, 0);
    // Made after the start and not before, so that the game comes upon it when the win is
    // recorded.
    ASSERT_EQ(::mkfifo((folder / pellumo::kHighScoreFileName).c_str(), 0644), 0);
    g.StartPlaying();
    ASSERT_TRUE(pellumo::testing::FinishesWithin(20, [this] {
        PlayToTheEnd();
        w->Advance(11);
    })) << "the end of the game blocked";
    fs::path scoresAside = folder / pellumo::kHighScoreFileName;
    scoresAside += ".damaged";
    EXPECT_TRUE(fs::is_fifo(scoresAside));
    // The one record is the win just made: the FIFO was replaced by a real file that can be read
    // back.
    EXPECT_EQ(ReadHighScores(folder).size(), 1u);
}

TEST_F(SavedGameTest, LoadingDuringARealGameIsRefused) {
    GameWorld& g = Launch();
    g.StartPlaying();
    const std::string record = g.Game().savedGame().GetGameString_Body_Normal();
    // Starting a game writes no file, so one is put there by hand. The step that follows saves
    // over it.
    ASSERT_TRUE(File().Save(record, nullptr));
    g.PlayOneStep();
    EXPECT_FALSE(
        g.Game().savedGame().LoadGameFromFileName(g.Game().savedGame().GetSavedFileName()));
    EXPECT_EQ(DialogMessages(), std::vector<std::string>{"Please finish the current game first."});
    // A refused load must touch neither side: the game stays at its one step, and the file is
    // neither used up nor put aside.
    EXPECT_EQ(g.Game().Session().play.step, 1);
    EXPECT_TRUE(FileRecord());
}

TEST_F(SavedGameTest, DealTextIsTheDealtLayoutInBase64) {
    GameWorld& g = Launch();
    // New lays the sorted deal out.
    std::string sorted;
    // The sorted deal is "0\t1\t" and so on up to "143\t", with tile k on cell k.
    for (int k = 0; k < 144; ++k) sorted += std::to_string(k) + "\t";
    EXPECT_EQ(pellumo::session::SavedGame::GetDecodedStringFromEncoded(
                  g.Game().savedGame().GetGameStringToEncoded()),
              sorted);
    EXPECT_EQ(pellumo::session::SavedGame::GetStringToEncoded(sorted),
              g.Game().savedGame().GetGameStringToEncoded());
    g.StartPlaying();
    for (int i = 0; i < 3; ++i) g.PlayOneStep();
    const auto pieces = SplitAtTabs(pellumo::session::SavedGame::GetDecodedStringFromEncoded(
        g.Game().savedGame().GetGameStringToEncoded()));
    // 144 values, each followed by a tab, and the empty piece after the last one.
    ASSERT_EQ(pieces.size(), 145u);
    // Three steps have been made by now, yet the text still gives the deal as it was laid out and
    // not the tiles that are left.
    for (int cell = 0; cell < 144; ++cell)
        EXPECT_EQ(std::stoi(pieces[cell]), g.Board().GetNaturalIndexFromRandomPosition(cell));
    // Text that is no base64 decodes to an empty string, without an exception.
    EXPECT_EQ(pellumo::session::SavedGame::GetDecodedStringFromEncoded("not base64!"), "");
}

// ---------------------------------------------------------------- high scores

std::vector<HighScoreRecord> ReadHighScores(const fs::path& folder) {
    std::string why;
    auto bytes = pellumo::common::ReadWholeFile(folder / pellumo::kHighScoreFileName, &why);
    // Failures of any kind end as an empty list, so a size of 0 does not tell a missing file from
    // a broken one.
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
    // Lower scores are better and the list holds 100. Against 600000 to 600099 the new win comes
    // first; against 1 to 100 it comes last, at index 99. It enters even when it is slower than
    // all the stored ones.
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
        ASSERT_TRUE(g.Game().Session().bGameTotallyCompleted);
        // Recorded at the winning tap, before the character display.
        const auto list = ReadHighScores(folder);
        // With 100 stored the size stays 100, because the new win takes the place of one record;
        // with none stored it becomes 1.
        ASSERT_EQ(list.size(), static_cast<size_t>(std::max(c.stored, 1)));
        const HighScoreRecord& mine = list[c.expectIndex];
        EXPECT_EQ(mine.name, "User name");
        EXPECT_EQ(mine.totalScore, g.Game().Session().iPuzzleScore);
        // Dated when the game finished.
        EXPECT_EQ(mine.dateRecorded, g.Game().Session().strDateFinished);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.totalScore < b.totalScore;
        }));
        // The slowest stored record made room.
        if (c.stored == 100) {
            // The slowest stored score is firstScore + 99, that is 600099 or 100. It must be the
            // one that is gone.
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
             // 105 of the 106 steps leave a single tile. The demo flags are set only then, and the
             // last tile is taken off through the board rules, so the game really ends on a
             // cleared board but as a demo.
             for (int i = 0; i < 105; ++i) t.w->PlayOneStep();
             MyDeze& g = t.w->Game();
             g.SetDemoFlags(true, true);
             g.boardRules().RemoveTwoQizi(nullptr, g.Session().qiziKenbo);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch().StartPlaying();
        c.finish(*this);
        w->Frame();
        EXPECT_EQ(w->Game().Session()._GameStage, pellumo::_FinishedGame);
        EXPECT_FALSE(fs::exists(folder / pellumo::kHighScoreFileName));
    }
}

}  // namespace

namespace more {

using pellumo::common::FileCall;

// Adds failing file calls to the fixture, so that refusals of the disk can be tested without a
// full or read-only one.
class KeepingTest : public SavedGameTest {
  public:
    void TearDown() override {
        // The hook holds a pointer to this fixture and is installed outside it, so it must be gone
        // before the fixture is. Clearing it first also lets the clean-up below run without
        // faults.
        pellumo::common::SetFileFault(nullptr);
        SavedGameTest::TearDown();
    }
    // Makes every call of one kind on one file fail as the system would.
    void Fail(FileCall call, const std::string& name, int code) {
        // Faults add up: each call keeps the earlier ones in force until Heal, so a file can
        // refuse writing, removing and renaming together.
        faults_.push_back({call, name, code});
        // Only the last part of the path is compared, so a fault hits that file name in whatever
        // folder it is met, and other files work as usual. A result of 0 means no fault.
        pellumo::common::SetFileFault([this](FileCall c, const fs::path& p) {
            for (const auto& f : faults_)
                if (f.call == c && p.filename() == f.name) return f.code;
            return 0;
        });
    }
    void Heal() {
        faults_.clear();
        pellumo::common::SetFileFault(nullptr);
    }

  private:
    struct Fault {
        FileCall call;
        std::string name;
        // An errno value such as ENOSPC, handed back as the outcome of the matching call.
        int code;
    };
    std::vector<Fault> faults_;
};

TEST_F(KeepingTest, ADamagedHighScoreFileIsToldAtTheStartAndKeptAside) {
    std::vector<HighScoreRecord> five;
    for (int k = 0; k < 5; ++k) five.emplace_back("User name", 100000 + k, "2025/12/31 10:00:00");
    std::string bytes = pellumo::EncodeHighScoreFile(five);
    // One changed bit is enough for the file to count as damaged, although its five records are
    // otherwise whole.
    bytes[20] ^= 0x01;
    const fs::path scores = folder / pellumo::kHighScoreFileName;
    ASSERT_TRUE(pellumo::common::WriteFileAtomic(scores, bytes, nullptr));
    GameWorld& g = Launch();
    // Told when it is found, at the start, not at the next win.
    const std::string told =
        "The high-score file was damaged. It is kept as savedGames.gd1.damaged and a new list "
        "has begun.";
    EXPECT_EQ(DialogMessages(), std::vector<std::string>{told});
    fs::path aside = scores;
    aside += ".damaged";
    EXPECT_EQ(pellumo::common::ReadWholeFile(aside, nullptr), bytes);
    g.Shell().PressDialogButton(g.Dialogs().back()->id, 0);
    g.StartPlaying();
    PlayToTheEnd();
    g.Advance(11);
    // Just the new win: the five records of the damaged file are not carried over, but stay in the
    // file set aside.
    EXPECT_EQ(ReadHighScores(folder).size(), 1u);
    const auto messages = DialogMessages();
    // After the win the message must not appear again; other dialogs may be open at this point, so
    // only this text is counted.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), told), 0);
}

// A run killed inside its winning step leaves the win written down; the next
// start adds it unless the list already holds it. A repeated deal can give two
// wins with the same score and date, so "already holds it" counts records.
TEST_F(KeepingTest, AWinLeftByAKilledRunIsAddedOnceEvenBesideAnEqualRecord) {
    struct Case {
        const char* name;
        int equalInFile;   // records equal to the win before the start
        const char* left;  // what the killed run wrote down after the date
        size_t expect;     // records after the start
    };
    // The last number is how many equal records the list held before the win. More than that in
    // the file means the win is already there: 1 against 0 stays 1, and 2 against 1 stays 2.
    // Otherwise it is added: 0 against 0 gives 1, and 1 against 1 gives 2. Without a number, one
    // equal record counts as the win itself.
    const Case cases[] = {
        {"killed before the file was written, no equal record", 0, "\t\t0", 1},
        {"killed after the file was written", 1, "\t\t0", 1},
        {"an equal earlier win, killed before the file was written", 1, "\t\t1", 2},
        {"an equal earlier win, killed after the file was written", 2, "\t\t1", 2},
        {"written down by an older build, without the count", 1, "\t", 1},
    };
    const std::string date = "2026/01/01 10:00:00";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<HighScoreRecord> stored(static_cast<size_t>(c.equalInFile),
                                            HighScoreRecord("User name", 123456, date));
        if (!stored.empty()) {
            ASSERT_TRUE(pellumo::common::WriteFileAtomic(folder / pellumo::kHighScoreFileName,
                                                         pellumo::EncodeHighScoreFile(stored),
                                                         nullptr));
        }
        {
            // The inner block ends the life of this object before Launch makes a world that works
            // with the same preferences.
            pellumo::engine::Preferences prefs(folder / "preferences.json");
            prefs.SetString("winToRecord", "123456\t" + date + c.left);
        }
        GameWorld& g = Launch();
        EXPECT_EQ(ReadHighScores(folder).size(), c.expect);
        // The note is taken away once it has been dealt with, or each later start would have to
        // judge the same win again.
        EXPECT_FALSE(g.preferences.HasKey("winToRecord"));
    }
}

// The disk refuses the high scores: a file the system will not let us read,
// a full storage, a folder we may not write to. Each is told once a run, in
// the game's words; the wins stay in the list for the run, the file stays as
// it is, and the first save the disk takes again writes them all.
TEST_F(KeepingTest, WinsTheDiskRefusesAreToldOnceAndKeptForTheRun) {
    struct Case {
        const char* name;
        FileCall call;
        int code;
        bool toldAtStart;
        const char* text;
        // An unreadable file leaves only the new win to show, so 1. Where just the writing fails,
        // the three stored records were read and the win makes 4.
        size_t listed;  // records shown after the first win
    };
    const Case cases[] = {
        {"unreadable file", FileCall::Read, EACCES, true,
         "The high-score file cannot be read. It is left as it is, and wins are kept only until "
         "the game is closed.",
         1},
        {"storage full", FileCall::Write, ENOSPC, false,
         "This win cannot be kept: the storage is full. It is in the high scores only until the "
         "game is closed.",
         4},
        {"read-only folder", FileCall::Write, EROFS, false,
         "This win cannot be kept: the data folder cannot be written to. It is in the high scores "
         "only until the game is closed.",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<HighScoreRecord> three;
        for (int k = 0; k < 3; ++k)
            three.emplace_back("User name", 100000000 + k, "2025/12/31 10:00:00");
        const fs::path scores = folder / pellumo::kHighScoreFileName;
        const std::string bytes = pellumo::EncodeHighScoreFile(three);
        ASSERT_TRUE(pellumo::common::WriteFileAtomic(scores, bytes, nullptr));
        // Set before Launch, so that the reading at the start already meets the fault.
        Fail(c.call, pellumo::kHighScoreFileName, c.code);

        GameWorld& g = Launch();
        const std::vector<std::string> text{c.text};
        EXPECT_EQ(DialogMessages(), c.toldAtStart ? text : std::vector<std::string>{});
        CloseDialogs();
        std::vector<HighScoreRecord> wins;
        for (int game = 0; game < 2; ++game) {
            // The first game begins on the board dealt at the start; the second follows a finished
            // game and needs a new deal first.
            if (game > 0) g.Game().onClickNew();
            g.StartPlaying();
            PlayToTheEnd();
            ASSERT_EQ(g.Game().Session()._GameStage, pellumo::_FinishedGame);
            wins.emplace_back("User name", g.Game().Session().iPuzzleScore,
                              g.Game().Session().strDateFinished);
            // Told at the first win the disk refused, unless told at the start.
            EXPECT_EQ(DialogMessages(),
                      game == 0 && !c.toldAtStart ? text : std::vector<std::string>{});
            CloseDialogs();
            // The list as the score scene shows it.
            g.Game().savedGame().highScores().Load();
            const auto& list = g.Game().savedGame().highScores().savedGames;
            // The second game adds one more, so the sizes are 1 then 2 for the unreadable file,
            // and 4 then 5 for the others.
            EXPECT_EQ(list.size(), c.listed + game);
            // Loading again must neither drop the wins that never reached the disk nor add them
            // twice.
            for (const auto& won : wins) EXPECT_EQ(std::count(list.begin(), list.end(), won), 1);
            g.Advance(11);
            CloseDialogs();
        }
        // Healed before the comparison, because the test's own reading uses the same file name
        // that the fault is set on.
        Heal();
        EXPECT_EQ(pellumo::common::ReadWholeFile(scores, nullptr), bytes);

        // The disk takes them again: the next win writes every one of them.
        g.Game().onClickNew();
        g.StartPlaying();
        PlayToTheEnd();
        EXPECT_TRUE(DialogMessages().empty());
        // Three stored records, two wins that were refused and the one just made give 6. This
        // holds for the unreadable file too: its records must be merged in and not overwritten.
        EXPECT_EQ(ReadHighScores(folder).size(), 3u + 3u);
    }
}

TEST_F(KeepingTest, ASaveThatFailsIsToldOnceARunAndTriedAgain) {
    struct Case {
        int code;
        const char* text;
    };
    // Three wordings for four codes: a full storage has its own, a read-only and a forbidden
    // folder share one, and other errors get the short form without a reason.
    const Case cases[] = {
        {ENOSPC, "The game cannot be saved: the storage is full."},
        {EROFS, "The game cannot be saved: the data folder cannot be written to."},
        {EACCES, "The game cannot be saved: the data folder cannot be written to."},
        {EIO, "The game cannot be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        GameWorld& g = Launch();
        g.StartPlaying();
        // Set after the start of play, so that the first step is the first save to fail.
        Fail(FileCall::Write, pellumo::kSavedGameFileName, c.code);
        g.PlayOneStep();
        EXPECT_EQ(DialogMessages(), std::vector<std::string>{c.text});
        g.Shell().PressDialogButton(g.Dialogs().back()->id, 0);
        g.Advance(0.5);
        g.PlayOneStep();
        g.engine.SendFocus(false);
        // A failed write must not leave the game marked as saved, or the next event of going away
        // would skip the attempt.
        EXPECT_FALSE(g.Game().savedGame().IsSaved());
        g.engine.SendFocus(true);
        // By now the second step and the loss of focus have failed as well, and neither has opened
        // a dialog again.
        EXPECT_TRUE(DialogMessages().empty());
        EXPECT_FALSE(fs::exists(File().path()));
        Heal();
        g.PlayOneStep();
        ASSERT_TRUE(FileRecord());
        // Nothing had to be done to take up saving again: the next step writes the whole game,
        // with all 3 steps, two of which were made while the disk refused.
        EXPECT_EQ(SplitAtTabs(*FileRecord())[24], "3");
    }
}

TEST_F(KeepingTest, AGameThatIsOverDoesNotComeBackWhenItsFileCannotBeRemoved) {
    GameWorld& first = Launch();
    first.StartPlaying();
    first.PlayOneStep();
    GoToBackground();
    ASSERT_TRUE(FileRecord());
    // From here on the folder takes nothing: no write, no removal of the file.
    Fail(FileCall::Write, pellumo::kSavedGameFileName, EROFS);
    // With removing and renaming both refused, the file can be neither deleted nor moved aside.
    // The faults name this one file, so others in the folder can still be written.
    Fail(FileCall::Remove, pellumo::kSavedGameFileName, EROFS);
    Fail(FileCall::Rename, pellumo::kSavedGameFileName, EROFS);
    GameWorld& second = Launch();
    ASSERT_EQ(second.Game().Session()._GameStage, pellumo::_PlayingGame);
    second.PlayOneStep();
    EXPECT_EQ(DialogMessages(),
              std::vector<std::string>{
                  "The game cannot be saved: the data folder cannot be written to."});
    second.Shell().PressDialogButton(second.Dialogs().back()->id, 0);
    second.Advance(0.5);
    PlayToTheEnd();
    ASSERT_EQ(second.Game().Session()._GameStage, pellumo::_FinishedGame);
    second.Advance(11);
    // The record of step 1 is still there and readable. Without this the next start would have
    // nothing to resume, and the checks below would prove nothing.
    ASSERT_TRUE(FileRecord());

    GameWorld& third = Launch();
    EXPECT_EQ(third.Game().Session()._GameStage, pellumo::_ChangingLayout);
    EXPECT_EQ(third.LiveCount(), 144);
    EXPECT_TRUE(third.Dialogs().empty());
}

// The game in play, killed at random moments while the player removes tiles:
// every restart resumes at the last step under way or made, or at the one
// before, and the file is never damaged.
TEST_F(KeepingTest, KilledDuringPlayResumesAtTheLastStepOrTheOneBefore) {
    // The seed is in the messages and in the closing line, so the random waits of a failed run can
    // be told from its output.
    const unsigned seed =
        pellumo::testing::TestSeed("KilledDuringPlayResumesAtTheLastStepOrTheOneBefore");
    std::mt19937 random(seed);
    // Microseconds, so a kill falls between 0 and 0.2 seconds after the child's first report.
    std::uniform_int_distribution<int> wait(0, 200000);
    int runs = 0, atLast = 0, atTheOneBefore = 0, finished = 0;
    int won = 0;        // wins in the high scores
    int resumedAt = 0;  // what the last restart found; 0 for no saved game
    // A fixed number of runs, not a time budget, so a loaded machine tests as much.
    while (runs < 60) {
        // The parent gives up its world before the fork, so the child does not start with a copy
        // of one that is open on the same files.
        w.reset();
        // The child reports its steps through this pipe, one int at a time. POSIX writes so few
        // bytes in one piece, so a kill leaves no half number. The parent closes its copy of the
        // writing end; otherwise its last reading loop would wait for ever after the child's
        // death.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            GameWorld& g = Launch();
            if (g.Game().Session()._GameStage != pellumo::_PlayingGame) g.StartPlaying();
            for (;;) {
                // The step about to be made, then the same once made and saved.
                const int next = g.Game().Session().play.step + 1;
                // Reported before the step is made, so when this is the last number, the kill may
                // have come before or after that step was saved. The child leaves by _exit, which
                // skips the destructors and the test framework's own ending.
                if (::write(report[1], &next, sizeof next) != sizeof next) ::_exit(1);
                g.PlayOneStep();
                const int made = g.Game().Session().play.step;
                if (::write(report[1], &made, sizeof made) != sizeof made) ::_exit(1);
                if (g.Game().Session()._GameStage != pellumo::_PlayingGame) ::_exit(0);
            }
        }
        ::close(report[1]);
        std::vector<int> reported;
        int value = 0;
        // The clock of the kill starts when play does.
        if (::read(report[0], &value, sizeof value) == sizeof value) reported.push_back(value);
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it is really gone before the folder is read. The
        // numbers still in the pipe survive it and are read next.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        while (::read(report[0], &value, sizeof value) == sizeof value) reported.push_back(value);
        ::close(report[0]);
        ++runs;

        std::string record, why;
        const SavedGameStatus read = File().Read(&record, &why);
        // A kill may lose the step under way, but must never leave half a file.
        ASSERT_NE(read, SavedGameStatus::Damaged) << why << ", seed " << seed;
        // Without a single report, the child got no further than where the restart before it
        // stood.
        const int last = reported.empty() ? resumedAt : reported.back();
        // A child that was not ended by a signal has left by itself, which it does when the game
        // is over. A killed one counts as won too if it had reached step 106 and the file is
        // already gone.
        if (!WIFSIGNALED(status) || (read == SavedGameStatus::Missing && last >= 106)) {
            // The game was won before the kill: nothing to resume.
            EXPECT_EQ(read, SavedGameStatus::Missing) << "seed " << seed;
            // The wins pile up in the same folder, one for each finished game. At most 60 runs
            // keep the list below its limit of 100, so its size can stand for the count.
            EXPECT_EQ(ReadHighScores(folder).size(), static_cast<size_t>(++won)) << "seed " << seed;
            ++finished;
            resumedAt = 0;
            continue;
        }
        // The world resumed here is closed at the top of the next round and its file stays, so the
        // next child goes on from the same step and the game moves forward over many kills.
        GameWorld& g = Launch();
        EXPECT_TRUE(g.Dialogs().empty()) << "seed " << seed;
        if (last >= 106 && g.Game().Session()._GameStage != pellumo::_PlayingGame) {
            // Killed within the winning step, once the win was written down:
            // the start records it, and its saved game is not resumed.
            EXPECT_EQ(ReadHighScores(folder).size(), static_cast<size_t>(++won)) << "seed " << seed;
            ++finished;
            resumedAt = 0;
            continue;
        }
        // No file means that no step had been saved. That is right only when the kill fell in the
        // first step: last is then 1 and steps 0.
        const int steps = read == SavedGameStatus::Ok ? g.Game().Session().play.step : 0;
        ASSERT_TRUE(steps == last || steps == last - 1)
            << "resumed at step " << steps << " with step " << last << " the last, seed " << seed;
        ++(steps == last ? atLast : atTheOneBefore);
        resumedAt = steps;
    }
    std::printf(
        "[ crash-safety ] killed during play: %d runs; resumed at the last step %d times, "
        "at the one before %d, game won before the kill %d; seed %u\n",
        runs, atLast, atTheOneBefore, finished, seed);
    // At least one kill must have hit a game in play; otherwise the resuming was never put to the
    // test.
    EXPECT_GT(atTheOneBefore + atLast, 0) << "seed " << seed;
}

}  // namespace more

namespace {

TEST_F(SavedGameTest, AGamePausedWhenSavedComesBackPausedWithItsClockHeld) {
    GameWorld& first = Launch();
    first.StartPlaying();
    for (int i = 0; i < 3; ++i) first.PlayOneStep();
    first.Advance(10);
    ASSERT_TRUE(first.Game().Pause());
    // The playing time in milliseconds at the moment of the pause, against which the later score
    // is measured.
    const int32_t held = first.Game().Session().iPlayMsCarried;
    const std::string shown = first.Game().GetCurrentTimeString();
    first.Advance(30);
    GoToBackground();
    ASSERT_TRUE(FileRecord());
    const Snapshot saved = Take(first);

    GameWorld& second = Launch();
    second.Advance(0.5);
    EXPECT_EQ(Take(second), saved);
    EXPECT_TRUE(second.Game().IsPaused());
    EXPECT_EQ(second.Game().Session().iPlayMsCarried, held);
    second.Advance(120);
    EXPECT_EQ(second.Game().GetCurrentTimeString(), shown);
    // A tile that could rightly be tapped is chosen, so if the step count stays at 3 it is the
    // pause that stopped it and not the rules of the board.
    const auto* next = second.Game().boardRules().GetNextQiziToTap();
    ASSERT_NE(next, nullptr);
    second.TapCell(next->iPosition);
    second.Advance(1);
    EXPECT_EQ(second.Game().Session().play.step, 3) << "the covered board was played";

    ASSERT_TRUE(second.Game().Resume());
    second.PlayOneStep();
    second.Advance(2);
    EXPECT_EQ(second.Game().Session().play.step, 4);
    second.Game().FinishGame(true);
    // Only the 2 seconds after Resume may be added, with under 100 ms of slack for the step
    // itself. Counting the 30 seconds paused before the save or the 120 after it would go far over
    // the limit.
    EXPECT_GE(second.Game().Session().iPuzzleScore - held, 2000);
    EXPECT_LT(second.Game().Session().iPuzzleScore - held, 2100);
}

TEST_F(SavedGameTest, AGameResumedBeforeItsSaveCountsOnFromTheTimeItHeld) {
    GameWorld& first = Launch();
    first.StartPlaying();
    first.Advance(20);
    ASSERT_TRUE(first.Game().Pause());
    // About 20 seconds of play. The 300 that follow are spent paused and must not show up in the
    // score.
    const int32_t held = first.Game().Session().iPlayMsCarried;
    first.Advance(300);
    ASSERT_TRUE(first.Game().Resume());
    first.PlayOneStep();
    GoToBackground();

    // The next run's clock stands before the resume: the paused stretch
    // still does not count, and the game goes on from what it held.
    GameWorld& second = Launch();
    EXPECT_FALSE(second.Game().IsPaused());
    second.Advance(3);
    second.Game().FinishGame(true);
    // The 3 seconds of this run, plus the little that passed between the resume and the save in
    // the run before.
    EXPECT_GE(second.Game().Session().iPuzzleScore - held, 3000);
    EXPECT_LT(second.Game().Session().iPuzzleScore - held, 3100);
}

TEST_F(SavedGameTest, APauseKeptForAnotherGameIsNotApplied) {
    // What an earlier game left beside its save, and a game of another start.
    Launch().preferences.SetString("pauseOfSavedGame", "12.5\t5000\t12.5\t1");
    // The entry just set is still there for this run, which plays and saves a game that was never
    // paused.
    GameWorld& second = Launch();
    second.StartPlaying();
    second.PlayOneStep();
    GoToBackground();
    GameWorld& third = Launch();
    third.Advance(0.5);
    // First that the game was resumed at all: a new deal would not be paused either, and the next
    // check would then say nothing.
    EXPECT_EQ(third.Game().Session()._GameStage, pellumo::_PlayingGame);
    EXPECT_FALSE(third.Game().IsPaused());
}

}  // namespace

namespace {

TEST_F(SavedGameTest, ARelaxedGameComesBackRelaxed) {
    GameWorld& first = Launch();
    // Set before the start of play, which is when a game takes over the choice.
    first.preferences.SetInt(pellumo::ui::kPrefRelaxed, 1);
    first.StartPlaying();
    first.PlayOneStep();
    ASSERT_TRUE(first.Game().Session().bRelaxed);
    // Chosen off again: the game in play stays what it was started as.
    first.preferences.SetInt(pellumo::ui::kPrefRelaxed, 0);
    GoToBackground();
    GameWorld& second = Launch();
    second.Advance(0.5);
    EXPECT_EQ(second.Game().Session()._GameStage, pellumo::_PlayingGame);
    // The preference is 0 by now, so the answer can only come from what was kept with the saved
    // game.
    EXPECT_TRUE(second.Game().Session().bRelaxed);
}

}  // namespace
