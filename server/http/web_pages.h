#pragma once

#include <string>

#include "server/http/service_module.h"

namespace pellumo::server {

// The makers' pages the game links to: the home page "/", the help page
// "/help/kenbo-index.htm", the store-less redirect "/goto/?<product index>",
// and "/health" for the game's connectivity check.
class WebPages final : public ServiceModule {
  public:
    explicit WebPages(std::string product);
    void Register(httplib::Server& http) override;

    std::string HomePage() const;
    std::string HelpPage() const;

    static constexpr int kThisProductIndex = 23;

  private:
    std::string product_;
};

std::string HtmlEscape(const std::string& text);

}  // namespace pellumo::server
