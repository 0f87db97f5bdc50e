// SPDX-License-Identifier: Apache-2.0
#pragma once

// A free loopback port for a server a test starts, as free_port.py finds
// one: below the range the kernel hands out as the local end of outgoing
// connections. A server that stops and starts again on a port from that
// range can find it taken meanwhile by another test's connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace pellumo::testing {

inline int FreeLoopbackPort() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    constexpr int kFirst = 10000;  // above the ports of well-known services
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port =
            low > kFirst + 1000 ? std::uniform_int_distribution<int>(kFirst, low - 1)(random) : 0;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                           ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        ::close(fd);
        if (bound) return ntohs(address.sin_port);
    }
    return 0;
}

}  // namespace pellumo::testing
