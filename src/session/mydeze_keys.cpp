// SPDX-License-Identifier: Apache-2.0
// Keyboard play on the board: the focus ring, its tap, the shortcuts.
#include "board/ccqizi.h"
#include "board/qipan.h"
#include "engine/engine.h"
#include "session/board_keys.h"
#include "session/mydeze.h"
#include "ui/focus_ring.h"
#include "ui/localization.h"
#include "ui/toolbar.h"

namespace pellumo {

void session::BoardKeys::ReloadKeys() {
    keys_ = KeyMap(game_.Prefs());
    loaded_ = true;
}

void session::BoardKeys::Update() {
    if (!loaded_) ReloadKeys();
    auto& in = game_.E().input;
    // A finger or the mouse on the board puts the ring away until a key
    // brings it back; it stays where it was.
    if (in.pressed && !in.overInterface) shown_ = false;
    // A paused game's board is covered: the keys go to the cover's Resume,
    // and the pause key resumes.
    const bool paused = game_.IsPaused();
    const bool boardHasKeys = game_.bSceneActive && game_.NoDialog() && !paused;
    // The interface sees the keys from the next frame on: a dialog that
    // opens now gets them then.
    game_.E().interfaceTakesKeys = !boardHasKeys;
    SayProgress();
    if (in.keys.empty()) return;
    if (paused && game_.bSceneActive && game_.NoDialog() && !ui::InterfaceIsTyping()) {
        KeyAction action;
        for (const std::string& key : in.keys)
            if (keys_.Find(key, &action) && action == KeyAction::Pause) game_.Resume();
        return;
    }
    if (!boardHasKeys) return;
    // Letters typed into a field are the field's.
    if (ui::InterfaceIsTyping()) return;
    const std::vector<std::string> keys = in.keys;
    for (const std::string& key : keys) {
        KeyAction action;
        if (keys_.Find(key, &action)) Act(action);
    }
}

void session::BoardKeys::Act(KeyAction action) {
    switch (action) {
        case KeyAction::Up:
            return Move(0, -1);
        case KeyAction::Down:
            return Move(0, 1);
        case KeyAction::Left:
            return Move(-1, 0);
        case KeyAction::Right:
            return Move(1, 0);
        case KeyAction::Activate:
            return TapFocusedCell();
        case KeyAction::Help:
            return game_.menus().onClickHelp();
        case KeyAction::Time:
            game_.E().Announce(
                Format(game_.NSLocalizedString("Speech.Time"), game_.GetCurrentTimeString()),
                engine::AnnouncePriority::Normal, true);
            return;
        case KeyAction::Pause:
            game_.Pause();
            return;
        default:
            if (Toolbar* bar = game_.toolbar().Bar()) bar->Press(KeyMap::ToolbarButtonOf(action));
            return;
    }
}

void session::BoardKeys::Move(int dx, int dy) {
    const int columns = game_.XNUM, rows = game_.YNUM;
    if (columns <= 0 || rows <= 0) return;
    // The first key only shows the ring where it is.
    if (shown_) {
        const int x = ((cell_ - 1) % columns + dx + columns) % columns;
        const int y = ((cell_ - 1) / columns + dy + rows) % rows;
        cell_ = y * columns + x + 1;
    }
    shown_ = true;
    SayCell();
}

void session::BoardKeys::TapFocusedCell() {
    const Qipan* board = game_.Board();
    if (!board) return;
    shown_ = true;
    // The pointer goes to the cell's centre and taps there in this frame,
    // so that every stage answers the key as it answers a finger.
    auto& in = game_.E().input;
    const engine::Vec2 at = game_.E().camera.WorldToScreen(board->GetPositionFromiPos(cell_));
    in.Press(at.x, at.y);
    in.Release(at.x, at.y);
    in.overInterface = false;
}

std::string session::BoardKeys::TileName(const CCQizi* t) const {
    if (!t) return game_.NSLocalizedString("Speech.Empty");
    auto say = [this](const std::string& key) { return game_.NSLocalizedString(key); };
    const std::string number = std::to_string(t->iOrder);
    if (t->iColor >= 1 && t->iColor <= 3)
        return Format(say("Speech.Suited"), number, say("Speech.Suit" + std::to_string(t->iColor)));
    if (t->iOrder == 8) return Format(say("Speech.Flower"), std::to_string(t->iSub));
    if (t->iOrder == 9) return Format(say("Speech.Season"), std::to_string(t->iSub));
    return say("Speech.Honour" + number);
}

void session::BoardKeys::SayCell() const {
    const Qipan* board = game_.Board();
    if (!game_.E().announcer || !board || game_.XNUM <= 0) return;
    const CCQizi* here = nullptr;
    for (const auto& t : board->arrayQizi)
        if (t->bActive && t->iPosition == cell_ && t->IsShown()) here = t.get();
    // Face down, a tile is only a tile.
    const std::string what =
        here && !here->IsFaceUp() ? game_.NSLocalizedString("Speech.FaceDown") : TileName(here);
    game_.E().Announce(
        Format(game_.NSLocalizedString("Speech.Cell"), std::to_string((cell_ - 1) / game_.XNUM + 1),
               std::to_string((cell_ - 1) % game_.XNUM + 1), what),
        engine::AnnouncePriority::Normal, true);
}

void session::BoardKeys::SayProgress() {
    auto& e = game_.E();
    if (!e.announcer) return;
    if (!languageSet_) {
        e.announcer->SetLanguage(game_.NSLocalizedString("Speech.Language"));
        languageSet_ = true;
    }
    const int steps = game_.play.step;
    const CCQizi* current = game_.qiziKenbo;
    if (steps_ >= 0 && steps > steps_ && current_)
        e.Announce(Format(game_.NSLocalizedString("Speech.Removed"), TileName(current_)),
                   engine::AnnouncePriority::High);
    if (current && (current != current_ || steps != steps_) && game_.Board()) {
        int left = 0;
        for (const auto& t : game_.Board()->arrayQizi)
            if (t->bActive && t->iPosition > 0 && t->SameKind(*current)) ++left;
        e.Announce(Format(game_.NSLocalizedString("Speech.Current"), TileName(current),
                          std::to_string(left)));
    }
    steps_ = steps;
    current_ = current;
}

void session::BoardKeys::DrawRing() const {
    const Qipan* board = game_.Board();
    if (!shown_ || !board || !game_.bSceneActive) return;
    const auto& cam = game_.E().camera;
    const float u = cam.UnitsPerPixel();
    ui::DrawFocusRing(cam.WorldToScreen(board->GetPositionFromiPos(cell_)),
                      board->qizi_cx * board->fScaleQizi / u,
                      board->qizi_cy * board->fScaleQizi / u);
}

}  // namespace pellumo
