#include <algorithm>
#include <cmath>

#include "session/mydeze.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

void MyDeze::AddGameToHistory(bool bWon) {
    GameHistoryEntry entry;
    entry.id = NewGameId();
    entry.finishedAt = static_cast<std::int64_t>(std::floor(Now()));
    entry.timeMs = std::max(0, iPuzzleScore);
    entry.completion =
        bWon ? 10000 : std::clamp(static_cast<int>(std::lround(GetCompletion() * 100)), 0, 10000);
    entry.won = bWon;
    // The allowances only ever go down, so what is gone was used.
    entry.hints =
        std::max(0, TOTALHINT - play.left.hints) + std::max(0, TOTALHINTONE - play.left.hintOne);
    entry.undos = std::max(0, TOTALUNDO - play.left.undo);
    entry.kind = kindOfDeal         ? *kindOfDeal
                 : strGameChallenge ? GameKind::Challenge
                                    : GameKind::Normal;
    gameHistory.Add(std::move(entry));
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
    HideOptionButton();
}

}  // namespace pellumo
