#pragma once

#include <functional>
#include <string>

#include "server/base/clock.h"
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
    Reply Register(const Query& query);

    static constexpr int kDigits = 10;

  private:
    Storage& storage_;
    std::string secret_;
    Clock clock_;
    std::function<std::string()> random_digits_;
};

// kDigits decimal digits from the system's cryptographic generator.
std::string RandomDigits(int count);

}  // namespace pellumo::server
