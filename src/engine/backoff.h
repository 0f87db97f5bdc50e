// SPDX-License-Identifier: Apache-2.0
// When a request the game makes by itself may go out again after it failed:
// a server that keeps failing, or answers nonsense, is asked less and less
// often. Each kind of request keeps its own, beside its own flag that one of
// that kind is on its way, so that never two of a kind are.
#pragma once

#include <algorithm>

#include "engine/random.h"

namespace pellumo::engine {

class RetryBackoff {
  public:
    // The wait after the first failure, doubling with each further one up to
    // the longest; each wait is drawn between half and all of that, so that
    // many players' games do not come back all at once.
    static constexpr double kFirstWait = 1.0;
    static constexpr double kLongestWait = 300.0;

    // The wait after the last failure is over.
    bool MayAsk(double now) const { return now >= notBefore_; }
    void Succeeded() {
        failures_ = 0;
        notBefore_ = 0;
    }
    void Failed(double now, Random& random) {
        const double wait =
            std::min(kLongestWait, kFirstWait * double(1LL << std::min(failures_, 20)));
        ++failures_;
        notBefore_ = now + wait * (0.5 + 0.5 * double(random.Unit()));
    }
    int Failures() const { return failures_; }
    double NotBefore() const { return notBefore_; }

  private:
    int failures_ = 0;
    double notBefore_ = 0;
};

}  // namespace pellumo::engine
