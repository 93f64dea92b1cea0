// The system's HTTP proxy settings: which proxy, if any, a connection to a destination takes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/platform/environment.hpp"

namespace orvane::platform {

// The proxy a lookup chose for one destination.
struct ProxyRoute {
    // The proxy without its user information, as it may be logged: "http://127.0.0.1:3128".
    // A setting that does not parse is kept here as written (user information and all), with
    // `scheme` and `host` empty, so the caller refuses it instead of silently going direct.
    std::string uri;
    // Lower case; "http" when the setting names no scheme ("proxy.corp:3128").
    std::string scheme;
    std::string host;  // without square brackets; empty when the setting has none
    std::optional<std::uint16_t> port;
    // "Basic " and the base64 of "user:password" (both percent-decoded) when the setting
    // carries user information.
    std::optional<std::string> authorization;

    friend bool operator==(const ProxyRoute&, const ProxyRoute&) = default;
};

class SystemProxy {
public:
    virtual ~SystemProxy() = default;
    // The proxy for `destination`, an absolute URI such as "https://svc.test:443/"; none for
    // a direct connection (also for a destination that does not parse). Reads the settings
    // afresh at every call, so a proxy switched on or off applies to the next connection.
    // Any thread.
    virtual std::optional<ProxyRoute> lookup(std::string_view destination) const = 0;
};

// The proxy environment variables, each in lower case first, then upper case; a variable that
// is empty (or only white space) counts as unset:
//   https destinations: https_proxy, HTTPS_PROXY, then all_proxy, ALL_PROXY;
//   http destinations:  http_proxy, HTTP_PROXY, then all_proxy, ALL_PROXY;
//   no_proxy, NO_PROXY: destinations that go direct (see no_proxy_matches).
// Other schemes go direct.
class EnvironmentSystemProxy final : public SystemProxy {
public:
    explicit EnvironmentSystemProxy(std::shared_ptr<const Environment> environment);
    std::optional<ProxyRoute> lookup(std::string_view destination) const override;

private:
    std::shared_ptr<const Environment> environment_;
};

// The in-memory double: the same answer for every destination.
class FixedSystemProxy final : public SystemProxy {
public:
    explicit FixedSystemProxy(std::optional<ProxyRoute> route = std::nullopt) : route_(std::move(route)) {}
    std::optional<ProxyRoute> lookup(std::string_view) const override { return route_; }

private:
    std::optional<ProxyRoute> route_;
};

// Reads one proxy setting such as "http://user:pw@proxy.corp:3128" or "proxy.corp:3128".
ProxyRoute parse_proxy_setting(std::string_view value);

// Whether a no_proxy list excludes `host` (no brackets) on `port`. Entries are separated by
// commas and white space and compared without regard to ASCII case: "*" excludes everything;
// a name excludes itself and its subdomains (a leading "." or "*." is ignored); an IP address
// excludes that address; "address/bits" excludes a network; any entry may end in ":port"
// (IPv6 addresses then in brackets) to exclude that port only.
bool no_proxy_matches(std::string_view no_proxy, std::string_view host, std::uint16_t port);

}  // namespace orvane::platform
