// SPDX-License-Identifier: Apache-2.0
#include <charconv>

#include "app/driver.h"
#include "board/ccqizi.h"
#include "session/mydeze.h"
#include "ui/toolbar.h"

namespace pellumo {
namespace {

nlohmann::json Error(const std::string& why) {
    return {{"error", why}};
}

// The cell a player clearing the current kind taps next; 0 when there is none.
int NextCellToTap(const MyDeze* g) {
    const CCQizi* next = g ? g->boardRules().GetNextQiziToTap() : nullptr;
    return next ? next->iPosition : 0;
}

}  // namespace

void RegisterSessionCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        MyDeze* g = driver.game();
        j["stage"] = g ? g->Session()._GameStage : int{_PreparingNewGame};
        if (!g) return;
        j["current"] = g->Session().qiziKenbo ? g->Session().qiziKenbo->iArrayIndex : -1;
        // Where a player clearing the current kind taps next (0: nowhere),
        // for drivers that tap through the platform's own input.
        j["nextCell"] = NextCellToTap(g);
        j["steps"] = g->Session().play.step;
        j["undoLeft"] = g->Session().play.left.undo;
        j["hintsLeft"] = g->Session().play.left.hints;
        j["hintOneLeft"] = g->Session().play.left.hintOne;
        j["remainingLeft"] = g->Session().play.left.remainingNotice;
        j["clock"] = g->GetCurrentTimeString();
        j["paused"] = g->IsPaused();
        j["relaxed"] = g->Session().bRelaxed;
        j["score"] = g->Session().iPuzzleScore;
        j["completion"] = g->GetCompletion();
    });
    driver.Register("button", [&driver](const Driver::Args& a) {
        if (a.size() != 1) return Error("button needs a name (New, Start, End, Undo, Hint)");
        if (!driver.context().toolbar) return Error("there is no toolbar");
        std::string why;
        if (!driver.context().toolbar->Press(a[0], &why)) return Error(why);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}};
    });
    // Plays one move as a player clearing the current kind would, through a
    // real tap on the board; a whole game can be scripted without knowing
    // the shuffle.
    driver.Register("next", [&driver](const Driver::Args& a) {
        if (!a.empty()) return Error("next takes no arguments");
        const int cell = NextCellToTap(driver.game());
        if (cell == 0) return Error("there is no current tile");
        engine::Vec2 c = driver.CellCentre(cell);
        driver.engine().input.Press(c.x, c.y);
        driver.platform.Frame(driver.engine());
        driver.engine().input.Release(c.x, c.y);
        driver.platform.Frame(driver.engine());
        return nlohmann::json{{"ok", true}, {"cell", cell}};
    });
}

}  // namespace pellumo
