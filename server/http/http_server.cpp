// SPDX-License-Identifier: Apache-2.0
#include "server/http/http_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "server/base/server_log.h"
#include "server/http/connection_loop.h"
#include "server/http/request_framing.h"

namespace pellumo::server {

namespace {

// When the request on this worker was read in full; httplib runs the routing
// and the logger of one request on the same worker thread.
thread_local std::chrono::steady_clock::time_point request_read;

}  // namespace

void SendReply(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type);
}

httplib::Server::Handler QueryHandler(std::function<Reply(const Query&)> handler) {
    return AddressedQueryHandler(
        [handler = std::move(handler)](const Query& query, const std::string&) {
            return handler(query);
        });
}

httplib::Server::Handler AddressedQueryHandler(
    std::function<Reply(const Query& query, const std::string& address)> handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // httplib routes HEAD to the GET handlers, and a HEAD may have no
        // effect: it would store a submission or take a guest name unseen.
        if (req.method == "HEAD") {
            res.set_header("Allow", "GET");
            SendReply(Reply{405, "Failed: GET only"}, res);
            return;
        }
        Query::Error error = Query::Error::kNone;
        const auto query = Query::Parse(QueryOfTarget(req.target), &error);
        if (!query) {
            const char* why = error == Query::Error::kDuplicateKey  ? "Failed: a key is repeated"
                              : error == Query::Error::kTooManyKeys ? "Failed: too many keys"
                                                                    : "Failed: broken escape";
            SendReply(Reply{400, why}, res);
            return;
        }
        SendReply(handler(*query, req.remote_addr), res);
    };
}

httplib::Server::HandlerWithContentReader BodyHandler(
    std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>
        handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& read) {
        // A multipart body would need a reader of its own: no client of ours
        // sends one.
        if (req.is_multipart_form_data()) {
            SendReply(Reply{400, "Request refused"}, res);
            return;
        }
        std::string body;
        // False only past the body limit, with the status set.
        if (!read([&](const char* data, size_t size) {
                body.append(data, size);
                return true;
            })) {
            return;
        }
        handler(req, body, res);
    };
}

httplib::Server::HandlerWithContentReader FormHandler(
    std::function<Reply(const Query& form, const std::string& address)> handler) {
    return BodyHandler([handler = std::move(handler)](const httplib::Request& req,
                                                      const std::string& body,
                                                      httplib::Response& res) {
        const auto form = Query::Parse(body);
        SendReply(form ? handler(*form, req.remote_addr) : Reply{400, "Request refused"}, res);
    });
}

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// One whole request, already read by the connection loop, in; the answer's
// bytes out.
class BufferStream : public httplib::Stream {
  public:
    BufferStream(const std::string& request, const Peer& peer, std::string& out)
        : request_(request), peer_(peer), out_(out) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, request_.size() - read_);
        std::memcpy(ptr, request_.data() + read_, n);
        read_ += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = peer_.address;
        port = peer_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = peer_.local_address;
        port = peer_.local_port;
    }
    // httplib answers 500 to a descriptor past select()'s limit; this
    // stream is never polled, so it names none.
    socket_t socket() const override { return 0; }

  private:
    const std::string& request_;
    const Peer& peer_;
    std::string& out_;
    size_t read_ = 0;
};

void FreeContext(SSL_CTX* context) {
    if (context) SSL_CTX_free(context);
}

