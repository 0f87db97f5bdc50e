// SPDX-License-Identifier: Apache-2.0
#include "session/key_bindings.h"

#include <cctype>
#include <sstream>

#include "engine/preferences.h"

namespace pellumo::session {

// Keeps the table of default keys and builds from it, once per KeyMap, the keys in force: the
// constructor lays the player's preferences over the defaults, and the lookups then read only that
// result. A preference changed later therefore shows only in a newly made KeyMap. The order of the
// table matters, because lookups walk the actions in it.
const std::vector<KeyBinding>& DefaultKeyBindings() {
    static const std::vector<KeyBinding> bindings = {
        {KeyAction::Up, "up", {"up"}},
        {KeyAction::Down, "down", {"down"}},
        {KeyAction::Left, "left", {"left"}},
        {KeyAction::Right, "right", {"right"}},
        {KeyAction::Activate, "activate", {"return", "space"}},
        {KeyAction::New, "new", {"n"}},
        {KeyAction::Start, "start", {"s"}},
        {KeyAction::End, "end", {"e"}},
        {KeyAction::Undo, "undo", {"u", "ctrl+z"}},
        {KeyAction::Hint, "hint", {"h"}},
        {KeyAction::Pause, "pause", {"p"}},
        {KeyAction::Help, "help", {"f1"}},
        {KeyAction::Time, "time", {"t"}},
    };
    return bindings;
}

KeyMap::KeyMap(const engine::Preferences* prefs) {
    for (const KeyBinding& b : DefaultKeyBindings()) {
        std::vector<std::string> keys = b.defaults;
        const std::string key = std::string("key.") + b.name;
        if (prefs && prefs->HasKey(key)) {
            std::istringstream words(prefs->GetString(key, ""));
            std::vector<std::string> chosen;
            for (std::string w; words >> w;) {
                // Key names are matched exactly and the defaults are lower case, so "U Ctrl+Z" is
                // kept as "u" and "ctrl+z". The cast to unsigned char is needed because tolower is
                // undefined for negative values.
                for (char& c : w)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                chosen.push_back(w);
            }
            // A blank choice would leave an action no key reaches.
            if (!chosen.empty()) keys = std::move(chosen);
        }
        keys_.emplace_back(b.action, std::move(keys));
    }
}

bool KeyMap::Find(const std::string& key, KeyAction* action) const {
    // Two actions may share a key: if the player gives "h" to New, New wins over Hint, being
    // earlier in the table. When nothing matches, `*action` is left untouched.
    for (const auto& [a, keys] : keys_)
        for (const auto& k : keys)
            if (k == key) {
                *action = a;
                return true;
            }
    return false;
}

const std::vector<std::string>& KeyMap::KeysOf(KeyAction action) const {
    // Static, so that the reference returned for an action without an entry stays valid after the
    // call.
    static const std::vector<std::string> none;
    for (const auto& [a, keys] : keys_)
        if (a == action) return keys;
    return none;
}

std::string KeyMap::Shown(KeyAction action) const {
    std::string out;
    for (const auto& k : KeysOf(action)) {
        if (!out.empty()) out += ", ";
        out += ShownKeyName(k);
    }
    return out;
}

const char* KeyMap::ToolbarButtonOf(KeyAction action) {
    switch (action) {
        case KeyAction::New:
            return "New";
        case KeyAction::Start:
            return "Start";
        case KeyAction::End:
            return "End";
        case KeyAction::Undo:
            return "Undo";
        case KeyAction::Hint:
            return "Hint";
        default:
            return "";
    }
}

std::string ShownKeyName(const std::string& key) {
    std::string out;
    bool wordStart = true;
    for (char c : key) {
        out += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        // The letter after a plus or a blank is raised too: in "ctrl+z" the c and the z are,
        // giving "Ctrl+Z".
        wordStart = c == '+' || c == ' ';
    }
    return out;
}

}  // namespace pellumo::session
