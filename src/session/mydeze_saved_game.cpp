// SPDX-License-Identifier: Apache-2.0
// The game controller's persistence: the game in play written to the
// saved-game file when the application goes away and resumed at the next
// scene start, the deal text, and the local high scores of won games.
// The file formats themselves are pellumo_storage's.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "board/app.h"
#include "board/qipan.h"
#include "common/base64.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "session/mydeze.h"
#include "session/saved_game.h"
#include "storage/deal_code.h"
#include "storage/game_history.h"
#include "storage/game_record.h"
#include "storage/high_scores.h"
#include "storage/play_record.h"
#include "storage/saved_game_file.h"
#include "storage/saved_moves.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// The start time of the last game that was over while its saved game could not
// be removed (a read-only folder): that file must not be resumed again.
constexpr char kFinishedGameKey[] = "finishedGameStart";
// A win from its finish until the high scores hold it and its saved game is
// gone: the score, the date, the saved game's start time and how many equal
// records the list held before it, TAB-separated. A run killed in between
// leaves it for the next start to finish. The count tells a win already
// written from an earlier one with the same score and date (a repeated
// deal can give both).
constexpr char kWinToRecordKey[] = "winToRecord";

struct WinToRecord {
    HighScoreRecord record;
    std::optional<double> savedGameStart;
    std::optional<long> equalBefore;
};

std::string FormatWinToRecord(const WinToRecord& win) {
    return std::to_string(win.record.totalScore) + "\t" + win.record.dateRecorded + "\t" +
           (win.savedGameStart ? FormatRecordDecimal(*win.savedGameStart) : std::string()) +
           (win.equalBefore ? "\t" + std::to_string(*win.equalBefore) : std::string());
}

std::optional<WinToRecord> ParseWinToRecord(const std::string& text) {
    const size_t a = text.find('\t');
    const size_t b = a == std::string::npos ? a : text.find('\t', a + 1);
    if (b == std::string::npos) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long score = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + a || errno != 0 || score < 1 || score > INT32_MAX)
        return std::nullopt;
    WinToRecord win{
        HighScoreRecord("User name", static_cast<int32_t>(score), text.substr(a + 1, b - a - 1)),
        std::nullopt, std::nullopt};
    const size_t c = text.find('\t', b + 1);
    const std::string_view start =
        std::string_view(text).substr(b + 1, c == std::string::npos ? c : c - b - 1);
    if (!start.empty()) {
        win.savedGameStart = ParseRecordDecimal(start);
        if (!win.savedGameStart) return std::nullopt;
    }
    if (c != std::string::npos) {
        errno = 0;
        const char* first = text.c_str() + c + 1;
        const long count = std::strtol(first, &end, 10);
        if (end == first || *end != '\0' || errno != 0 || count < 0) return std::nullopt;
        win.equalBefore = count;
    }
    return win;
}

// Which of three texts tells why a file could not be written.
const std::string& ByCause(int errorCode, const std::string& storageFull,
                           const std::string& folderNotWritable, const std::string& otherwise) {
    switch (errorCode) {
        case ENOSPC:
        case EDQUOT:
            return storageFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return folderNotWritable;
        default:
            return otherwise;
    }
}

std::string CannotSaveText(const MyDeze& game, int errorCode) {
    return ByCause(
        errorCode, game.NSLocalizedString("The game cannot be saved: the storage is full."),
        game.NSLocalizedString("The game cannot be saved: the data folder cannot be written to."),
        game.NSLocalizedString("The game cannot be saved."));
}

std::string WinNotKeptText(const MyDeze& game, int errorCode) {
    return ByCause(errorCode,
                   game.NSLocalizedString("This win cannot be kept: the storage is full. It is in "
                                          "the high scores only until the game is closed."),
                   game.NSLocalizedString(
                       "This win cannot be kept: the data folder cannot be written to. It is in "
                       "the high scores only until the game is closed."),
                   game.NSLocalizedString("This win cannot be kept. It is in the high scores only "
                                          "until the game is closed."));
}

