// SPDX-License-Identifier: Apache-2.0
// The shell's side of guest names: what counts as one, and the seam through
// which the services ask the account server for a new one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pellumo::ui {

// A stored or received text counts as a guest name when it is longer than
// five characters and contains "guest".
bool LooksLikeGuestName(std::string_view text);

// What the account server is asked with: its address (the base address
// followed by the guest-name path), the platform, the shared secret and the
// application name.
struct GuestNameRequest {
    std::string address;
    std::string platform;
    std::string secret;
    std::string app;
};

struct GuestNameReply {
    enum class Outcome {
        Name,      // `name` is a guest name
        NotAName,  // the server answered something else (a refusal)
        NoAnswer,  // no answer, or an empty one
    };
    Outcome outcome = Outcome::NoAnswer;
    std::string name;
};

// Where new guest names come from. The services implement it over HTTP;
// the shell only decides when to ask and what to do with the reply.
class GuestNameSource {
  public:
    virtual ~GuestNameSource() = default;
    // `done` runs once: in a later frame, or at once when the request cannot
    // be sent; never after the source is destroyed.
    virtual void Request(const GuestNameRequest& request,
                         std::function<void(const GuestNameReply&)> done) = 0;
};

}  // namespace pellumo::ui
