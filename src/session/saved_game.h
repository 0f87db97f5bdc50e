// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "session/mydeze_fwd.h"
#include "storage/high_scores.h"

namespace pellumo::session {

// The game controller's persistence: the game in play written to the
// saved-game file when the application goes away (and after every step) and
// resumed at the next scene start, the deal text, and the local high scores
// of won games. It keeps the saved flag, the high scores and the once-a-run
// notices; the game it saves is the controller's. Defined in
// session/mydeze_saved_game.cpp.
class SavedGame {
  public:
    explicit SavedGame(MyDeze& game) : game_(game) {}

    std::string GetSavedFileName() const;
    std::string GetGameString_Body_Normal() const;
    std::optional<std::string> GetSavedGameString() const;
    bool LoadGameFromFileName(const std::string& strFileName);
    bool LoadGameFromString_Body_Normal(const std::string& strGame);
    std::string GetGameStringToEncoded() const;
    static std::string GetStringToEncoded(const std::string& str);
    static std::string GetDecodedStringFromEncoded(const std::string& strEncoded);
    // Going to the background writes the game in play once; coming back
    // ends that (the file itself stays).
    void OnApplicationFocus(bool hasFocus);
    void OnApplicationPause(bool paused);
    // The game in play went to the file when the application went away.
    bool IsSaved() const { return bTobrinGameSaved; }
    // This game's local high scores, in its data folder and on its clock.
    HighScores& highScores() { return highScores_; }
    const HighScores& highScores() const { return highScores_; }

    bool SaveGameToFile();
    // After every removal and undo, so that a crash or a kill in the
    // foreground resumes at the last step. Leaves the saved flag alone.
    void SaveGameAfterStep();
    // The game in play is over (won, ended, or replaced by New): its saved
    // game must not come back.
    void ForgetSavedGame();
    // There is a file, readable or not (GetSavedGameString gives only a good one).
    bool HasSavedGameFile() const;
    // Scene start: the data folder and clock of the high scores, the save on quitting.
    void UsePersistentFiles();
    // A won real game enters the local high scores, at the finish and before
    // its saved game goes, so that nothing from here on can lose it.
    void AddLocalHighScore();

  private:
    void CheckToRemoveSavedGame();
    // A win the last run had not finished recording (it was killed between
    // the files) is recorded now, once, and its saved game is not resumed.
    void RecordWinLeftByLastRun();
    // The start time the saved-game file holds, when it holds a record.
    std::optional<double> SavedGameStart() const;
    // The game in play into the saved-game file; the player is told once a run
    // when that fails.
    bool WriteSavedGame();
    // `record` into the high scores, and what went wrong with them told.
    void RecordInHighScores(const HighScoreRecord& record);
    // A damaged file kept aside, an unreadable one, a win not written.
    void TellHighScoreTrouble(bool written);

    MyDeze& game_;
    HighScores highScores_;
    bool bTobrinGameSaved = false;
    int iGroupIndex = 0;
    // Told once a run that the game cannot be saved, however often it fails.
    bool bToldCannotSave = false;
    // Told once a run that wins are not kept on the disk.
    bool bToldWinsNotKept = false;
};

}  // namespace pellumo::session
