// SPDX-License-Identifier: Apache-2.0
#include "server/scores/guest_service.h"

#include <httplib.h>
#include <openssl/rand.h>

#include "common/text.h"
#include "server/base/validation.h"
#include "server/http/http_server.h"

namespace pellumo::server {

std::string RandomDigits(int count) {
    std::string digits;
    while (int(digits.size()) < count) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
        for (unsigned char b : bytes) {
            if (b < 250 && int(digits.size()) < count) digits.push_back(char('0' + b % 10));
        }
    }
    return digits;
}

GuestService::GuestService(Storage& storage, std::string secret, Clock clock,
                           std::function<std::string()> random_digits)
    : storage_(storage),
      secret_(std::move(secret)),
      clock_(std::move(clock)),
      random_digits_(std::move(random_digits)) {
    if (!random_digits_) random_digits_ = [] { return RandomDigits(kDigits); };
}

void GuestService::Register(httplib::Server& http) {
    http.Get("/gas_php/register_guestuser.php",
             AddressedQueryHandler([this](const Query& q, const std::string& address) {
                 return Register(q, address);
             }));
}

Reply GuestService::Register(const Query& q, const std::string& address) {
    // Every refusal reads "Failed": the game drops any answer that is not a
    // guest name, and this tells nothing about which check failed.
    const Reply refused{403, "Failed"};
    const auto platform = q.Form("platform");
    const auto app = q.Form("app");
    // The game sends the secret unescaped and trims blanks off it.
    const auto secure = q.Verbatim("secure");
    if (!platform || !app || !secure) return Reply{400, "Failed"};
    if (platform->empty() || platform->size() > kMaxShortField || app->empty() ||
        app->size() > kMaxShortField || !IsValidUtf8(*platform) || !IsValidUtf8(*app)) {
        return Reply{400, "Failed"};
    }
    if (!ConstantTimeEquals(common::Trim(*secure), secret_)) return refused;
    if (!names_per_address_.Take(address, clock_())) return Reply{429, "Failed"};

    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = "guest" + random_digits_();
        const StoreStatus reserved = storage_.Guests().Reserve(name, *platform, *app, clock_());
        if (reserved == StoreStatus::kError) return Reply{500, "Failed"};
        // The answer is the name and nothing else: the game stores the whole
        // text as the name.
        if (reserved == StoreStatus::kOk) return Reply{200, name};
    }
    return Reply{503, "Failed"};
}

}  // namespace pellumo::server
