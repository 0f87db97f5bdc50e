// SPDX-License-Identifier: Apache-2.0
#include "ui/busy_indicator.h"

#include "engine/engine.h"

namespace pellumo::ui {
engine::SystemServices* ActivityIndicator::System() const {
    return engine() ? E().system : nullptr;
}

void ActivityIndicator::Start() {
    // The desktop's indicator has one look; a platform with several picks
    // `_androidStyle` up when it shows the indicator.
}

ActivityIndicator::~ActivityIndicator() {
    // A scene closed while loading must not leave the system spinning.
    if (shown_) Hide();
}

void ActivityIndicator::Show() {
    shown_ = true;
    if (auto* s = System()) s->SetBusyIndicator(true);
}

void ActivityIndicator::Hide() {
    shown_ = false;
    if (auto* s = System()) s->SetBusyIndicator(false);
}

}  // namespace pellumo::ui
