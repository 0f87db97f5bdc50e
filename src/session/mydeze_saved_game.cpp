// The game controller's persistence: the game in play written to the
// saved-game file when the application goes away and resumed at the next
// scene start, the deal text, and the local high scores of won games.
// The file formats themselves are pellumo_storage's.
#include <algorithm>
#include <cerrno>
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
#include "storage/deal_code.h"
#include "storage/game_record.h"
#include "storage/high_scores.h"
#include "storage/play_record.h"
#include "storage/saved_game_file.h"
#include "ui/localization.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// The start time of the last game that was over while its saved game could not
// be removed (a read-only folder): that file must not be resumed again.
constexpr char kFinishedGameKey[] = "finishedGameStart";

std::string CannotSaveText(const MyDeze& game, int errorCode) {
    switch (errorCode) {
        case ENOSPC:
        case EDQUOT:
            return game.NSLocalizedString("The game cannot be saved: the storage is full.");
        case EACCES:
        case EPERM:
        case EROFS:
            return game.NSLocalizedString(
                "The game cannot be saved: the data folder cannot be written to.");
        default:
            return game.NSLocalizedString("The game cannot be saved.");
    }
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

}  // namespace

std::string MyDeze::GetSavedFileName() const {
    auto file = FileIn(ctx_.engine.dataDir);
    return file ? file->path().string() : std::string();
}

std::string MyDeze::GetGameString_Body_Normal() const {
    const Qipan* board = Board();
    if (!BoardIsWhole(board)) return {};
    TileRow dealt{};
    for (int k = 0; k < kRecordTiles; ++k) dealt[k] = board->GetNaturalIndexFromRandomPosition(k);
    const auto r = MakeGameRecord(
        Play(), SessionFacts{_GameStage, _tPuzzleStartTime, iCoinsTotal, iGroupIndex}, dealt);
    return r ? FormatGameRecord(*r) : std::string();
}

bool MyDeze::WriteSavedGame() {
    auto file = FileIn(ctx_.engine.dataDir);
    // Without a data folder there is nothing to write: the record is not even made.
    if (!file) return false;
    const std::string record = GetGameString_Body_Normal();
    if (record.empty()) return false;
    std::string error;
    int code = 0;
    if (file->Save(record, &error, &code)) return true;
    log().Warning("saved game not written: " + error);
    // Once a run: the player should know the game is not kept, not be told at every tap.
    if (!bToldCannotSave) {
        bToldCannotSave = true;
        ShowMessage(CannotSaveText(*this, code));
    }
    return false;
}

bool MyDeze::SaveGameToFile() {
    // The flag also makes the second of the two events of going to the
    // background (focus lost, then pause) write nothing.
    if (bTobrinGameSaved || bDemo || _GameStage != _PlayingGame) return false;
    if (!WriteSavedGame()) return false;
    bTobrinGameSaved = true;
    return true;
}

void MyDeze::SaveGameAfterStep() {
    // Leaves the saved flag alone: it belongs to going to the background.
    if (IsPlayingRealGame()) WriteSavedGame();
}

void MyDeze::ForgetSavedGame() {
    auto file = FileIn(ctx_.engine.dataDir);
    if (!file) return;
    std::string error;
    if (file->Remove(&error)) return;
    log().Warning("saved game of a finished game not removed: " + error);
    // Whatever game the file holds is over now; remember it, or it would be
    // resumed at every start for as long as the file cannot be removed.
    std::string record;
    if (file->Read(&record) != SavedGameStatus::Ok) return;
    const auto parsed = ParseGameRecord(record, iStepQiziStatus.Rows(), nullptr);
    if (parsed && Prefs())
        Prefs()->SetString(kFinishedGameKey, FormatRecordDecimal(parsed->puzzleStartTime));
}

std::optional<std::string> MyDeze::GetSavedGameString() const {
    auto file = FileIn(ctx_.engine.dataDir);
    if (!file) return std::nullopt;
    std::string record, why;
    const SavedGameStatus status = file->Read(&record, &why);
    if (status == SavedGameStatus::Ok) return record;
    if (status != SavedGameStatus::Missing) log().Warning("saved game not read: " + why);
    return std::nullopt;
}

bool MyDeze::HasSavedGameFile() const {
    auto file = FileIn(ctx_.engine.dataDir);
    return file && file->Read(nullptr) != SavedGameStatus::Missing;
}

