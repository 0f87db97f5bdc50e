// SPDX-License-Identifier: Apache-2.0
#include "services/guest_names.h"

#include "common/server_text.h"
#include "common/text.h"
#include "engine/http.h"
#include "engine/log.h"

namespace pellumo::services {

std::string GuestNameRequestUrl(std::string_view requestAddress, std::string_view platform,
                                std::string_view secret, std::string_view app) {
    std::string url(requestAddress);
    // Appended without a separator, so requestAddress must already end in '?', as kGuestNamePath
    // does.
    url += "platform=" + engine::UrlEncode(std::string(platform));
    url += "&secure=" + engine::UrlEncode(std::string(common::Trim(secret)));
    url += "&app=" + engine::UrlEncode(std::string(app));
    return url;
}

AccountServerGuestNames::~AccountServerGuestNames() {
    // No answer may reach a shell that is gone.
    if (engine_.http) engine_.http->Cancel(this);
}

void AccountServerGuestNames::Request(const ui::GuestNameRequest& request,
                                      std::function<void(const ui::GuestNameReply&)> done) {
    using Outcome = ui::GuestNameReply::Outcome;
    if (!engine_.http) {
        done({Outcome::NoAnswer, {}});
        return;
    }
    // The address carries the shared secret, so it never goes to the log.
    const std::string url =
        GuestNameRequestUrl(request.address, request.platform, request.secret, request.app);
    engine_.http->Get(
        this, url,
        [&log = engine_.log, done = std::move(done)](const engine::HttpResponse& r) {
            if (!r.error.empty() || r.status == 0 || r.text.empty()) {
                log.Info("guest name: the account server did not answer" +
                         (r.error.empty() ? std::string() : " (" + r.error + ")"));
                done({Outcome::NoAnswer, {}});
                return;
            }
            if (!common::IsShowableName(r.text, kGuestNameMaxBytes)) {
                // Stored, shown and sent on, a name must be one; this is
                // no refusal either, but a server talking nonsense.
                log.Info("guest name: the account server's answer is unreadable (" +
                         std::to_string(r.text.size()) + " bytes, status " +
                         std::to_string(r.status) + ")");
                done({Outcome::NoAnswer, {}});
                return;
            }
            if (!ui::LooksLikeGuestName(r.text)) {
                // A refusal (a wrong secret) reads like no name at all.
                log.Info("guest name: the account server's answer is no guest name (status " +
                         std::to_string(r.status) + ")");
                done({Outcome::NotAName, {}});
                return;
            }
            done({Outcome::Name, r.text});
        },
        kGuestNameReplyLimit);
}

}  // namespace pellumo::services
