// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellumo::server {

// The text form of an IPv4 or IPv6 address as this server writes it
// (inet_ntop's), or nothing when `text` is not one.
std::optional<std::string> CanonicalAddress(std::string_view text);

// Behind a proxy every connection comes from the proxy, so limits and bans
// by address would count all players as one. The proxies named here are
// believed about who their client is: the last address of the last
// X-Forwarded-For header, the one the proxy in front appended itself.
// Whatever a client wrote there before it is never believed, and neither is
// the header from anybody else.
class TrustedProxies {
  public:
    TrustedProxies() = default;
    // Addresses separated by commas or spaces; nothing with `error` naming
    // the first that is not an IP address.
    static std::optional<TrustedProxies> Parse(std::string_view list, std::string* error);

    bool empty() const { return addresses_.empty(); }
    const std::vector<std::string>& addresses() const { return addresses_; }
    // On one machine every local process reaches a loopback port as the
    // proxy does, so its address proves nothing there. With a key, a request
    // is the proxy's only when it also carries the key in X-Proxy-Key, a
    // header the proxy sets itself, replacing any a client sent.
    void set_key(std::string key) { key_ = std::move(key); }
    const std::string& key() const { return key_; }
    // The client behind `peer`: `peer` itself unless it is a trusted proxy
    // whose request `head` names one.
    std::string ClientOf(const std::string& peer, std::string_view head) const;

  private:
    std::vector<std::string> addresses_;
    std::string key_;
};

// The last address of the last X-Forwarded-For header of a request head;
// nothing when there is none or it is not an IP address.
std::optional<std::string> LastForwardedFor(std::string_view head);

}  // namespace pellumo::server