// A world without a data folder (most tests) has no saved game at all,
// rather than one in whatever folder the process happens to run in.
std::optional<SavedGameFile> FileIn(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) return std::nullopt;
    return SavedGameFile(dataDir);
}

// A record needs the whole tile list; anything else is a board we cannot
// describe or rebuild.
bool BoardIsWhole(const Qipan* board) {
    return board && static_cast<int>(board->arrayQizi.size()) == kRecordTiles &&
           static_cast<int>(board->iRandomToNatural.size()) == kRecordTiles;
}

// The moves so far beside the saved game, so that a resumed game keeps its
// whole record; a game without a record leaves no file to resume from.
void WriteSavedMoves(const std::filesystem::path& dataDir, const rules::MoveRecorder& recorder,
                     double puzzleStart, const engine::Logger& log) {
    SavedMovesFile file(dataDir);
    std::string error;
    const bool done = recorder.Open()
                          ? file.Save({FormatRecordDecimal(puzzleStart), recorder.Record()}, &error)
                          : file.Remove(&error);
    if (!done) log.Warning("moves of the game in play not written: " + error);
}

// The record of a resumed game: its saved moves, when they are of this very
// game and bring the deal to the board the saved game holds; else nothing
// (the game goes on without a record).
std::optional<rules::MoveRecord> SavedMovesOf(const std::filesystem::path& dataDir,
                                              const GameRecord& game, const rules::PlayState& now,
                                              const engine::Logger& log) {
    if (dataDir.empty()) return std::nullopt;
    std::string why;
    auto moves = SavedMovesFile(dataDir).Read(&why);
    if (!moves) {
        if (!why.empty()) log.Info("saved moves not read: " + why);
        return std::nullopt;
    }
    const auto start = ParseRecordDecimal(moves->puzzleStart);
    bool same = start && *start == game.puzzleStartTime;
    for (int k = 0; same && k < kRecordTiles; ++k) same = moves->record.deal[k] == game.dealt[k];
    if (!same) {
        log.Info("saved moves are of another game");
        return std::nullopt;
    }
    const auto sofar = rules::ReplayedSoFar(moves->record, &why);
    if (!sofar) {
        log.Info("saved moves do not replay: " + why);
        return std::nullopt;
    }
    bool alike = sofar->current == now.current && sofar->tiles.size() == now.tiles.size();
    for (size_t k = 0; alike && k < now.tiles.size(); ++k)
        alike = sofar->tiles[k].live == now.tiles[k].live &&
                (!now.tiles[k].live || sofar->tiles[k].cell == now.tiles[k].cell);
    if (!alike) {
        // Killed between the two writes: the moves are a step away from the game.
        log.Info("saved moves do not lead to the saved game");
        return std::nullopt;
    }
    return std::move(moves->record);
}

}  // namespace

std::string session::SavedGame::GetSavedFileName() const {
    auto file = FileIn(game_.context().engine.dataDir);
    return file ? file->path().string() : std::string();
}

std::string session::SavedGame::GetGameString_Body_Normal() const {
    const Qipan* board = game_.Board();
    if (!BoardIsWhole(board)) return {};
    TileRow dealt{};
    for (int k = 0; k < kRecordTiles; ++k) dealt[k] = board->GetNaturalIndexFromRandomPosition(k);
    const auto r = MakeGameRecord(
        game_.Play(),
        SessionFacts{game_._GameStage, game_._tPuzzleStartTime, game_.coins().Coins(), iGroupIndex},
        dealt);
    return r ? FormatGameRecord(*r) : std::string();
}

bool session::SavedGame::WriteSavedGame() {
    auto file = FileIn(game_.context().engine.dataDir);
    // Without a data folder there is nothing to write: the record is not even made.
    if (!file) return false;
    const std::string record = GetGameString_Body_Normal();
    if (record.empty()) return false;
    WriteSavedMoves(game_.context().engine.dataDir, game_.moveRecorder, game_._tPuzzleStartTime,
                    game_.log());
    std::string error;
    int code = 0;
    if (file->Save(record, &error, &code)) return true;
    game_.log().Warning("saved game not written: " + error);
    // Once a run: the player should know the game is not kept, not be told at every tap.
    if (!bToldCannotSave) {
        bToldCannotSave = true;
        game_.ShowMessage(CannotSaveText(game_, code));
    }
    return false;
}

