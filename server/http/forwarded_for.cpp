// SPDX-License-Identifier: Apache-2.0
#include "server/http/forwarded_for.h"

#include <arpa/inet.h>

#include <algorithm>

#include "common/text.h"
#include "server/base/validation.h"

namespace pellumo::server {

std::optional<std::string> CanonicalAddress(std::string_view text) {
    // A copy, since inet_pton needs a terminating NUL and a view need not have one.
    const std::string address(common::Trim(text));
    char buffer[INET6_ADDRSTRLEN] = {};
    in_addr v4;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return std::string(inet_ntop(AF_INET, &v4, buffer, sizeof buffer));
    in6_addr v6;
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return std::nullopt;
    // An IPv4 client of an IPv6 socket: written the way the loop writes it.
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return std::string(inet_ntop(AF_INET, &v6.s6_addr[12], buffer, sizeof buffer));
    return std::string(inet_ntop(AF_INET6, &v6, buffer, sizeof buffer));
}

std::optional<TrustedProxies> TrustedProxies::Parse(std::string_view list, std::string* error) {
    TrustedProxies proxies;
    size_t at = 0;
    while (at < list.size()) {
        // Without the min, the last item would end at npos, and end + 1 would wrap to 0 and start
        // the list again.
        const size_t end = std::min(list.find_first_of(", \t", at), list.size());
        const std::string_view item = list.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        auto address = CanonicalAddress(item);
        if (!address) {
            if (error) *error = std::string(item) + " is not an IP address";
            return std::nullopt;
        }
        proxies.addresses_.push_back(*address);
    }
    return proxies;
}

namespace {

// The value of the last header `name` (in lower case) of a request head.
std::optional<std::string_view> LastHeader(std::string_view head, std::string_view name) {
    std::optional<std::string_view> last;
    size_t at = head.find("\r\n");  // past the request line
    // `at` stands on the CRLF before the line to be read, so each line's own CRLF leads to the
    // next.
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const size_t start = at + 2;
        const size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string_view line = head.substr(start, end - start);
        if (line.empty()) break;  // the end of the head
        const size_t colon = line.find(':');
        // A colon exactly at name.size() also proves the line long enough for the comparison; a
        // line without a colon gives npos and fails here.
        if (colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
            })) {
            last = line.substr(colon + 1);
        }
        at = end == head.size() ? std::string_view::npos : end;
    }
    return last;
}

}  // namespace

std::optional<std::string> LastForwardedFor(std::string_view head) {
    const auto last = LastHeader(head, "x-forwarded-for");
    if (!last) return std::nullopt;
    const size_t comma = last->rfind(',');
    return CanonicalAddress(comma == std::string_view::npos ? *last : last->substr(comma + 1));
}

std::string TrustedProxies::ClientOf(const std::string& peer, std::string_view head) const {
    // An exact string match: `peer` must be spelled as CanonicalAddress writes it.
    if (addresses_.empty() ||
        std::find(addresses_.begin(), addresses_.end(), peer) == addresses_.end()) {
        return peer;
    }
    // With a key set, a missing or different one leaves the request counted under the peer's own
    // address; it is not refused here.
    if (!key_.empty()) {
        const auto key = LastHeader(head, "x-proxy-key");
        if (!key || !ConstantTimeEquals(common::Trim(*key), key_)) return peer;
    }
    // A proxy's own request (its health check) names nobody: it is the proxy's.
    return LastForwardedFor(head).value_or(peer);
}

}  // namespace pellumo::server
