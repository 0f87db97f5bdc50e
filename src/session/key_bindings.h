// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace pellumo::engine {
class Preferences;
}

namespace pellumo::session {

// What a key does in play. The board's focus ring moves with the arrows and
// taps with Activate; the rest press the toolbar's buttons or open a page.
enum class KeyAction {
    Up,
    Down,
    Left,
    Right,
    Activate,
    New,
    Start,
    End,
    Undo,
    Hint,
    Pause,
    Help,
    Time,  // the clock said aloud
};

struct KeyBinding {
    KeyAction action;
    const char* name;  // its preference key is "key." + name
    std::vector<std::string> defaults;
};

// Every action with the keys it has before the player changes any.
const std::vector<KeyBinding>& DefaultKeyBindings();

// The keys of each action as the preferences have them: "key.<name>" holds
// the keys a player chose, blank-separated ("n", "u ctrl+z"); an action
// without that key keeps its defaults.
class KeyMap {
  public:
    explicit KeyMap(const engine::Preferences* prefs = nullptr);
    // The action a key name does, if any (the first action listing it).
    bool Find(const std::string& key, KeyAction* action) const;
    const std::vector<std::string>& KeysOf(KeyAction action) const;
    // "N", "U, Ctrl+Z": the keys as a tooltip shows them.
    std::string Shown(KeyAction action) const;
    // The toolbar button an action presses; empty for the board's own.
    static const char* ToolbarButtonOf(KeyAction action);

  private:
    std::vector<std::pair<KeyAction, std::vector<std::string>>> keys_;
};

// "f1" -> "F1", "ctrl+z" -> "Ctrl+Z", "return" -> "Return".
std::string ShownKeyName(const std::string& key);

}  // namespace pellumo::session