bool session::SavedGame::SaveGameToFile() {
    // The flag also makes the second of the two events of going to the
    // background (focus lost, then pause) write nothing.
    if (bTobrinGameSaved || game_.bDemo || game_._GameStage != _PlayingGame) return false;
    if (!WriteSavedGame()) return false;
    bTobrinGameSaved = true;
    return true;
}

void session::SavedGame::SaveGameAfterStep() {
    // Leaves the saved flag alone: it belongs to going to the background.
    if (game_.IsPlayingRealGame()) WriteSavedGame();
}

void session::SavedGame::ForgetSavedGame() {
    auto file = FileIn(game_.context().engine.dataDir);
    if (!file) return;
    std::string error;
    if (!SavedMovesFile(game_.context().engine.dataDir).Remove(&error))
        game_.log().Warning("saved moves of a finished game not removed: " + error);
    if (file->Remove(&error)) {
        // Its game cannot come back now, nor its history entry be made again.
        if (game_.Prefs()) game_.Prefs()->DeleteKey(kGameBeingRecordedKey);
        game_.ForgetPauseOfLastGame();
        return;
    }
    game_.log().Warning("saved game of a finished game not removed: " + error);
    // Whatever game the file holds is over now; remember it, or it would be
    // resumed at every start for as long as the file cannot be removed.
    const auto start = SavedGameStart();
    if (start && game_.Prefs())
        game_.Prefs()->SetString(kFinishedGameKey, FormatRecordDecimal(*start));
}

std::optional<double> session::SavedGame::SavedGameStart() const {
    auto file = FileIn(game_.context().engine.dataDir);
    std::string record;
    if (!file || file->Read(&record) != SavedGameStatus::Ok) return std::nullopt;
    const auto parsed = ParseGameRecord(record, game_.play.steps.Rows(), nullptr);
    if (!parsed) return std::nullopt;
    return parsed->puzzleStartTime;
}

std::optional<std::string> session::SavedGame::GetSavedGameString() const {
    auto file = FileIn(game_.context().engine.dataDir);
    if (!file) return std::nullopt;
    std::string record, why;
    const SavedGameStatus status = file->Read(&record, &why);
    if (status == SavedGameStatus::Ok) return record;
    if (status != SavedGameStatus::Missing) game_.log().Warning("saved game not read: " + why);
    return std::nullopt;
}

bool session::SavedGame::HasSavedGameFile() const {
    auto file = FileIn(game_.context().engine.dataDir);
    return file && file->Read(nullptr) != SavedGameStatus::Missing;
}

void session::SavedGame::CheckToRemoveSavedGame() {
    // The file is kept: it is written after every step of the game in play
    // and removed when that game is over, so a crash in the foreground loses
    // at most the step under way. Coming back only ends the background save.
    if (game_._GameStage != _PlayingGame) return;
    bTobrinGameSaved = false;
}

