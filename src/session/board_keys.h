// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "session/key_bindings.h"
#include "session/mydeze_fwd.h"

namespace pellumo::session {

// Play without a pointer: a focus ring over the board's cells that the
// arrows move (leaving one edge, it comes back at the other), Activate
// tapping the cell under it exactly as a finger would, and the toolbar's
// shortcuts. Defined in session/mydeze_keys.cpp.
class BoardKeys {
  public:
    explicit BoardKeys(MyDeze& game) : game_(game) {}

    // Before the pointer's turn in the frame: a tap made here is the
    // pointer's tap of this frame.
    void Update();
    // The ring over the focused cell, once a key has moved it.
    void DrawRing() const;

    int FocusCell() const { return cell_; }
    bool RingShown() const { return shown_; }
    // The keys as the preferences have them now (read again after the
    // option scene changes them).
    void ReloadKeys();
    const KeyMap& Keys() const { return keys_; }

  private:
    // What speech says of a cell, a tile, the game's progress.
    std::string TileName(const CCQizi* tile) const;
    void SayCell() const;
    // The current kind and each removal, from whatever made them (a key, a
    // finger, an undo), once a frame.
    void SayProgress();
    void Act(KeyAction action);
    void Move(int dx, int dy);
    void TapFocusedCell();

    MyDeze& game_;
    KeyMap keys_;
    int cell_ = 1;
    bool shown_ = false;
    bool loaded_ = false;
    int steps_ = -1;
    const CCQizi* current_ = nullptr;
    bool languageSet_ = false;
};

}  // namespace pellumo::session
