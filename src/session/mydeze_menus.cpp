// SPDX-License-Identifier: Apache-2.0
// The option and store scenes, wired to the game controller and the online
// clients they report to.
#include "accounts/ui_account_manager.h"
#include "board/qipan.h"
#include "online/my_score_center.h"
#include "services/app_services.h"
#include "services/online_seams.h"
#include "services/product.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "ui/main_camera_controller.h"
#include "ui/option_scene.h"
#include "ui/store_scene.h"

namespace pellumo {

// The scene builders and their hooks hold the context by reference, so it must outlive them. They
// read its pointers when they run, so a game or score centre set after registration is still
// found, and those that may be absent are checked at each call. The online client is used directly
// and must be set by then.
void RegisterMenuScenes(GameContext& context) {
    context.engine.RegisterScene("OptionScene", [&context](engine::Engine& e) {
        OptionSceneController::Hooks hooks;
        hooks.storeName = [&context] {
            auto* s = context.services;
            return s ? s->GetStoreName() : std::string("No Store");
        };
        hooks.userName = [&context] {
            // A user name of "-" stands for nobody signed in and reaches the scene as an empty
            // string.
            std::string name = context.online->GetUserName();
            return name == "-" ? std::string() : name;
        };
        hooks.startGooglePlaySignIn = [&context] { context.online->StartupGooglePlayServiceDo(); };
        hooks.loadOnlineBestScores = [&context] {
            if (context.scoreCenter) context.scoreCenter->LoadOnlineBestScores();
        };
        hooks.soundSwitchChanged = [&context] {
            if (context.game) context.game->toolbar().SetSoundButtonColor();
        };
        hooks.openAccount = [&context] {
            if (context.game) context.game->menus().onClickGroup();
        };
        e.Spawn<OptionSceneController>(context.language, std::move(hooks));
    });
    context.engine.RegisterScene("LoginScene", [&context](engine::Engine& e) {
        accounts::UiAccountManager::Hooks hooks;
        // Read once when the scene is built, unlike the hooks, so the dialogs must be in the
        // context before then.
        hooks.shell = context.dialogs;
        hooks.checkUserLogin = [&context] { context.online->CheckUserLogin(); };
        hooks.logout = [&context] {
            // The score centre does the logout when there is one; otherwise only the stored user
            // name is emptied.
            if (context.scoreCenter)
                context.scoreCenter->Logout();
            else if (auto* p = context.preferences())
                p->SetString(kPrefUserName, "");
        };
        hooks.bannerBottom = [&context] {
            const auto& camera = context.engine.camera;
            // Turns the banner height from world units into pixels: 1.5 units at 0.01 units per
            // pixel give 150. Without a board there is no offset.
            return context.board ? context.board->GetBannerHeight() / camera.UnitsPerPixel() : 0.f;
        };
        e.Spawn<accounts::UiAccountManager>(context.language, AccountConfigOf(context),
                                            std::move(hooks));
    });
    context.engine.RegisterScene("StoreScene", [&context](engine::Engine& e) {
        // The scene gets a function rather than a number, so each call reads the current balance.
        e.Spawn<StoreSceneController>(context.language, [&context] {
            return context.game ? context.game->coins().Coins() : 0;
        });
    });
}

accounts::AccountConfig AccountConfigOf(const GameContext& context) {
    accounts::AccountConfig c;
    c.serverUrl = context.config.serverUrl;
    // The order matters: the account secret first, the login secret second.
    c.secrets = {context.config.accountSecret, context.config.accountLoginSecret};
    c.settings = context.config.accounts;
    c.platform = MainCameraController::GetPlatformName();
    c.app = services::GetThisAppNameNoBlank();
    return c;
}

}  // namespace pellumo