bool session::SavedGame::LoadGameFromFileName(const std::string&) {
    if (game_.IsPlayingRealGame()) {
        game_.ShowMessage(game_.NSLocalizedString("Please finish the current game first."));
        return false;
    }
    auto file = FileIn(game_.context().engine.dataDir);
    if (!file) return false;
    bTobrinGameSaved = false;
    std::string record, why;
    const SavedGameStatus status = file->Read(&record, &why);
    if (status == SavedGameStatus::Missing) return false;
    if (status == SavedGameStatus::Ok) {
        const auto parsed = ParseGameRecord(record, game_.play.steps.Rows(), &why);
        const auto* prefs = game_.Prefs();
        if (parsed && prefs &&
            prefs->GetString(kFinishedGameKey, "") ==
                FormatRecordDecimal(parsed->puzzleStartTime)) {
            game_.log().Info("saved game not resumed: that game was finished");
            file->Remove();
            return false;
        }
        // The file stays: it is the game in play now, until the next step replaces it.
        if (parsed && IsPlayableGame(*parsed, &why) && LoadGameFromString_Body_Normal(record))
            return true;
    }
    // Kept for the player under another name rather than lost, and out of the
    // way of the next start, which would only fail on it again.
    std::string error;
    const auto aside = file->KeepAside(&error);
    game_.log().Info("saved game not resumed (" + why + "); " +
                     (aside ? "kept as " + aside->filename().string() : error));
    game_.Sound("bloop5.wav");
    game_.ShowMessage(game_.NSLocalizedString("Import has failed!"));
    return false;
}

bool session::SavedGame::LoadGameFromString_Body_Normal(const std::string& strGame) {
    Qipan* board = game_.Board();
    if (strGame.empty() || !BoardIsWhole(board)) return false;
    std::string why;
    const std::optional<GameRecord> parsed =
        ParseGameRecord(strGame, game_.play.steps.Rows(), &why);
    if (!parsed) {
        game_.log().Warning("saved game not applied: " + why);
        return false;
    }
    const GameRecord& r = *parsed;
    game_._GameStage = static_cast<GameStage>(r.gameStage);
    game_._tPuzzleStartTime = r.puzzleStartTime;
    // What the wall clock says the game had lasted is counted; a clock set
    // back since makes it nothing, and the game counts on from here.
    game_.tPlaySeenFrom = game_.E().Time() - std::max(0.0, game_.Now() - game_._tPuzzleStartTime);
    // A pause or a resume before the save changes where the clock stands.
    game_.RestorePauseOfSavedGame();
    game_.moveRecorder.Forget();
    game_.coins().SetBalance(r.coinsTotal);
    iGroupIndex = r.groupIndex;
    rules::PlayState& s = game_.Play();
    PlayFromGameRecord(r, &s);
    // Its moves so far, when they were kept beside it: the record goes on.
    if (game_._GameStage == _PlayingGame)
        if (auto sofar = SavedMovesOf(game_.context().engine.dataDir, r, s, game_.log()))
            game_.moveRecorder.Resume(std::move(*sofar));
    if (r.currentTile >= 0) {
        game_.qiziKenbo = board->QiziAt(r.currentTile);
        board->currentTile = r.currentTile;
        game_.boardRules().SelectQiziByIndex(r.currentTile, true, false);
        board->DrawCircleQiziIndexWithDelay(r.currentTile, 1);
    }
    for (int k = 0; k < kRecordTiles; ++k) board->SetNaturalIndexFromRandomPosition(k, r.dealt[k]);
    // The board takes the tiles as the record has them.
    for (int k = 0; k < kRecordTiles; ++k) {
        CCQizi* q = board->arrayQizi[k].get();
        const rules::PlayTile& t = s.tiles[k];
        if (t.live) {
            q->iPosition = t.cell;
            q->setPosition(board->GetPositionFromiPos(t.cell));
            if (!q->bActive) {
                q->bActive = true;
                q->Show(true);
            }
            q->bOrderVisible = true;
        } else {
            if (q->bActive) board->RemoveQizi(q);
            q->iPosition = t.cell;
        }
    }
    for (auto& q : board->arrayQizi) q->bMatched = false;
    game_._GameStage = _PlayingGame;
    return true;
}

std::string session::SavedGame::GetGameStringToEncoded() const {
    const Qipan* board = game_.Board();
    if (!BoardIsWhole(board)) return {};
    TileRow dealt{};
    for (int k = 0; k < kRecordTiles; ++k) dealt[k] = board->GetNaturalIndexFromRandomPosition(k);
    return EncodeDeal(dealt);
}

std::string session::SavedGame::GetStringToEncoded(const std::string& str) {
    return common::Base64Encode(str);
}

