#include "session/shell_setup.h"

#include "services/app_links.h"
#include "services/guest_names.h"
#include "services/online_seams.h"
#include "services/product.h"

namespace pellumo {

void ConfigureShell(engine::Engine& engine, MainCameraController& shell,
                    const services::ServicesConfig& config) {
    // The account server is the score server's machine.
    shell._Vanta_GetGuestUserURL = config.serverUrl + std::string(services::kGuestNamePath);
    shell.guestNames = std::make_unique<services::AccountServerGuestNames>(engine);
    shell.securePassword = config.guestSecret;
    shell.strAppNameNoBlank = services::GetThisAppNameNoBlank();
    shell.onGuestNameStored = [] { services::online::CheckUserLogin(); };
    shell.isScoreSentToGooglePlay = [] { return services::online::IsScoreSentToGooglePlay(); };
    shell.gameCenterWording = [](std::string text) {
        return services::ChangeGameCenterToGameCircle(std::move(text));
    };
}

}  // namespace pellumo
