// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/scheduler.h"
#include "session/mydeze_fwd.h"

namespace pellumo::session {

// The game's side of the toolbar: its buttons and their handlers, the
// enabling loop that weighs each managed button against the game twice a
// second, the time panel and the sound switch. The toolbar itself is the
// interface's (ui/toolbar.h), which knows nothing of the game; the rules it
// weighs are the controller's. Defined in session/mydeze_toolbar.cpp.
class GameToolbar {
  public:
    explicit GameToolbar(MyDeze& game) : game_(game) {}

    // Scene start: the context's toolbar filled with this game's buttons.
    void Build();
    Toolbar* Bar() const { return panelToolbar; }
    bool EnableButtons(float delay);  // true when a button changed
    void SetButtonName();
    void HideOptionButton();
    void SetSoundButtonColor();
    void onSound();
    void onClickTime();
    bool ShowPanelString();  // true when a text of the open panel changed
    bool CanEnableNewButton() const;

  private:
    bool SetButtonEnableAndTextColor(ToolbarButton* button, bool bEnabled);
    bool CanEnableOptionButton() const;
    bool CanEnableStartButton() const;
    bool CanEnableEndButton() const;
    bool CanEnableDemoButton() const;

    MyDeze& game_;
    Toolbar* panelToolbar = nullptr;
    static constexpr double kEnableButtonsDelay = 0.5;
    engine::Scheduler::StepId enableStep = 0;
};

}  // namespace pellumo::session
