// SPDX-License-Identifier: Apache-2.0
#include "app/driver.h"
#include "session/mydeze.h"

namespace pellumo {

void RegisterDemoCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        if (MyDeze* g = driver.game()) {
            j["demo"] = g->Session().bDemo;
            j["demoStarted"] = g->Session().bDemoStarted;
            j["watching"] = g->demo().IsWatching();
        }
    });
    // What the Demo entry of the menu does: start a demo, or stop the running one.
    driver.Register("demo", [&driver](const Driver::Args& a) {
        if (!a.empty()) return nlohmann::json{{"error", "demo takes no arguments"}};
        if (!driver.game()) return nlohmann::json{{"error", "there is no game"}};
        driver.game()->demo().CheckToDemo();
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
}

}  // namespace pellumo
