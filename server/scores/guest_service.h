// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include "server/base/clock.h"
#include "server/base/window_limiter.h"
#include "server/http/query.h"
#include "server/http/service_module.h"
#include "server/scores/storage.h"

namespace pellumo::server {

// Guest names for players who have not registered:
// /gas_php/register_guestuser.php?platform=..&secure=..&app=..
class GuestService final : public ServiceModule {
  public:
    // `random_digits` gives the digits after "guest"; tests pass their own.
    GuestService(Storage& storage, std::string secret, Clock clock,
                 std::function<std::string()> random_digits = {});

    void Register(httplib::Server& http) override;
    Reply Register(const Query& query, const std::string& address);

    static constexpr int kDigits = 10;
    // Names one address may be given in the window. The secret is in every
    // copy of the game, so it proves nothing; this keeps one client from
    // filling the table, and is as generous as the account service is with
    // an address's tries, for players behind one shared address.
    static constexpr int kNamesPerAddress = 20;
    static constexpr int64_t kWindowMs = 10 * 60'000;

  private:
    Storage& storage_;
    std::string secret_;
    Clock clock_;
    std::function<std::string()> random_digits_;
    // In this process: a server of a cluster counts only the requests it
    // answers itself.
    WindowLimiter names_per_address_{kNamesPerAddress, kWindowMs};
};

// kDigits decimal digits from the system's cryptographic generator.
std::string RandomDigits(int count);

}  // namespace pellumo::server
