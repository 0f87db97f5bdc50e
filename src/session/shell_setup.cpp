// SPDX-License-Identifier: Apache-2.0
#include "session/shell_setup.h"

#include "services/app_links.h"
#include "services/app_services.h"
#include "services/guest_names.h"
#include "services/online_seams.h"
#include "services/product.h"
#include "ui/main_camera_controller.h"

namespace pellumo {

// Fills in the shell's settings and callbacks from the context, through which it reaches the
// score-centre client and the app services. The two callbacks that hold the context by reference
// look up `online` when they run, not here, so the context must live as long as they can be
// called.
void ConfigureShell(GameContext& context) {
    MainCameraController& shell = *context.dialogs;
    const services::ServicesConfig& config = context.config;
    // The account server is the score server's machine.
    shell._Vanta_GetGuestUserURL = config.serverUrl + std::string(services::kGuestNamePath);
    shell.guestNames = std::make_unique<services::AccountServerGuestNames>(context.engine);
    shell.securePassword = config.guestSecret;
    shell.strAppNameNoBlank = services::GetThisAppNameNoBlank();
    shell.onGuestNameStored = [&context] { context.online->CheckUserLogin(); };
    shell.isScoreSentToGooglePlay = [&context] { return context.online->IsScoreSentToGooglePlay(); };
    // The pointer is copied now, so services set in the context afterwards are not seen; null
    // counts as no connection.
    services::AppServices* app = context.services;
    shell.isInternetConnected = [app] { return app && app->IsInternetConnected(); };
    shell.gameCenterWording = [](std::string text) {
        return services::ChangeGameCenterToGameCircle(std::move(text));
    };
}

}  // namespace pellumo
