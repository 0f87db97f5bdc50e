// The pure half of obtaining a guest name from the account server: the
// request's address and the test of what comes back.
#pragma once

#include <string>
#include <string_view>

namespace pellumo::ui {

// The path under the account server's base address that hands out names.
inline constexpr std::string_view kGuestNamePath = "/gas_php/register_guestuser.php?";

// The request for a guest name: `requestAddress` (the base address followed
// by kGuestNamePath) with platform, the shared secret without surrounding
// blanks, and the application name. Every value is percent-encoded, so a
// secret or name with '&', '#' or blanks cannot change the query.
std::string GuestNameRequestUrl(std::string_view requestAddress, std::string_view platform,
                                std::string_view secret, std::string_view app);

// A stored or received text counts as a guest name when it is longer than
// five characters and contains "guest".
bool LooksLikeGuestName(std::string_view text);

}  // namespace pellumo::ui
