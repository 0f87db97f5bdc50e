// SPDX-License-Identifier: Apache-2.0
#pragma once

// Raw loopback clients for the server's connection tests and its benchmark:
// connections that can come from several loopback addresses (127.0.0.2 ...)
// as they would from several machines.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace pellumo::testing {

// A blocking TCP connection from `source` (a loopback address) to the server
// on 127.0.0.1; -1 when it cannot be made. `receive_buffer` (bytes, 0: the
// system's) bounds what the server can send before this side reads.
inline int ConnectFrom(const char* source, int port, int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receive_buffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

inline void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// Everything the server sends within `seconds`, up to the end of one answer
// (by its Content-Length; an interim "100 Continue" before it is kept) or the
// connection's end.
inline std::string ReadAnswer(int fd, double seconds = 10) {
    using Steady = std::chrono::steady_clock;
    static const std::string kInterim = "HTTP/1.1 100 Continue\r\n\r\n";
    std::string got;
    const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const size_t begin = got.rfind(kInterim, 0) == 0 ? kInterim.size() : 0;
        const size_t head = got.find("\r\n\r\n", begin);
        const size_t at = got.find("Content-Length: ", begin);
        if (head != std::string::npos && at != std::string::npos && at < head &&
            got.size() >= head + 4 + std::strtoul(got.c_str() + at + 16, nullptr, 10)) {
            return got;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0) return got;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) return got;
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return got;
        got.append(buffer, size_t(n));
    }
}

// True when the server has closed the connection (or reset it).
inline bool ClosedByServer(int fd, int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK) <= 0;
}

// Sends the start of a request head that never ends, one byte every
// `every` on each of `fds`, until it goes out of scope: the slowest client
// that still keeps its connection busy.
class Trickler {
  public:
    Trickler(std::vector<int> fds, std::chrono::milliseconds every)
        : fds_(std::move(fds)), thread_([this, every] { Run(every); }) {}
    ~Trickler() {
        go_on_ = false;
        thread_.join();
    }
    Trickler(const Trickler&) = delete;
    Trickler& operator=(const Trickler&) = delete;

  private:
    void Run(std::chrono::milliseconds every) {
        const std::string head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (size_t at = 0; go_on_; ++at) {
            const char byte = at < head.size() ? head[at] : 'a';
            for (int fd : fds_) ::send(fd, &byte, 1, MSG_NOSIGNAL);
            // Waits in short steps, so that it stops at once.
            for (auto waited = std::chrono::milliseconds(0); waited < every && go_on_;
                 waited += std::chrono::milliseconds(10)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    const std::vector<int> fds_;
    std::atomic<bool> go_on_{true};
    std::thread thread_;
};

}  // namespace pellumo::testing
