#include "ui/guest_name.h"

#include "common/text.h"
#include "engine/http.h"

namespace pellumo::ui {
std::string GuestNameRequestUrl(std::string_view requestAddress, std::string_view platform,
                                std::string_view secret, std::string_view app) {
    std::string url(requestAddress);
    url += "platform=" + engine::UrlEncode(std::string(platform));
    url += "&secure=" + engine::UrlEncode(std::string(common::Trim(secret)));
    url += "&app=" + engine::UrlEncode(std::string(app));
    return url;
}

bool LooksLikeGuestName(std::string_view text) {
    return text.size() > 5 && text.find("guest") != std::string_view::npos;
}

}  // namespace pellumo::ui
