// Keyboard play on the board: the focus ring, its tap, the shortcuts.
#include <imgui.h>

#include "board/qipan.h"
#include "engine/engine.h"
#include "session/board_keys.h"
#include "session/mydeze.h"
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
    const bool boardHasKeys = game_.bSceneActive && game_.NoDialog();
    // The interface sees the keys from the next frame on: a dialog that
    // opens now gets them then.
    game_.E().interfaceTakesKeys = !boardHasKeys;
    if (in.keys.empty() || !boardHasKeys) return;
    // Letters typed into a field are the field's.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput) return;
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
        case KeyAction::Pause:
            // Pausing comes with the clock's own pause; until then P waits.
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

void session::BoardKeys::DrawRing() const {
    const Qipan* board = game_.Board();
    if (!shown_ || !board || !game_.bSceneActive || !ImGui::GetCurrentContext()) return;
    const auto& cam = game_.E().camera;
    const float u = cam.UnitsPerPixel();
    const float w = board->qizi_cx * board->fScaleQizi / u;
    const float h = board->qizi_cy * board->fScaleQizi / u;
    const engine::Vec2 c = cam.WorldToScreen(board->GetPositionFromiPos(cell_));
    const float thick = std::max(2.f, w * 0.08f);
    // Dark outside, light inside: seen on the felt and on a tile alike.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 a(c.x - w / 2, c.y - h / 2), b(c.x + w / 2, c.y + h / 2);
    dl->AddRect(a, b, IM_COL32(0, 0, 0, 255), thick * 0.5f, 0, thick * 2.f);
    dl->AddRect(a, b, IM_COL32(255, 214, 0, 255), thick * 0.5f, 0, thick);
}

}  // namespace pellumo
