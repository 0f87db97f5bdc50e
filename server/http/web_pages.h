// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include "server/http/service_module.h"

namespace pellumo::server {

// The makers' pages the game links to: the home page "/", the help page
// "/help/kenbo-index.htm", the store-less redirect "/goto/?<product index>",
// and "/health" for the game's connectivity check and a proxy's: it fails
// while `serving` (when given) says the process cannot serve its answers,
// so that a proxy sends the players to another.
class WebPages final : public ServiceModule {
  public:
    explicit WebPages(std::string product, std::function<bool()> serving = {});
    void Register(httplib::Server& http) override;

    std::string HomePage() const;
    std::string HelpPage() const;
    static std::string AccessibilitySection();

    static constexpr int kThisProductIndex = 23;

  private:
    std::string product_;
    std::function<bool()> serving_;
};

std::string HtmlEscape(const std::string& text);

}  // namespace pellumo::server
