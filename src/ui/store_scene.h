#pragma once

#include <functional>
#include <string>

#include "engine/behaviour.h"

namespace pellumo {

// The store that "Buy coins" opens: the balance and the way back; nothing
// is sold.
class StoreSceneController : public engine::Behaviour {
  public:
    explicit StoreSceneController(std::function<int()> coins);
    ~StoreSceneController() override;
    void OnGui() override;
    void OnClickBack();
    bool OnBackKey() override {
        OnClickBack();
        return true;
    }

  private:
    std::function<int()> coins_;
};

}  // namespace pellumo