void MyDeze::CheckToRemoveSavedGame() {
    // The file is kept: it is written after every step of the game in play
    // and removed when that game is over, so a crash in the foreground loses
    // at most the step under way. Coming back only ends the background save.
    if (_GameStage != _PlayingGame) return;
    bTobrinGameSaved = false;
}

bool MyDeze::LoadGameFromFileName(const std::string&) {
    if (IsPlayingRealGame()) {
        ShowMessage(NSLocalizedString("Please finish the current game first."));
        return false;
    }
    auto file = FileIn(ctx_.engine.dataDir);
    if (!file) return false;
    bTobrinGameSaved = false;
    std::string record, why;
    const SavedGameStatus status = file->Read(&record, &why);
    if (status == SavedGameStatus::Missing) return false;
    if (status == SavedGameStatus::Ok) {
        const auto parsed = ParseGameRecord(record, iStepQiziStatus.Rows(), &why);
        const auto* prefs = Prefs();
        if (parsed && prefs &&
            prefs->GetString(kFinishedGameKey, "") ==
                FormatRecordDecimal(parsed->puzzleStartTime)) {
            log().Info("saved game not resumed: that game was finished");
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
    log().Info("saved game not resumed (" + why + "); " +
               (aside ? "kept as " + aside->filename().string() : error));
    Sound("bloop5.wav");
    ShowMessage(NSLocalizedString("Import has failed!"));
    return false;
}

bool MyDeze::LoadGameFromString_Body_Normal(const std::string& strGame) {
    Qipan* board = Board();
    if (strGame.empty() || !BoardIsWhole(board)) return false;
    std::string why;
    const std::optional<GameRecord> parsed = ParseGameRecord(strGame, iStepQiziStatus.Rows(), &why);
    if (!parsed) {
        log().Warning("saved game not applied: " + why);
        return false;
    }
    const GameRecord& r = *parsed;
    _GameStage = r.gameStage;
    _tPuzzleStartTime = r.puzzleStartTime;
    iCoinsTotal = r.coinsTotal;
    iGroupIndex = r.groupIndex;
    rules::PlayState& s = Play();
    PlayFromGameRecord(r, &s);
    if (r.currentTile >= 0) {
        qiziKenbo = board->QiziAt(r.currentTile);
        SelectQiziByIndex(r.currentTile, true, false);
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
    _GameStage = _PlayingGame;
    return true;
}

std::string MyDeze::GetGameStringToEncoded() const {
    const Qipan* board = Board();
    if (!BoardIsWhole(board)) return {};
    TileRow dealt{};
    for (int k = 0; k < kRecordTiles; ++k) dealt[k] = board->GetNaturalIndexFromRandomPosition(k);
    return EncodeDeal(dealt);
}

std::string MyDeze::GetStringToEncoded(const std::string& str) {
    return common::Base64Encode(str);
}

std::string MyDeze::GetDecodedStringFromEncoded(const std::string& strEncoded) {
    return common::Base64Decode(strEncoded).value_or(std::string());
}

void MyDeze::OnApplicationFocus(bool hasFocus) {
    if (hasFocus)
        CheckToRemoveSavedGame();
    else
        SaveGameToFile();
}

void MyDeze::OnApplicationPause(bool paused) {
    if (paused) SaveGameToFile();
}

void MyDeze::UsePersistentFiles() {
    highScores = HighScores(
        ctx_.engine.dataDir, [&e = ctx_.engine] { return e.WallTime(); }, ctx_.engine.log);
    gameHistory = GameHistory(ctx_.engine.dataDir, ctx_.engine.log);
    // Leaving through the exit question is the third way a game in play goes away.
    if (Shell())
        Shell()->onExitGame = [&ctx = ctx_] {
            if (ctx.game) ctx.game->SaveGameToFile();
        };
}

void MyDeze::AddLocalHighScore() {
    if (bDemo) return;
    highScores.current = highScores.RecordOf(iPuzzleScore);
    highScores.Save();
    if (const auto aside = highScores.TakeKeptAside())
        ShowMessage(Format(
            NSLocalizedString(
                "The high-score file was damaged. It is kept as %@ and a new list has begun."),
            aside->filename().string()));
}

}  // namespace pellumo
