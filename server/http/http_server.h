// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http/forwarded_for.h"
#include "server/http/query.h"
#include "server/http/service_module.h"

namespace pellumo::server {

struct HttpOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port (tests)
    // Workers only ever get whole requests: the connections themselves are
    // read and written by one event loop, under the deadlines below.
    int threads = 64;
    int io_threads = 4;          // event loops reading and writing connections
    int request_timeout_s = 10;  // TLS handshake, head and body, all told
    int write_timeout_s = 5;
    int keep_alive_timeout_s = 5;
    int keep_alive_max_requests = 1000;
    int max_connections_per_address = 256;  // 0: no cap
    TrustedProxies trusted_proxies;
    int max_connections = 10000;
    size_t max_body_bytes = 64 * 1024;
    bool access_log = false;
    // Both set: HTTPS with these PEM files; both empty: plain HTTP.
    std::string tls_certificate;
    std::string tls_key;
};

// Wraps a handler that works on the query string: a query that cannot be
// read (broken escape, repeated key), or a HEAD, is refused before the
// handler runs.
httplib::Server::Handler QueryHandler(std::function<Reply(const Query&)> handler);
// The same, for a handler that also learns the client's address.
httplib::Server::Handler AddressedQueryHandler(
    std::function<Reply(const Query& query, const std::string& address)> handler);
void SendReply(const Reply& reply, httplib::Response& res);

// The same for a form-encoded POST body; the handler also learns the
// client's address.
httplib::Server::HandlerWithContentReader FormHandler(
    std::function<Reply(const Query& form, const std::string& address)> handler);

// A POST handler that gets its whole body. httplib itself refuses a
// form-encoded body past 8 KiB, before any plain handler and whatever the
// body limit; a body read this way is held to the body limit alone.
httplib::Server::HandlerWithContentReader BodyHandler(
    std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>
        handler);

class ConnectionLoop;

class HttpServer {
  public:
    explicit HttpServer(HttpOptions options);
    ~HttpServer();

    void Add(std::unique_ptr<ServiceModule> module);

    // Binds and serves on a background thread; false with `error` set when the
    // address cannot be bound.
    bool Start(std::string* error);
    // Serves on the calling thread until Stop() (from another thread).
    bool Run(std::string* error);
    // Stops accepting at once; the requests already begun are answered.
    void Stop();
    int port() const { return port_; }
    bool tls() const { return !options_.tls_certificate.empty(); }
    // The connections held open now (0 before Start).
    int open_connections() const;

  private:
    class Router;
    bool Bind(std::string* error);

    HttpOptions options_;
    // The routes and handlers of every service; it never touches a socket.
    std::unique_ptr<Router> router_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> tls_context_;
    std::unique_ptr<ConnectionLoop> loop_;
    std::vector<std::unique_ptr<ServiceModule>> modules_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace pellumo::server
