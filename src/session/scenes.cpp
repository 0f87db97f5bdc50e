// SPDX-License-Identifier: Apache-2.0
#include "session/scenes.h"

#include "accounts/history_sync.h"
#include "board/qipan.h"
#include "engine/log.h"
#include "online/games_overlay.h"
#include "online/games_service_client.h"
#include "online/my_score_center.h"
#include "online/score_scene.h"
#include "rules/move_record.h"
#include "services/product.h"
#include "services/services.h"
#include "session/daily_play.h"
#include "session/history_scenes.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "session/shell_setup.h"
#include "session/time_score.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

// The score centre's word to the game controller of the moment, if any.
class GameScoreListener final : public online::ScoreCenterListener {
  public:
    explicit GameScoreListener(GameContext& context) : context_(context) {}
    void ShowLoginNotice(bool force, bool playGames) override {
        if (context_.game) context_.game->ShowLoginGameCenterMessage(force, playGames);
    }

  private:
    GameContext& context_;
};

}  // namespace

void ConnectPlayGames(GameContext& context) {
    engine::Engine& e = context.engine;
    if (!context.playGames && !context.config.serverUrl.empty() && e.http) {
        context.playGames = std::make_unique<online::GamesServiceClient>(
            context.config.serverUrl, e.http, e.preferences, e.log,
            [centre = context.scoreCenter] { return centre->GetUserName(); });
    }
    context.scoreCenter->SetPlayGamesClient(context.playGames.get(), context.config.playGamesIds);
    // Its two screens, which the desktop draws itself over the game.
    auto* desktop = dynamic_cast<online::GamesServiceClient*>(context.playGames.get());
    if (!desktop || e.Find<online::GamesOverlay>()) return;
    auto* overlay = e.Spawn<online::GamesOverlay>(context.language, desktop, context.dialogs,
                                                  context.config.playGamesIds);
    overlay->timeScoreText = session::TimeScoreText;
    desktop->showScreen = [overlay, alive = overlay->Alive()](online::GamesScreen screen) {
        if (!alive.expired()) overlay->Open(screen);
    };
}

void RegisterGameScenes(GameContext& context) {
    // The board, the shell and the toolbar exist before the controller
    // starts, which deals the first game on them.
    context.engine.RegisterScene("MahjongScene", [&context](engine::Engine& e) {
        context.board = e.Spawn<Qipan>();
        context.sounds().LoadClips(e.assetsDir / "sounds");
        context.dialogs = e.Spawn<MainCameraController>(context.language, context.board);
        context.toolbar = e.Spawn<Toolbar>(context.board);
        online::ScoreCenterConfig centre;
        centre.serverUrl = context.config.serverUrl;
        centre.privateKey = context.config.scoreKey;
        centre.productName = std::string(services::kProductName);
        centre.appName = services::GetThisAppNameNoBlank();
        context.scoreCenter = e.Spawn<online::MyScoreCenter>(std::move(centre), context.dialogs);
        ConnectPlayGames(context);
        // The client answers the seams, unless a test put its own there.
        if (dynamic_cast<services::SignedOutOnline*>(context.online.get()))
            context.online = std::make_unique<online::ScoreCenterSeams>(*context.scoreCenter);
        context.game = e.Spawn<MyDeze>(context);
        // The same history on every device the player signs in on.
        e.Spawn<accounts::HistorySync>(context.config.serverUrl, [&context] {
            return context.game ? &context.game->history() : nullptr;
        });
        context.game->onGameAddedToHistory = [&e] {
            if (auto* sync = e.Find<accounts::HistorySync>()) sync->GameAdded();
        };
        const services::SpawnedServices spawned =
            services::SpawnServices(e, context.config, context.language, context.board,
                                    context.dialogs, *context.online, session::TimeScoreText);
        context.services = spawned.app;
        context.ads = spawned.ads;
        context.scoreListener = std::make_unique<GameScoreListener>(context);
        context.scoreCenter->SetListener(context.scoreListener.get());
        ConfigureShell(context);
        ConnectDailyDeal(context);
    });
    // The score scene, over the game; its tables are the score centre's.
    context.engine.RegisterScene("ScoreScene", [&context](engine::Engine& e) {
        auto* scene = e.Spawn<online::ScoreSceneController>(context.language, context.scoreCenter);
        scene->timeScoreText = session::TimeScoreText;
        scene->watchRecord = [&context](const std::string& bytes) {
            const auto record = rules::DecodeMoveRecord(bytes, nullptr);
            if (record && context.game) context.game->demo().StartWatching(*record);
        };
        scene->loadRecords = [&context] {
            if (!context.game) return std::vector<HighScoreRecord>();
            context.game->savedGame().highScores().Load();
            return context.game->savedGame().highScores().savedGames;
        };
        scene->showStatistics = [&context] {
            if (context.game) context.game->onClickStatistics();
        };
        scene->showGoogleLeaderboard = [&context](int which) {
            online::MyScoreCenter* centre = context.scoreCenter;
            if (centre && centre->HasPlayGames())
                centre->ShowGoogleLeaderboard(which);
            else
                context.engine.log.Info("Play Games is not signed in");
        };
    });
    RegisterMenuScenes(context);
    RegisterHistoryScenes(context);
    RegisterDailyScene(context);
}

}  // namespace pellumo
