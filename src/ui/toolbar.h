#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"

namespace pellumo {

// One toolbar button: what it is called, what it shows, when it can be
// pressed and what it does.
struct ToolbarButton {
    std::string name;
    std::string label;
    std::function<bool()> enabled;
    std::function<void()> onClick;
};

// The band of buttons at the bottom of the screen, with the clock.
class Toolbar : public engine::Behaviour {
  public:
    static Toolbar* instance;

    Toolbar();
    ~Toolbar() override;
    void OnGui() override;

    std::vector<ToolbarButton> buttons;
    std::string clockText;
    bool shown = true;

    // Presses a button as a click would; false, with the reason, when it is
    // unknown, hidden or disabled.
    bool Press(const std::string& name, std::string* why = nullptr);
    bool IsEnabled(const ToolbarButton& b) const { return shown && (!b.enabled || b.enabled()); }
    // The band's height in screen pixels.
    float HeightPixels() const;
};

}  // namespace pellumo
