// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace pellumo {

class Qipan;

// The pictures the toolbar draws on its buttons, made of shapes so that they
// look the same on every screen and need no image files.
enum class ToolbarIcon {
    None,
    New,
    Start,
    End,
    Info,
    Option,
    Demo,
    Undo,
    Hint,
    Score,
    Sound,
    Time,
    More,
};

// One toolbar button: what it is called, what it shows, when it can be
// pressed and what it does.
struct ToolbarButton {
    std::string name;
    std::string label;
    // Whether a press counts now; empty means always. Buttons inside the
    // enabling loop need this as well as the loop's last word.
    std::function<bool()> enabled;
    std::function<void()> onClick;
    ToolbarIcon icon = ToolbarIcon::None;
    // Buttons inside the enabling loop keep the state the loop last gave
    // them, so that they lag the game by up to one round, as the loop does.
    bool managed = false;
    bool interactable = true;
    // A button without a label of its own only shows its picture.
    bool hasLabel = true;
    // The keys that press it, as its tooltip shows them ("N", "U, Ctrl+Z").
    std::string shortcut;
    engine::Color labelColor{1, 1, 1, 1};
    // The fill while the button is held down.
    engine::Color pressedTint{0.067f, 0.247f, 0.165f, 1};
};

// The time panel the Time button folds out above the toolbar.
struct TimePanel {
    bool shown = false;
    std::string txtUserName;
    std::string txtScoreTime;
    std::string txtScoreBestTime;
    std::string txtScoreWins;
    std::string txtScoreDate;
    std::string txtCoins;  // the coin balance, below the scores
    // "Pause" or "Resume" while a game is played; empty otherwise.
    std::string txtPause;
};

// The band of buttons at the bottom of the screen, with the clock on the
// Time button.
class Toolbar : public engine::Behaviour {
  public:
    // The toolbar's panel height in reference-canvas units: two rows of
    // buttons. The board leaves this much room below itself.
    static constexpr float kPanelHeight = 230.f;
    // At the interface's scale (InterfaceScale): the pictures' and labels'
    // size in pixels, and a button at most this many times as wide as high.
    static constexpr float kIconSize = 34.f;
    static constexpr float kLabelSize = 21.f;
    static constexpr float kWidestButtonShape = 1.8f;

    // The board measures the room the toolbar leaves it; none in tests of
    // the toolbar alone.
    explicit Toolbar(Qipan* board = nullptr);
    void Awake() override;
    ~Toolbar() override;
    void OnGui() override;

    std::vector<ToolbarButton> buttons;
    std::string clockText;
    // How many of the current kind are still to take ("2 more"), shown on
    // the Time button beside the clock; empty when no game is in play.
    std::string kindLeftText;
    bool shown = true;
    // `toggleSound`: the mark on the Sound button that sound is on.
    bool toggleSound = true;
    // `panelOption`: nothing fills it; it is only ever shown and hidden.
    bool panelOptionShown = false;
    TimePanel panelTime;

    // The coin line of the time panel opens the coin centre.
    std::function<void()> onClickCoins;
    bool PressCoins(std::string* why = nullptr);
    // The pause line of the time panel pauses the game or resumes it.
    std::function<void()> onClickPause;
    bool PressPause(std::string* why = nullptr);

    ToolbarButton* Find(const std::string& name);
    // Presses a button as a click would; false, with the reason, when it is
    // unknown, hidden or disabled.
    bool Press(const std::string& name, std::string* why = nullptr);
    bool IsEnabled(const ToolbarButton& b) const;
    // Whether a dialog lies over the band: then every button looks as it
    // waits, under the dialog's dark layer, whatever its rule says.
    std::function<bool()> covered;
    bool LooksEnabled(const ToolbarButton& b) const {
        return IsEnabled(b) && !(covered && covered());
    }
    // The band's height in screen pixels.
    float HeightPixels() const;
    // Where a button is on the screen, in pixels; empty when there is none.
    engine::Rect ButtonRect(const std::string& name) const;
    // Lays the band out for the screen as it is now: one row of buttons in
    // a landscape window, which leaves the board more of the height, two
    // in a phone's shape. The board reads the height it leaves free.
    void FitScreen();
    static bool Landscape(int screenWidth, int screenHeight) {
        return screenWidth * 5 >= screenHeight * 6;
    }

  private:
    Qipan* board_;
    struct Layout {
        float top, width, height;
        int perRow;
        float gap, buttonWidth, buttonHeight;
        float left;  // where the first column begins: the rows are centred
    };
    Layout ComputeLayout() const;
    engine::Rect ButtonRectAt(const Layout& l, int i) const;
    void DrawTimePanel(float bandTop);
};

}  // namespace pellumo
