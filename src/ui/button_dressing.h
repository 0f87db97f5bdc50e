// SPDX-License-Identifier: Apache-2.0
// The dressing of the buttons and boards of the interface scenes: localised
// labels and our standard images, applied once when the object starts.
#pragma once

#include <optional>
#include <string>

#include "engine/math.h"
#include "ui/localization.h"

namespace pellumo::ui {

inline constexpr const char* kButtonImage = "MySprites/m1button";
inline constexpr const char* kFieldImage = "MySprites/m1field";
inline constexpr const char* kProButtonImage = "MySprites/qozprobutton";
inline constexpr const char* kProBoardImage = "MySprites/qozproboard";

// What the dressing sees of an interface object.
struct DressedObject {
    struct Label {
        std::string text;
        engine::Color color{1, 1, 1, 1};
    };
    std::optional<Label> firstLabel;     // the first text label inside
    std::optional<std::string> ownText;  // a text the object itself carries
    bool hasInputField = false;          // a text input field or a drop-down list
    bool hasImage = false;
    std::string image;  // meaningful only with hasImage
};

// `ButtonTextLocalization`: the label localised and coloured (pure red for
// "Back", so the way out stands out), the object's own text localised, and
// the field image on inputs, the button image on everything else.
void ButtonTextLocalization(DressedObject& object, const Localizer& language);
// `ButtonSpriteChange` and `CanvasSpriteChange`: fixed images.
void ButtonSpriteChange(DressedObject& object);
void CanvasSpriteChange(DressedObject& object);

}  // namespace pellumo::ui
