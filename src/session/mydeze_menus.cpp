// The option and store scenes, wired to the game controller and the online
// clients they report to.
#include "services/app_services.h"
#include "services/online_seams.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "ui/option_scene.h"
#include "ui/store_scene.h"

namespace pellumo {

void RegisterMenuScenes(engine::Engine& engine) {
    engine.RegisterScene("OptionScene", [](engine::Engine& e) {
        OptionSceneController::Hooks hooks;
        hooks.storeName = [] {
            auto* s = services::AppServices::instance;
            return s ? s->GetStoreName() : std::string("No Store");
        };
        hooks.userName = [] {
            std::string name = services::online::GetUserName();
            return name == "-" ? std::string() : name;
        };
        hooks.startGooglePlaySignIn = [] { services::online::StartupGooglePlayServiceDo(); };
        // `LoadOnlineBestScores` arrives with the score-centre client; until
        // then the best scores stay those kept in the settings.
        hooks.loadOnlineBestScores = [] {};
        hooks.soundSwitchChanged = [] {
            if (MyDeze::instance) MyDeze::instance->SetSoundButtonColor();
        };
        e.Spawn<OptionSceneController>(std::move(hooks));
    });
    engine.RegisterScene("StoreScene", [](engine::Engine& e) {
        e.Spawn<StoreSceneController>(
            [] { return MyDeze::instance ? MyDeze::instance->iCoinsTotal : 0; });
    });
}

}  // namespace pellumo
