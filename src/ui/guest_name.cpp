#include "ui/guest_name.h"

#include "engine/http.h"

namespace pellumo::ui {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string GuestNameRequestUrl(std::string_view requestAddress, std::string_view platform,
                                std::string_view secret, std::string_view app) {
    std::string url(requestAddress);
    url += "platform=" + engine::UrlEncode(std::string(platform));
    url += "&secure=" + engine::UrlEncode(std::string(TrimBlanks(secret)));
    url += "&app=" + engine::UrlEncode(std::string(app));
    return url;
}

bool LooksLikeGuestName(std::string_view text) {
    return text.size() > 5 && text.find("guest") != std::string_view::npos;
}

}  // namespace pellumo::ui
