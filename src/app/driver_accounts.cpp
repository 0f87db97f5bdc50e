// SPDX-License-Identifier: Apache-2.0
// Driver commands of the account screens: what the enabled screen shows,
// typing into its inputs, pressing its buttons, and the code of the newest
// message the account server left in the outbox.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "accounts/ui_account_manager.h"
#include "app/driver.h"
#include "session/mydeze.h"

namespace pellumo {
namespace {

using accounts::UiAccountManager;

nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

UiAccountManager* Screens(Driver& driver) {
    auto* m = driver.engine().Find<UiAccountManager>();
    return m && driver.engine().IsSceneLoaded("LoginScene") ? m : nullptr;
}

const char* ToneName(accounts::WarningLine::Tone t) {
    switch (t) {
        case accounts::WarningLine::Tone::kRed:
            return "red";
        case accounts::WarningLine::Tone::kGreen:
            return "green";
        case accounts::WarningLine::Tone::kNeutral:
            break;
    }
    return "neutral";
}

nlohmann::json Describe(UiAccountManager& m) {
    accounts::AccountScreen& s = m.EnabledScreen();
    nlohmann::json inputs = nlohmann::json::object();
    for (const accounts::TextInput& i : s.inputs)
        inputs[i.name] = i.password ? std::string(i.text.size(), '*') : i.text;
    auto buttons = nlohmann::json::array();
    for (const auto& b : m.Buttons()) buttons.push_back(b.name);
    const auto c = s.WarningMsg.Colour();
    nlohmann::json j = {{"screen", UiAccountManager::CanvasName(m.enabled())},
                        {"inputs", inputs},
                        {"warning", s.WarningMsg.text},
                        {"warningTone", ToneName(s.WarningMsg.tone)},
                        {"warningColour", {c[0], c[1], c[2], c[3]}},
                        {"buttons", buttons}};
    if (s.hasSex) j["sex"] = s.Sex;
    j["focus"] = m.FocusedInput().empty() ? nlohmann::json() : nlohmann::json(m.FocusedInput());
    auto rect = [](const engine::Rect& r) {
        return nlohmann::json{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
    };
    if (const auto& r = m.E().textInputArea) j["textInputArea"] = rect(*r);
    j["card"] = rect(m.Card());
    if (m.enabled() == UiAccountManager::Canvas::kDetails) j["userID"] = m.DetailsCanvas.userID;
    return j;
}

// The newest file of the outbox, by name and time.
std::optional<std::filesystem::path> NewestMessage(const std::filesystem::path& folder) {
    std::error_code ec;
    std::optional<std::filesystem::path> newest;
    std::filesystem::file_time_type newestTime{};
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const auto t = e.last_write_time(ec);
        if (!newest || t > newestTime || (t == newestTime && e.path() > *newest)) {
            newest = e.path();
            newestTime = t;
        }
    }
    return newest;
}

// An ImGui window is sized from its last frame's content, so the card takes a
// frame or two to settle after a screen change: frames until its buttons
// stay put, so that a script acts on, and a screenshot shows, what a player
// would see.
void SettleCard(Driver& driver) {
    std::vector<std::pair<std::string, std::array<float, 4>>> last;
    for (int i = 0; i < 5; ++i) {
        UiAccountManager* m = Screens(driver);
        if (!m) return;
        std::vector<std::pair<std::string, std::array<float, 4>>> now;
        for (const auto& b : m->DrawnButtons())
            now.push_back({b.name, {b.rect.x, b.rect.y, b.rect.w, b.rect.h}});
        if (i > 0 && now == last) return;
        last = std::move(now);
        driver.platform.Frame(driver.engine());
    }
}

}  // namespace

// A press and release at the centre of the button as the last frame drew
// it, as a finger would: a button that is not drawn cannot be pressed, and
// one under something else gets no click.
nlohmann::json PressAccountButton(Driver& driver, const std::string& name) {
    UiAccountManager* m = Screens(driver);
    if (!m) return Error("the account screens are not open");
    SettleCard(driver);
    m = Screens(driver);
    if (!m) return Error("the account screens are not open");
    std::optional<engine::Rect> where;
    for (const auto& b : m->DrawnButtons())
        if (b.name == name) where = b.rect;
    if (!where) {
        std::string names;
        for (const auto& b : m->DrawnButtons()) names += (names.empty() ? "" : ", ") + b.name;
        return Error("the " + std::string(UiAccountManager::CanvasName(m->enabled())) +
                     " screen shows no button " + name + " (" + names + ")");
    }
    const float x = where->x + where->w / 2, y = where->y + where->h / 2;
    const int before = m->PointerPresses();
    auto& in = driver.engine().input;
    in.Press(x, y);
    in.Release(x, y);
    // Down in one frame, up in the next: the button answers on the release.
    driver.platform.Frame(driver.engine());
    driver.platform.Frame(driver.engine());
    m = driver.engine().Find<UiAccountManager>();
    const bool reached = m && m->PointerPresses() > before;
    // The frames after: a closing scene is gone, a new screen laid out.
    driver.platform.Frame(driver.engine());
    SettleCard(driver);
    if (!reached)
        return Error("the click on " + name + " at " + std::to_string(static_cast<int>(x)) + " " +
                     std::to_string(static_cast<int>(y)) + " did not reach it (covered?)");
    return {{"ok", true}, {"x", x}, {"y", y}};
}

void RegisterAccountCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        if (UiAccountManager* m = Screens(driver)) j["account"] = Describe(*m);
    });
    driver.Register("account", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("account takes no arguments");
        UiAccountManager* m = Screens(driver);
        if (!m) return nlohmann::json{{"account", nullptr}};
        return nlohmann::json{{"account", Describe(*m)}};
    });
    // `field NAME TEXT`: the text (its words joined by single blanks, or
    // nothing; a quoted word keeps every blank) replaces what the input
    // holds; `field Sex N` picks an item.
    driver.Register("field", [&driver](const Driver::Args& a) {
        if (a.empty()) return Error("field needs an input name and its text");
        UiAccountManager* m = Screens(driver);
        if (!m) return Error("the account screens are not open");
        accounts::AccountScreen& s = m->EnabledScreen();
        std::string text;
        for (size_t i = 1; i < a.size(); ++i) text += (i > 1 ? " " : "") + a[i];
        if (a[0] == "Sex" && s.hasSex) {
            if (text != "0" && text != "1" && text != "2") return Error("Sex is 0, 1 or 2");
            s.Sex = text[0] - '0';
        } else if (accounts::TextInput* input = s.Find(a[0])) {
            // An input that holds the keyboard edits a copy of its own and
            // would write it back over the new text at the next key.
            if (m->FocusedInput() == input->name) m->ReleaseKeyboard();
            input->text = text;
        } else {
            std::string names;
            for (const auto& i : s.inputs) names += (names.empty() ? "" : ", ") + i.name;
            return Error("the " + std::string(UiAccountManager::CanvasName(m->enabled())) +
                         " screen has no input " + a[0] + " (" + names + ")");
        }
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // `outbox`: the code in the newest message the account server wrote to
    // the data folder's outbox (with the server and the game on one machine).
    driver.Register("outbox", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("outbox takes no arguments");
        const auto file = NewestMessage(driver.engine().dataDir / "outbox");
        if (!file) return Error("the outbox holds no message");
        std::ifstream in(*file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const std::regex kCode("[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}");
        std::smatch match;
        if (!std::regex_search(body, match, kCode)) return Error("the newest message has no code");
        return nlohmann::json{{"code", match.str()}, {"file", file->filename().string()}};
    });
    // `login`: the More menu's login entry (log out, or open the screens);
    // `group`: the account screens whoever is signed in.
    driver.Register("login", [&driver](const Driver::Args& a) {
        if (!a.empty() || !driver.game()) return Error("login takes no arguments and needs a game");
        driver.game()->menus().onClickLogin();
        driver.platform.Frame(driver.engine());
        driver.platform.Frame(driver.engine());
        SettleCard(driver);
        return nlohmann::json{{"ok", true}, {"scene", driver.engine().ActiveScene()}};
    });
    driver.Register("group", [&driver](const Driver::Args& a) {
        if (!a.empty() || !driver.game()) return Error("group takes no arguments and needs a game");
        driver.game()->menus().onClickGroup();
        driver.platform.Frame(driver.engine());
        driver.platform.Frame(driver.engine());
        SettleCard(driver);
        return nlohmann::json{{"ok", true}, {"scene", driver.engine().ActiveScene()}};
    });
    // `toggle-canvas NAME`: `ToggleCanvas` as the screens call it.
    driver.Register("toggle-canvas", [&driver](const Driver::Args& a) {
        if (a.size() != 1) return Error("toggle-canvas needs a screen name");
        UiAccountManager* m = Screens(driver);
        if (!m) return Error("the account screens are not open");
        const bool changed = m->ToggleCanvas(a[0]);
        driver.platform.Frame(driver.engine());
        SettleCard(driver);
        return nlohmann::json{{"ok", true}, {"known", changed}};
    });
}

}  // namespace pellumo
