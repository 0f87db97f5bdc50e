// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellumo::server {

struct LoopOptions {
    // A new connection has this long for its TLS handshake and its first
    // request, head and body; each later request this long from its first
    // byte. Not per read: a byte now and then does not buy more time.
    std::chrono::milliseconds request_timeout{10000};
    // How long a connection may wait, idle, for its next request.
    std::chrono::milliseconds keep_alive_timeout{5000};
    // How long a client may take to read an answer.
    std::chrono::milliseconds write_timeout{5000};
    size_t max_head_bytes = 16 * 1024;
    size_t max_body_bytes = 64 * 1024;
    int keep_alive_max_requests = 1000;
    // Open connections from one address (an IPv6 /64 counts as one); 0: no cap.
    int max_connections_per_address = 256;
    // Open connections in all; also kept under the file-descriptor limit.
    int max_connections = 10000;
    int threads = 64;
    // Event-loop threads reading and writing connections.
    int io_threads = 4;
};

// The body of a refusal made before any handler ran: "Failed", as every
// error of the score centre says, but for a form, whose answer the game shows
// as it stands (account and games services): a message of the language files.
std::string RefusalBody(int status, bool form);

struct Peer {
    std::string address;
    int port = 0;
    std::string local_address;
    int local_port = 0;
};

// What a worker made of one whole request.
struct Answer {
    std::string bytes;
    bool close = false;  // close the connection once it is sent
};

// Runs on a worker with exactly one whole request; `last` says the
// connection closes after this answer.
using RequestHandler =
    std::function<Answer(const std::string& request, const Peer& peer, bool last)>;

// Accepts connections and reads each request, head and body, under one
// deadline on a few epoll threads, so that a slow or idle client costs a
// few bytes of memory and never a worker; the workers only ever see whole
// requests. TLS is done here too, with non-blocking OpenSSL. A worker writes
// a plain connection's answer itself when the socket takes it at once; the
// rest (TLS, what the socket would not take, closing) goes back to the loop.
class ConnectionLoop {
  public:
    // `tls` may be null (plain HTTP); it must outlive the loop.
    ConnectionLoop(LoopOptions options, RequestHandler handler, SSL_CTX* tls);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // port 0: any free port. False with `error` set when it cannot listen.
    bool Listen(const std::string& host, int port, std::string* error);
    int port() const { return port_; }
    // Serves until Stop(): then it stops accepting at once, closes idle
    // connections, and returns once the requests already begun are
    // answered (or have run out of time).
    void Run();
    void Stop();  // from any thread
    // The connection cap in force (the configured one, lowered to fit the
    // file-descriptor limit).
    int max_connections() const;
    // The connections held open now, over every loop: what the caps count.
    int open_connections() const;

  private:
    struct Shared;
    class Shard;
    std::unique_ptr<Shared> shared_;
    // Event loops of their own, each on its own thread, sharing the
    // listening socket, the caps and the workers.
    std::vector<std::unique_ptr<Shard>> shards_;
    int port_ = 0;
};

}  // namespace pellumo::server
