#include "server/http_server.h"

#include <sys/socket.h>

#include <chrono>

#include "server/server_log.h"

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
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        Query::Error error = Query::Error::kNone;
        // The target is still undecoded here, so Query does the unescaping itself and can report a
        // broken escape or a repeated key.
        const auto query = Query::Parse(QueryOfTarget(req.target), &error);
        if (!query) {
            // Any error but the two named reads as a broken escape, so a new Query::Error value
            // needs a branch of its own.
            const char* why = error == Query::Error::kDuplicateKey  ? "Failed: a key is repeated"
                              : error == Query::Error::kTooManyKeys ? "Failed: too many keys"
                                                                    : "Failed: broken escape";
            SendReply(Reply{400, why}, res);
            return;
        }
        SendReply(handler(*query), res);
    };
}

httplib::Server::Handler FormHandler(
    std::function<Reply(const Query& form, const std::string& address)> handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        Query::Error error = Query::Error::kNone;
        const auto form = Query::Parse(req.body, &error);
        if (!form) {
            SendReply(Reply{400, "Request refused"}, res);
            return;
        }
        // remote_addr is what BufferStream reports: the client that Serve worked out, which behind
        // a trusted proxy is not the connection's peer.
        SendReply(handler(*form, req.remote_addr), res);
    };
}

namespace {

std::unique_ptr<httplib::Server> NewServer(const HttpOptions& options) {
    if (options.tls_certificate.empty()) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(options.tls_certificate.c_str(),
                                                options.tls_key.c_str());
}

}  // namespace

HttpServer::HttpServer(HttpOptions options)
    : options_(std::move(options)), http_(NewServer(options_)) {
    const size_t threads = size_t(options_.threads > 0 ? options_.threads : 1);
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_tcp_nodelay(true);
    // httplib listens with a backlog of 5: a burst of new connections beyond
    // it overflows the kernel's accept queue and some of them are dropped
    // unanswered. Bind() widens it on the socket kept here.
    http_->set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listen_socket_ = sock;
    });
    http_->set_read_timeout(options_.read_timeout_s, 0);
    http_->set_write_timeout(options_.write_timeout_s, 0);
    http_->set_keep_alive_timeout(options_.keep_alive_timeout_s);
    http_->set_keep_alive_max_count(size_t(options_.keep_alive_max_requests));
    http_->set_payload_max_length(options_.max_body_bytes);
    http_->set_default_headers(
        {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Our own handlers always fill the body; this covers httplib's own
        // refusals (unknown address, oversized request ...) so that the game
        // sees "Failed" in every error.
        if (res.body.empty()) {
            res.set_content("Failed: HTTP " + std::to_string(res.status),
                            "text/plain; charset=utf-8");
        }
    });
    http_->set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            LogLine("pellumo-server: internal error while answering " +
                    RequestLogTarget(req.method, req.path));
            res.status = 500;
            res.set_content("Failed: internal error", "text/plain; charset=utf-8");
        });
    if (options_.access_log) {
        http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            request_read = std::chrono::steady_clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Called once the answer is written. A request refused before routing
        // (malformed, too long) has no start of its own: it counts as 0.
        http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            const auto now = std::chrono::steady_clock::now();
            const auto began =
                request_read == std::chrono::steady_clock::time_point{} ? now : request_read;
            request_read = {};
            LogLine(
                RequestLogLine(req.method, req.path, res.status,
                               std::chrono::duration_cast<std::chrono::microseconds>(now - began)));
        });
    }
}

HttpServer::~HttpServer() {
    Stop();
}

void HttpServer::Add(std::unique_ptr<ServiceModule> module) {
    module->Register(*http_);
    modules_.push_back(std::move(module));
}

bool HttpServer::Bind(std::string* error) {
    if (!http_->is_valid()) {
        if (error) {
            *error = "cannot use the TLS certificate " + options_.tls_certificate + " and key " +
                     options_.tls_key + " (missing, unreadable, or not a matching PEM pair)";
        }
        return false;
    }
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host);
        if (port_ <= 0) {
            if (error) *error = "cannot bind to " + options_.host;
            return false;
        }
    } else {
        if (!http_->bind_to_port(options_.host, options_.port)) {
            if (error) {
                *error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                         " (in use, or not an address of this machine)";
            }
            return false;
        }
        port_ = options_.port;
    }
    // listen() again on a listening socket only changes its backlog.
    if (listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
    return true;
}

bool HttpServer::Start(std::string* error) {
    if (!Bind(error)) return false;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Bounded wait for the accept loop, so a caller can send at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            if (error) *error = "the HTTP server did not start";
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool HttpServer::Run(std::string* error) {
    if (!Bind(error)) return false;
    return http_->listen_after_bind();
}

void HttpServer::Stop() {
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace pellumo::server
