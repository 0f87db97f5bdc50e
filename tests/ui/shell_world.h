// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "support/test_world.h"
#include "ui/main_camera_controller.h"

namespace pellumo::testing {

// The shell alone on the headless facilities, with every command it hands
// to the game controller recorded.
class ShellWorld : public TestWorld {
  public:
    ShellWorld() {
        shell = engine.Spawn<MainCameraController>(language);
        Frame();
        // Every code that has an owner records itself, as the game's
        // registry would run its action.
        for (int code = 0; code <= ui::kLastDialogCommand; ++code)
            registry.Register(code, [this, code] { commands.push_back(code); });
        shell->commands = &registry;
        shell->isInternetConnected = [this] { return connected; };
    }
    // The shell goes while the language it shows is still there.
    ~ShellWorld() { engine.Shutdown(); }
    int DialogsOpen() const { return shell->iTotalNumOfDialogShowing; }
    std::vector<const DialogController*> Open() const { return shell->OpenDialogs(); }
    const DialogController& Top() const { return *Open().back(); }
    void PressBack() {
        engine.input.backPressed = true;
        Frame();
    }
    // n enabled records "Button 1" ... with codes firstCode, firstCode + 1 ...
    static std::vector<structDialogMessage> Records(int n, int firstCode = 1) {
        std::vector<structDialogMessage> out;
        for (int k = 0; k < n; ++k)
            out.emplace_back("Button " + std::to_string(k + 1), "", true, firstCode + k);
        return out;
    }

    // No table unless a test loads one: every key shows as itself.
    Localizer language;
    MainCameraController* shell = nullptr;
    ui::DialogCommandRegistry registry;
    std::vector<int> commands;
    bool connected = false;  // what the connectivity watcher would say
};

}  // namespace pellumo::testing
