// SPDX-License-Identifier: Apache-2.0
#include "ui/button_dressing.h"

#include "board/app.h"
#include "ui/localization.h"

namespace pellumo::ui {

// Changes a DressedObject in place, working on the parts it already has, except that
// ButtonSpriteChange gives an image even to an object without one.
void ButtonTextLocalization(DressedObject& object, const Localizer& language) {
    if (object.firstLabel) {
        auto& label = *object.firstLabel;
        // The colour is chosen before the text is localised, because "Back" may no longer read
        // "Back" afterwards.
        label.color = label.text == "Back" ? engine::Color{1, 0, 0, 1} : App::colorButtonEnabled;
        label.text = language.Localize(label.text);
    }
    if (object.ownText) object.ownText = language.Localize(*object.ownText);
    if (object.hasImage) object.image = object.hasInputField ? kFieldImage : kButtonImage;
}

void ButtonSpriteChange(DressedObject& object) {
    object.hasImage = true;
    object.image = kProButtonImage;
}

void CanvasSpriteChange(DressedObject& object) {
    if (object.hasImage) object.image = kProBoardImage;
}

}  // namespace pellumo::ui
