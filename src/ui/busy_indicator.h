// SPDX-License-Identifier: Apache-2.0
// `ActivityIndicator`: the system's busy indicator, shown while something
// loads (the score tables use it).
#pragma once

#include "engine/behaviour.h"
#include "engine/system_services.h"

namespace pellumo::ui {

class ActivityIndicator : public engine::Behaviour {
  public:
    // The look the system indicator takes, chosen with the scene; Android
    // knows large, small and their inverted forms.
    enum class AndroidStyle { Large, InversedLarge, Small, InversedSmall };
    AndroidStyle _androidStyle = AndroidStyle::Large;

    void Start() override;
    ~ActivityIndicator() override;

    void Show();
    void Hide();
    bool IsShown() const { return shown_; }

  private:
    engine::SystemServices* System() const;
    bool shown_ = false;
};

}  // namespace pellumo::ui
