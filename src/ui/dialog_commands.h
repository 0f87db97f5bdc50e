// SPDX-License-Identifier: Apache-2.0
// Every command code a dialog button can carry, by name, with who runs it.
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace pellumo::ui {

// Who carries out a command when its button is pressed.
enum class CommandOwner {
    None,        // the press only closes the dialog
    Shell,       // `MainCameraController` itself
    Controller,  // the game controller `MyDeze` (or the board, through it)
    Services,    // the app services: pages, rating link, sharing
};

struct DialogCommand {
    int code;
    std::string_view name;
    CommandOwner owner;
};

// Codes 0 to 38, in order; `DialogCommandFor` gives nothing for any other.
const DialogCommand* DialogCommandFor(int code);
inline constexpr int kLastDialogCommand = 38;

// The action of every command code, one each. A code of no owner has none:
// its press only closes the dialog.
class DialogCommandRegistry {
  public:
    using Action = std::function<void()>;
    // False, and nothing changes, for a code that is unknown, has no owner
    // or already has its action: a second handler would be a second route.
    bool Register(int code, Action action);
    // False when the code has no action.
    bool Run(int code) const;
    bool Has(int code) const;

  private:
    std::array<Action, kLastDialogCommand + 1> actions_;
};

}  // namespace pellumo::ui