std::string session::SavedGame::GetDecodedStringFromEncoded(const std::string& strEncoded) {
    return common::Base64Decode(strEncoded).value_or(std::string());
}

void session::SavedGame::OnApplicationFocus(bool hasFocus) {
    if (hasFocus)
        CheckToRemoveSavedGame();
    else
        SaveGameToFile();
}

void session::SavedGame::OnApplicationPause(bool paused) {
    if (paused) SaveGameToFile();
}

void session::SavedGame::UsePersistentFiles() {
    highScores_ = HighScores(
        game_.context().engine.dataDir, [&e = game_.context().engine] { return e.WallTime(); },
        game_.context().engine.log);
    game_.gameHistory = GameHistory(game_.context().engine.dataDir, game_.context().engine.log);
    // Read now, so that a damaged or unreadable file is told when it is
    // found, not at the next win.
    highScores_.Load();
    RecordWinLeftByLastRun();
    TellHighScoreTrouble(true);
    // Leaving through the exit question is the third way a game in play goes away.
    if (game_.Shell())
        game_.Shell()->onExitGame = [&ctx = game_.context()] {
            if (ctx.game) ctx.game->savedGame().SaveGameToFile();
        };
}

void session::SavedGame::AddLocalHighScore() {
    if (game_.bDemo) return;
    WinToRecord win{HighScoreRecord("User name", game_.iPuzzleScore, game_.strDateFinished),
                    SavedGameStart(), std::nullopt};
    highScores_.Load();
    const auto& list = highScores_.savedGames;
    win.equalBefore = std::count(list.begin(), list.end(), win.record);
    // Written down first: a kill between the high-score file and the removal
    // of the saved game then neither loses the win nor lets it be won twice.
    if (game_.Prefs()) game_.Prefs()->SetString(kWinToRecordKey, FormatWinToRecord(win));
    RecordInHighScores(win.record);
    ForgetSavedGame();
    if (game_.Prefs()) game_.Prefs()->DeleteKey(kWinToRecordKey);
}

void session::SavedGame::RecordWinLeftByLastRun() {
    engine::Preferences* prefs = game_.Prefs();
    if (!prefs || !prefs->HasKey(kWinToRecordKey)) return;
    const auto win = ParseWinToRecord(prefs->GetString(kWinToRecordKey, ""));
    if (!win) {
        game_.log().Warning("a win left by the last run is not readable: " +
                            prefs->GetString(kWinToRecordKey, ""));
    } else {
        const auto& list = highScores_.savedGames;
        const long equal = std::count(list.begin(), list.end(), win->record);
        if (win->equalBefore ? equal <= *win->equalBefore : equal == 0) {
            game_.log().Info("recording the win the last run left");
            RecordInHighScores(win->record);
        }
        if (win->savedGameStart && SavedGameStart() == win->savedGameStart) ForgetSavedGame();
    }
    prefs->DeleteKey(kWinToRecordKey);
}

void session::SavedGame::RecordInHighScores(const HighScoreRecord& record) {
    highScores_.current = record;
    TellHighScoreTrouble(highScores_.Save());
}

void session::SavedGame::TellHighScoreTrouble(bool written) {
    if (const auto aside = highScores_.TakeKeptAside())
        game_.ShowMessage(Format(
            game_.NSLocalizedString(
                "The high-score file was damaged. It is kept as %@ and a new list has begun."),
            aside->filename().string()));
    // Without a data folder there is no disk to keep anything on, and nothing to tell.
    if (bToldWinsNotKept || game_.context().engine.dataDir.empty()) return;
    if (highScores_.Unreadable()) {
        bToldWinsNotKept = true;
        game_.ShowMessage(game_.NSLocalizedString(
            "The high-score file cannot be read. It is left as it is, and wins are kept only "
            "until the game is closed."));
    } else if (!written) {
        bToldWinsNotKept = true;
        game_.ShowMessage(WinNotKeptText(game_, highScores_.LastWriteError()));
    }
}

}  // namespace pellumo
