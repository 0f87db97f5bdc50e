// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace pellumo::server {

// One service of pellumo-server (score centre, guest names, web pages, and
// later the accounts): it adds its own routes to the shared HTTP server.
class ServiceModule {
  public:
    virtual ~ServiceModule() = default;
    virtual void Register(httplib::Server& http) = 0;
};

// What a handler answers, before it becomes an HTTP response.
struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
};

}  // namespace pellumo::server