SSL_CTX* NewTlsContext(const HttpOptions& options) {
    if (options.tls_certificate.empty()) return nullptr;
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(context, options.tls_certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, options.tls_key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace

// httplib's routing, handlers and response writing, fed by our own loop.
class HttpServer::Router : public httplib::Server {
  public:
    explicit Router(TrustedProxies proxies) : proxies_(std::move(proxies)) {}
    Answer Serve(const std::string& request, const Peer& peer, bool last) {
        Answer answer;
        Peer client = peer;
        if (!proxies_.empty()) {
            client.address = proxies_.ClientOf(
                peer.address, std::string_view(request).substr(0, request.find("\r\n\r\n")));
        }
        // httplib would honour any number of overlapping ranges on any
        // answer, each one in full; it never sees them, and the pages read
        // them back (ChooseRange) as plain headers.
        std::string without;
        std::vector<std::string> ranges;
        const bool ranged = TakeHeader(request, "Range", &without, &ranges);
        BufferStream stream(ranged ? without : request, client, answer.bytes);
        bool closed = false;
        const bool ok = process_request(stream, last, closed, [&](httplib::Request& req) {
            for (std::string& range : ranges) req.headers.emplace("Range", std::move(range));
        });
        // The loop has sent its own "100 Continue" while the body came in.
        if (answer.bytes.compare(0, kContinue.size(), kContinue) == 0) {
            answer.bytes.erase(0, kContinue.size());
        }
        answer.close = closed || !ok;
        return answer;
    }

  private:
    const TrustedProxies proxies_;
};

HttpServer::HttpServer(HttpOptions options)
    : options_(std::move(options)),
      router_(std::make_unique<Router>(options_.trusted_proxies)),
      tls_context_(NewTlsContext(options_), FreeContext) {
    auto& http = *router_;
    // Used only for the Keep-Alive header it writes; the loop enforces them.
    http.set_keep_alive_timeout(options_.keep_alive_timeout_s);
    http.set_keep_alive_max_count(size_t(options_.keep_alive_max_requests));
    http.set_payload_max_length(options_.max_body_bytes);
    http.set_default_headers(
        {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Our own handlers always fill the body; this covers httplib's own
        // refusals (unknown address, oversized request ...) so that the game
        // sees "Failed" in every error, or for a form a message it can show.
        if (res.body.empty()) {
            res.set_content(
                RefusalBody(res.status, IsFormType(req.get_header_value("Content-Type"))),
                "text/plain; charset=utf-8");
        }
    });
    http.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            LogLine("pellumo-server: internal error while answering " +
                    RequestLogTarget(req.method, req.path));
            res.status = 500;
            res.set_content("Failed: internal error", "text/plain; charset=utf-8");
        });
    if (options_.access_log) {
        http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            request_read = std::chrono::steady_clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Called once the answer is written. A request refused before routing
        // (malformed, too long) has no start of its own: it counts as 0.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            const auto now = std::chrono::steady_clock::now();
            const auto began =
                request_read == std::chrono::steady_clock::time_point{} ? now : request_read;
            request_read = {};
            LogLine(
                RequestLogLine(req.method, req.path, res.status,
                               std::chrono::duration_cast<std::chrono::microseconds>(now - began)));
        });
    }
    LoopOptions loop;
    loop.request_timeout = std::chrono::seconds(options_.request_timeout_s);
    loop.keep_alive_timeout = std::chrono::seconds(options_.keep_alive_timeout_s);
    loop.write_timeout = std::chrono::seconds(options_.write_timeout_s);
    loop.max_body_bytes = options_.max_body_bytes;
    loop.keep_alive_max_requests = options_.keep_alive_max_requests;
    loop.max_connections_per_address = options_.max_connections_per_address;
    loop.max_connections = options_.max_connections;
    loop.threads = options_.threads;
    loop.io_threads = options_.io_threads;
    loop_ = std::make_unique<ConnectionLoop>(
        loop,
        [router = router_.get()](const std::string& request, const Peer& peer, bool last) {
            return router->Serve(request, peer, last);
        },
        tls_context_.get());
}

HttpServer::~HttpServer() {
    Stop();
    // The workers run the routes: they end before the router does.
    loop_.reset();
}

void HttpServer::Add(std::unique_ptr<ServiceModule> module) {
    module->Register(*router_);
    modules_.push_back(std::move(module));
}

bool HttpServer::Bind(std::string* error) {
    if (tls() && !tls_context_) {
        if (error) {
            *error = "cannot use the TLS certificate " + options_.tls_certificate + " and key " +
                     options_.tls_key + " (missing, unreadable, or not a matching PEM pair)";
        }
        return false;
    }
    if (!loop_->Listen(options_.host, options_.port, error)) return false;
    port_ = loop_->port();
    return true;
}

bool HttpServer::Start(std::string* error) {
    if (!Bind(error)) return false;
    thread_ = std::thread([this] { loop_->Run(); });
    return true;
}

bool HttpServer::Run(std::string* error) {
    if (!Bind(error)) return false;
    loop_->Run();
    return true;
}

void HttpServer::Stop() {
    if (loop_) loop_->Stop();
    if (thread_.joinable()) thread_.join();
}

int HttpServer::open_connections() const {
    return loop_ ? loop_->open_connections() : 0;
}

}  // namespace pellumo::server
