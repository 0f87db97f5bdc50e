// SPDX-License-Identifier: Apache-2.0
// Guest names from the account server: the request and the reading of its
// answer, behind the shell's `GuestNameSource`.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "ui/guest_name.h"

namespace pellumo::services {

// The path under the account server's base address that hands out names.
inline constexpr std::string_view kGuestNamePath = "/gas_php/register_guestuser.php?";

// A guest name is at most 64 bytes; the reply may bring 4 KiB.
inline constexpr size_t kGuestNameReplyLimit = 4 * 1024;
inline constexpr size_t kGuestNameMaxBytes = 64;

// The request for a guest name: `requestAddress` (the base address followed
// by kGuestNamePath) with platform, the shared secret without surrounding
// blanks, and the application name. Every value is percent-encoded, so a
// secret or name with '&', '#' or blanks cannot change the query.
std::string GuestNameRequestUrl(std::string_view requestAddress, std::string_view platform,
                                std::string_view secret, std::string_view app);

// Asks through the engine's HTTP client, whichever it holds when asked.
class AccountServerGuestNames : public ui::GuestNameSource {
  public:
    explicit AccountServerGuestNames(engine::Engine& engine) : engine_(engine) {}
    ~AccountServerGuestNames() override;
    void Request(const ui::GuestNameRequest& request,
                 std::function<void(const ui::GuestNameReply&)> done) override;

  private:
    engine::Engine& engine_;
};

}  // namespace pellumo::services
