#include <charconv>

#include "app/driver.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}
}  // namespace

void RegisterUiCommands(Driver& driver) {
    driver.Register("dialog", [](const Driver::Args&) {
        auto list = nlohmann::json::array();
        if (auto* shell = MainCameraController::instance)
            for (const DialogController* d : shell->OpenDialogs()) {
                auto buttons = nlohmann::json::array();
                for (size_t k = 0; k < d->arrayDialogMessages.size(); ++k)
                    buttons.push_back({{"label", d->textsDialog[k]},
                                       {"enabled", d->arrayDialogMessages[k].bEnabled},
                                       {"code", d->arrayDialogMessages[k].iMessageIndex}});
                list.push_back({{"title", d->txtDialogTitle},
                                {"message", d->txtDialogMessage},
                                {"cancel", d->txtButtonCancel},
                                {"buttons", buttons}});
            }
        return nlohmann::json{{"dialogs", list},
                              {"open", MainCameraController::iTotalNumOfDialogShowing}};
    });
    driver.Register("choose", [&driver](const Driver::Args& a) {
        int n = -1;
        if (a.size() != 1 ||
            std::from_chars(a[0].data(), a[0].data() + a[0].size(), n).ec != std::errc() || n < 0)
            return Error("choose needs a button number (0 is cancel)");
        auto* shell = MainCameraController::instance;
        auto open = shell ? shell->OpenDialogs() : std::vector<const DialogController*>{};
        if (open.empty()) return Error("no dialog is open");
        if (!shell->PressDialogButton(open.back()->id, n))
            return Error("the top dialog has no pressable button " + a[0]);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    driver.Register("messages", [](const Driver::Args&) {
        auto* shell = MainCameraController::instance;
        return nlohmann::json{
            {"messages", shell ? shell->TakeRequestedMessages() : std::vector<std::string>{}}};
    });
}

}  // namespace pellumo
