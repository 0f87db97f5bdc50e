// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>

#include "engine/fault_point.h"
#include "session/mydeze.h"
#include "storage/game_record.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {

// The game that started at `start` keeps the id its end took before, when a
// run killed before its saved game was gone left one; otherwise it gets a
// fresh one, written down before the history is.
std::string IdOfGameStartedAt(engine::Preferences* prefs, double start) {
    const std::string started = FormatRecordDecimal(start);
    if (!prefs) return NewGameId();
    const std::string kept = prefs->GetString(kGameBeingRecordedKey, "");
    const size_t tab = kept.find('\t');
    if (tab != std::string::npos && kept.compare(0, tab, started) == 0 &&
        IsValidGameId(std::string_view(kept).substr(tab + 1)))
        return kept.substr(tab + 1);
    std::string id = NewGameId();
    prefs->SetString(kGameBeingRecordedKey, started + "\t" + id);
    return id;
}

}  // namespace

void MyDeze::AddGameToHistory(bool bWon) {
    GameHistoryEntry entry;
    entry.id = IdOfGameStartedAt(Prefs(), _tPuzzleStartTime);
    entry.finishedAt = static_cast<std::int64_t>(std::floor(Now()));
    entry.timeMs = std::max(0, iPuzzleScore);
    entry.completion =
        bWon ? 10000 : std::clamp(static_cast<int>(std::lround(GetCompletion() * 100)), 0, 10000);
    entry.won = bWon;
    // The allowances only ever go down, so what is gone was used.
    entry.hints = std::max(0, TOTALHINT - play.left.hints) +
                  std::max(0, session::CoinCentre::TOTALHINTONE - play.left.hintOne);
    entry.undos = std::max(0, TOTALUNDO - play.left.undo);
    entry.kind = kindOfDeal         ? *kindOfDeal
                 : strGameChallenge ? GameKind::Challenge
                                    : GameKind::Normal;
    gameHistory.Add(std::move(entry));
    engine::FaultPoint("history-written");
    if (const auto aside = gameHistory.TakeKeptAside())
        ShowMessage(Format(NSLocalizedString("The game history file was damaged. It is kept as %@ "
                                             "and a new history has begun."),
                           aside->filename().string()));
    if (onGameAddedToHistory) onGameAddedToHistory();
}

void MyDeze::onClickStatistics() {
    Sound("click2.wav");
    // From the score scene, the statistics take its place over the game.
    E().UnloadScene("ScoreScene");
    E().LoadScene("StatisticsScene");
    toolbar_.HideOptionButton();
}

}  // namespace pellumo
