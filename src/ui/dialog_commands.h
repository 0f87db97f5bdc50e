// Every command code a dialog button can carry, by name, with who runs it.
#pragma once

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

// Codes 0 to 35, in order; `DialogCommandFor` gives nothing for any other.
const DialogCommand* DialogCommandFor(int code);
inline constexpr int kLastDialogCommand = 35;

}  // namespace pellumo::ui
