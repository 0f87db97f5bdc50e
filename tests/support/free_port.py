#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A free loopback port for a server a test starts, printed when run.

It comes from below the range the kernel hands out as the local end of
outgoing connections: a port from that range, found free and let go, can be
taken by another test's connection in the moment before the server binds it,
and the server then cannot listen."""
import random
import socket

FIRST = 10000  # above the ports of well-known services


def outgoing_range():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(v) for v in f.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def free_port():
    low, _ = outgoing_range()
    for _ in range(1000):
        port = random.randrange(FIRST, low) if low > FIRST + 1000 else 0
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return s.getsockname()[1]
    raise OSError("no free loopback port below the outgoing range")


if __name__ == "__main__":
    print(free_port())
