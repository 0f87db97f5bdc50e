// SPDX-License-Identifier: Apache-2.0
#include "app/driver.h"
#include "common/command_line.h"
#include "ui/dialog_commands.h"
#include "ui/main_camera_controller.h"

namespace pellumo {
namespace {
// Shows scripts the open dialogs and the message strip, and lets them press dialog buttons or run
// a dialog command directly. `dialog` lists ids and button numbers, and `choose` takes those same
// numbers back, so the two must keep one numbering. Everything goes through the dialog shell in
// the context, which may be missing: the listings are then empty, `choose` finds no dialog, and
// the state writer adds nothing. Commands that act run one frame before they reply.
nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}
}  // namespace

void RegisterUiCommands(Driver& driver) {
    driver.Register("dialog", [&driver](const Driver::Args&) {
        auto list = nlohmann::json::array();
        if (auto* shell = driver.context().dialogs)
            for (const DialogController* d : shell->OpenDialogs()) {
                auto buttons = nlohmann::json::array();
                // The three arrays run in parallel: entry k of each text array belongs to message
                // k, so both must be at least as long as arrayDialogMessages.
                for (size_t k = 0; k < d->arrayDialogMessages.size(); ++k) {
                    const auto& m = d->arrayDialogMessages[k];
                    const ui::DialogCommand* command = ui::DialogCommandFor(m.iMessageIndex);
                    // Numbers start at 1 because `choose` keeps 0 for cancel: the message at index
                    // 2 is listed as number 3.
                    buttons.push_back({{"number", k + 1},
                                       {"label", d->textsDialog[k]},
                                       {"sub", d->textsDialogSub[k]},
                                       {"enabled", m.bEnabled},
                                       {"code", m.iMessageIndex},
                                       {"command", command ? command->name : "none"}});
                }
                list.push_back(
                    {{"id", d->id},
                     {"title", d->txtDialogTitle},
                     {"message", d->txtDialogMessage},
                     {"cancel", d->txtButtonCancel},
                     {"zoom", d->fScaler},
                     {"panel",
                      {{"x", d->panel.x}, {"y", d->panel.y}, {"w", d->panel.w}, {"h", d->panel.h}}},
                     {"buttons", buttons}});
            }
        return nlohmann::json{{"dialogs", list}, {"open", driver.DialogsOpen()}};
    });
    // choose N: button N (0 is cancel) of the top dialog; choose N ID: of
    // the open dialog with that id, as `dialog` lists them.
    driver.Register("choose", [&driver](const Driver::Args& a) {
        // Accepts whole numbers from 0 up. A negative one is still stored in `out`, but the false
        // result makes the caller refuse the command before using it.
        auto number = [](const std::string& text, int* out) {
            const auto value = common::ParseNumber<int>(text);
            if (value) *out = *value;
            return value && *value >= 0;
        };
        // An id of -1 means that none was given. It cannot be mistaken for a typed one, since
        // number() refuses negatives.
        int n = -1, id = -1;
        // The order matters: a[0] is read only once the list is known not to be empty, and a[1]
        // only when there are two arguments.
        if (a.empty() || a.size() > 2 || !number(a[0], &n) || (a.size() == 2 && !number(a[1], &id)))
            return Error("choose needs a button number (0 is cancel) and may name a dialog id");
        auto* shell = driver.context().dialogs;
        auto open = shell ? shell->OpenDialogs() : std::vector<const DialogController*>{};
        // A missing shell also gives an empty list, so past this line `shell` is not null and
        // back() is valid.
        if (open.empty()) return Error("no dialog is open");
        // The last dialog in the list is the top one.
        if (id < 0) id = open.back()->id;
        if (!shell->PressDialogButton(id, n))
            return Error("dialog " + std::to_string(id) + " has no pressable button " + a[0]);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // command N: runs dialog command N as a dialog button carrying it would,
    // for the commands no menu shows (the challenge deal, 15).
    driver.Register("command", [&driver](const Driver::Args& a) {
        int code = -1;
        if (a.size() != 1 ||
            std::from_chars(a[0].data(), a[0].data() + a[0].size(), code).ec != std::errc())
            return Error("command needs a dialog command code");
        // Run() returning false means that nothing is tied to this code; the reply says so and no
        // frame runs.
        if (!driver.context().commands.Run(code))
            return Error("dialog command " + a[0] + " has no action");
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // The strip at the top: what is on screen, for how long, and what waits.
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        auto* shell = driver.context().dialogs;
        if (!shell) return;
        nlohmann::json q;
        // Null means that no message is on screen, which keeps that case apart from a message with
        // empty text.
        q["showing"] = shell->bDisplayingMessage ? nlohmann::json(shell->strDisplayingMessage)
                                                 : nlohmann::json(nullptr);
        q["shownFor"] = shell->fDisplayingTime;
        q["top"] = shell->fDisplayTop;
        // The waiting messages are copied from front to back into a plain list; the one being
        // shown is reported separately above.
        q["waiting"] =
            std::vector<std::string>(shell->arrayMessage.begin(), shell->arrayMessage.end());
        j["messageQueue"] = q;
        j["dialogsOpen"] = driver.DialogsOpen();
    });
    // Arguments are ignored and no frame runs; without a shell the list is empty, not an error.
    driver.Register("messages", [&driver](const Driver::Args&) {
        auto* shell = driver.context().dialogs;
        return nlohmann::json{
            {"messages", shell ? shell->TakeRequestedMessages() : std::vector<std::string>{}}};
    });
}

}  // namespace pellumo
