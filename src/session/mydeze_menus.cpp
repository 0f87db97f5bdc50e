// The option and store scenes, wired to the game controller and the online
// clients they report to.
#include "online/my_score_center.h"
#include "services/app_services.h"
#include "services/online_seams.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "ui/option_scene.h"
#include "ui/store_scene.h"

namespace pellumo {

void RegisterMenuScenes(GameContext& context) {
    context.engine.RegisterScene("OptionScene", [&context](engine::Engine& e) {
        OptionSceneController::Hooks hooks;
        hooks.storeName = [&context] {
            auto* s = context.services;
            return s ? s->GetStoreName() : std::string("No Store");
        };
        hooks.userName = [&context] {
            std::string name = context.online->GetUserName();
            return name == "-" ? std::string() : name;
        };
        hooks.startGooglePlaySignIn = [&context] { context.online->StartupGooglePlayServiceDo(); };
        hooks.loadOnlineBestScores = [&context] {
            if (context.scoreCenter) context.scoreCenter->LoadOnlineBestScores();
        };
        hooks.soundSwitchChanged = [&context] {
            if (context.game) context.game->SetSoundButtonColor();
        };
        e.Spawn<OptionSceneController>(std::move(hooks));
    });
    context.engine.RegisterScene("StoreScene", [&context](engine::Engine& e) {
        e.Spawn<StoreSceneController>(
            [&context] { return context.game ? context.game->iCoinsTotal : 0; });
    });
}

}  // namespace pellumo
