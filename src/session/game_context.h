// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "engine/engine.h"
#include "engine/play_games.h"
#include "online/score_center_listener.h"
#include "services/online_seams.h"
#include "services/services_config.h"
#include "ui/dialog_commands.h"
#include "ui/localization.h"

namespace pellumo {

class Qipan;
class MainCameraController;
class Toolbar;
class MyDeze;
namespace online {
class MyScoreCenter;
}
namespace services {
class AppServices;
class AdController;
}  // namespace services

// Everything one game is made of, built by the application and handed to
// each controller as it is made: the engine (clock, input, settings,
// randomness, files, log), the interface language, the board, the dialogs,
// the toolbar, the services, the advertising and the game controller.
// Nothing of a game lives in a process-wide variable, so two games can run
// side by side in one process, each in its own language.
//
// The score centre and Play Games are reached through `online`: a player
// signed in nowhere until the game scene makes the score-centre client. A
// test may put its own there before the game scene loads, which hands it to
// the services.
struct GameContext {
    explicit GameContext(engine::Engine& e)
        : engine(e), online(std::make_unique<services::SignedOutOnline>(e)) {}
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    engine::Engine& engine;
    // pellumo.conf and the command line: servers, store, advertisements.
    services::ServicesConfig config;
    // Every dialog command's one action; the game controller fills it.
    ui::DialogCommandRegistry commands;
    // The language this game shows: the game controller loads it at its
    // start, and every scene that shows texts is handed it.
    Localizer language;
    std::unique_ptr<services::OnlineSeams> online;

    // Made with the game scene, in this order, and kept across the menus.
    Qipan* board = nullptr;
    MainCameraController* dialogs = nullptr;
    Toolbar* toolbar = nullptr;
    MyDeze* game = nullptr;
    services::AppServices* services = nullptr;
    services::AdController* ads = nullptr;
    // The score-centre client, made with the game scene; `online` answers
    // through it then.
    online::MyScoreCenter* scoreCenter = nullptr;
    // What the score centre tells the game goes to the game controller of
    // the moment, through this.
    std::unique_ptr<online::ScoreCenterListener> scoreListener;
    // The games client behind the score centre's Play Games half: the games
    // service of our server, when there is one.
    std::unique_ptr<engine::PlayGamesClient> playGames;

    engine::Preferences* preferences() const { return engine.preferences; }
    // The settings (switches and names) and the sound effects of this game.
    engine::Settings settings() const { return engine.settings(); }
    engine::Sounds sounds() const { return engine.sounds(); }
};

}  // namespace pellumo
