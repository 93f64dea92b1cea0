// The system's HTTP proxy settings: which proxy, if any, a connection to a destination takes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"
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

// What the proxy variables say about one destination: the proxy they name, or direct because
// no_proxy / NO_PROXY excludes it; none when no variable applies to it (no proxy variable for
// its scheme, and no exclusion), so that another source may decide. Read as
// EnvironmentSystemProxy reads them.
struct ProxyDecision {
    std::optional<ProxyRoute> route;  // none: direct
};
std::optional<ProxyDecision> environment_proxy_decision(const Environment& environment, std::string_view destination);

// The desktop's own proxy setting, as the desktop's settings store keeps it (GNOME's
// "org.gnome.system.proxy", KDE's "kioslaverc"): the stand-in here of the per-user Internet
// Settings of Windows.
struct DesktopProxySettings {
    enum class Mode : std::uint8_t {
        None,       // no proxy
        Manual,     // the servers below
        Automatic,  // a configuration script (PAC) or its discovery: not evaluated, so direct
    };
    struct Server {
        std::string scheme = "http";  // "http", or "socks" for the SOCKS server
        std::string host;             // empty: not set
        std::uint16_t port = 0;       // 0: the scheme's default
        // Sent as a Basic Proxy-Authorization when set.
        std::optional<std::string> user;
        std::string password;

        friend bool operator==(const Server&, const Server&) = default;
    };
    Mode mode = Mode::None;
    Server http;   // for http and ws destinations
    Server https;  // for https and wss destinations
    Server socks;  // for any destination whose own server is not set
    // Destinations that go direct, in no_proxy_matches' forms ("localhost", "*.corp", "10.0.0.0/8").
    std::vector<std::string> ignore_hosts;
    // The list names the only destinations that take the proxy (KDE's "ReversedException").
    bool ignore_hosts_reversed = false;

    friend bool operator==(const DesktopProxySettings&, const DesktopProxySettings&) = default;
};

// The proxy the desktop's setting gives `destination` (an absolute http, https, ws or wss URI);
// none for a direct connection.
std::optional<ProxyRoute> desktop_proxy_route(const DesktopProxySettings& settings, std::string_view destination);

// Reads the desktop's setting afresh; none when the desktop keeps none (or it cannot be read).
using DesktopProxyReader = std::function<std::optional<DesktopProxySettings>()>;

// The lookup the program uses: the proxy variables decide first (a proxy variable for the
// destination's scheme, or a no_proxy exclusion of it); where none applies, the desktop's own
// setting decides. Both are read afresh at every call.
class DesktopSystemProxy final : public SystemProxy {
public:
    DesktopSystemProxy(std::shared_ptr<const Environment> environment, DesktopProxyReader desktop);
    std::optional<ProxyRoute> lookup(std::string_view destination) const override;

private:
    std::shared_ptr<const Environment> environment_;
    DesktopProxyReader desktop_;
};

// The system's lookup for this process: the process environment's proxy variables and this
// desktop's settings store (GNOME's through GSettings, KDE's kioslaverc when XDG_CURRENT_DESKTOP
// names KDE). Shared; any thread.
std::shared_ptr<const SystemProxy> system_proxy();

// This desktop's proxy setting as its settings store holds it now; none when it keeps none.
std::optional<DesktopProxySettings> read_desktop_proxy_settings(const Environment& environment);

// The tunnel an HTTP client takes to `url` (http or https): none for a direct connection (a
// loopback host always goes direct, and so does a destination the lookup leaves direct); the
// proxy when the lookup names an http one. Fails (stage Proxy) with "HTTPS requests require an
// HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy" when it names another kind.
Result<std::optional<net::HttpProxy>, net::NetError> http_proxy_for(const SystemProxy* proxy, std::string_view url);

// `proxy`'s http_proxy_for as the HTTP client's lookup (net::TlsClientConfig::with_proxy_lookup).
net::HttpProxyLookup http_proxy_lookup(std::shared_ptr<const SystemProxy> proxy);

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
