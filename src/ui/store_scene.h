// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "ui/localization.h"

namespace pellumo {

// The store that "Buy coins" opens: the balance and the way back; nothing
// is sold.
class StoreSceneController : public engine::Behaviour {
  public:
    StoreSceneController(const Localizer& language, std::function<int()> coins);
    ~StoreSceneController() override;
    void OnGui() override;
    void OnClickBack();
    bool OnBackKey() override {
        OnClickBack();
        return true;
    }

  private:
    const Localizer& language_;
    std::function<int()> coins_;
};

}  // namespace pellumo
