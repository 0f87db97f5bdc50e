// SPDX-License-Identifier: Apache-2.0
#include "session/history_scenes.h"

#include <climits>
#include <optional>

#include "common/command_line.h"
#include "online/daily_centre.h"
#include "session/mydeze.h"
#include "session/time_score.h"
#include "storage/history_export.h"
#include "ui/main_camera_controller.h"
#include "ui/statistics_scene.h"

namespace pellumo {

// Registers a loader that, each time the scene is asked for, fills a set of hooks and spawns the
// statistics controller with them and the game's language. The controller reaches the history, the
// clock, the standings, the export and sharing through these hooks alone. They run later than this
// function and look the game, the daily centre and the dialogs up at each call, since these may be
// absent. The context and the engine are captured by reference, so both must outlive the scene.
void RegisterHistoryScenes(GameContext& context) {
    context.engine.RegisterScene("StatisticsScene", [&context](engine::Engine& e) {
        StatisticsSceneController::Hooks hooks;
        hooks.history = [&context]() -> const std::vector<GameHistoryEntry>* {
            if (!context.game) return nullptr;
            context.game->history().Load();
            return &context.game->history().entries();
        };
        hooks.now = [&e] { return e.WallTime(); };
        hooks.challengeStanding = [&e]() -> std::optional<StatisticsSceneController::Standing> {
            if (!e.preferences) return std::nullopt;
            // "120\t85" gives 120 players and faster than 85 percent. A value with no tab, fewer
            // than 1 player or a percentage outside 0 to 100 gives no standing at all, never half
            // of one.
            const std::string kept = e.preferences->GetString(kChallengeStandingKey, "");
            const size_t tab = kept.find('\t');
            if (tab == std::string::npos) return std::nullopt;
            const auto players = common::ParseNumber<int>(kept.substr(0, tab), 1, INT32_MAX);
            const auto faster = common::ParseNumber<int>(kept.substr(tab + 1), 0, 100);
            if (!players || !faster) return std::nullopt;
            return StatisticsSceneController::Standing{*players, *faster};
        };
        hooks.dailyStanding = [&e]() -> std::optional<StatisticsSceneController::Standing> {
            const auto* centre = e.Find<online::DailyCentre>();
            if (!centre) return std::nullopt;
            const DailyRun* last = nullptr;
            // Picks the ranked run played last; other states are passed over. With >= a tie goes
            // to the run later in the book.
            for (const DailyRun& run : centre->Book().Runs())
                if (run.state == DailyRunState::Ranked && (!last || run.played >= last->played))
                    last = &run;
            if (!last) return std::nullopt;
            return StatisticsSceneController::Standing{last->total, last->fasterThan};
        };
        hooks.timeScoreText = session::TimeScoreText;
        hooks.exportHistory = [&context, &e] {
            const std::string none;
            // An empty text means there was no game to export; success and failure both return a
            // sentence for the player.
            if (!context.game) return none;
            std::string error;
            const auto written =
                ExportHistoryFiles(e.dataDir, context.game->history().entries(), &error);
            if (!written) {
                e.log.Warning("history export: " + error);
                return context.language.LocalizedTemplate("The history could not be exported.") +
                       "\n" + error;
            }
            e.log.Info("history exported to " + e.dataDir.string());
            return Format(context.language.LocalizedTemplate("The history is in %@"),
                          (*written)[0].filename().string() + ", " +
                              (*written)[1].filename().string() + " (" + e.dataDir.string() + ")");
        };
        hooks.share = [&context, &e](const std::string& text) {
            // The message below is shown only once the system has taken the text; without a system
            // or on its refusal the log alone hears of it.
            if (!e.system || !e.system->ShareText("", text)) {
                e.log.Error("Error encountered: sharing is not available");
                return;
            }
            if (context.dialogs)
                context.dialogs->ShowInstantMessage(context.language.LocalizedTemplate(
                    "The share text is on the clipboard. Paste it anywhere."));
        };
        e.Spawn<StatisticsSceneController>(context.language, std::move(hooks));
    });
}

}  // namespace pellumo
