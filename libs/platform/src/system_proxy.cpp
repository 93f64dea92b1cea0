/*
 * Decides which proxy, if any, a destination should use. A destination is reduced to scheme class,
 * host and port, then tested against the bypass list, and only then matched with a proxy setting.
 * The environment is asked first, and desktop settings count only when it leaves the question
 * open. The resulting route is finally narrowed to what the HTTP client can use, and another kind
 * of proxy becomes an error rather than a direct connection.
 */
#include "orvane/platform/system_proxy.hpp"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <fmt/format.h>

namespace orvane::platform {

namespace {

bool is_proxy_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_proxy_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_proxy_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Accepts decimal digits only, from 0 to 65535. Text such as "80x", "+80" or "65536" gives none,
// because the whole text must be consumed and the value must fit.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// An IP address as bytes (4 or 16); none for anything else (a scope suffix included).
std::optional<std::vector<std::uint8_t>> ip_bytes(std::string_view text) {
    // A scoped address such as "fe80::1%eth0" is refused here because the bytes returned have no
    // place for the scope.
    if (text.empty() || text.find('%') != std::string_view::npos) return std::nullopt;
    const std::string address(text);
    boost::system::error_code error;
    const auto v4 = boost::asio::ip::make_address_v4(address, error);
    if (!error) {
        const auto bytes = v4.to_bytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    const auto v6 = boost::asio::ip::make_address_v6(address, error);
    if (!error) {
        const auto bytes = v6.to_bytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

bool same_prefix(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, unsigned bits) {
    if (a.size() != b.size() || bits > a.size() * 8) return false;
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned mask = 0x80u >> (i % 8);
        if ((a[i / 8] & mask) != (b[i / 8] & mask)) return false;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    // Four characters for every started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
    // EVP_EncodeBlock also writes a terminating zero after them, which lands on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
    return out;
}

// The value of a Basic Proxy-Authorization header for `user` and `password`.
std::string basic_authorization(std::string_view user, std::string_view password) {
    return "Basic " + base64(fmt::format("{}:{}", user, password));
}

// A route's address as it may be logged: its scheme, host (an IPv6 one in brackets) and port,
// never its credential.
std::string route_uri(const ProxyRoute& route) {
    const bool ipv6 = route.host.find(':') != std::string::npos;
    return fmt::format("{}://{}{}{}{}", route.scheme, ipv6 ? "[" : "", route.host, ipv6 ? "]" : "",
                       route.port ? fmt::format(":{}", *route.port) : std::string());
}

// Splits one no_proxy entry into its host part and optional port.
struct Entry {
    std::string_view host;
    std::optional<std::uint16_t> port;
    bool valid = true;
};

// The entry must not be empty, since its first character is read at once; no_proxy_matches skips
// empty ones. The returned host is a view into the entry's text.
Entry split_entry(std::string_view entry) {
    Entry out;
    if (entry.front() == '[') {
        const std::size_t close = entry.find(']');
        // An unclosed bracket invalidates the entry, so it matches nothing.
        if (close == std::string_view::npos) return Entry{{}, {}, false};
        out.host = entry.substr(1, close - 1);
        const std::string_view rest = entry.substr(close + 1);
        if (!rest.empty()) {
            // After the bracket only a colon and a valid port may follow: "[::1]:8080" gives host
            // "::1" and port 8080.
            if (rest.front() != ':' || !(out.port = parse_port(rest.substr(1)))) out.valid = false;
        }
        return out;
    }
    const std::size_t colon = entry.find(':');
    // Exactly one colon separates a host from a port, as in "example.com:8080". Two or more mean a
    // bare IPv6 address, which can carry a port only in brackets.
    if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos) {
        out.host = entry.substr(0, colon);
        if (!(out.port = parse_port(entry.substr(colon + 1)))) out.valid = false;
        return out;
    }
    out.host = entry;  // a name, or a bare IPv6 address (possibly with /bits)
    return out;
}

// Tries the forms from most to least specific: the lone star, a network with a prefix length, a
// single address, then a domain name. Names are not resolved, so a host given by name never
// matches an address or network entry.
bool entry_matches(std::string_view entry, std::string_view host, std::uint16_t port) {
    if (entry == "*") return true;
    const Entry parts = split_entry(entry);
    if (!parts.valid || parts.host.empty()) return false;
    // An entry without a port applies to every port.
    if (parts.port && *parts.port != port) return false;

    const auto host_ip = ip_bytes(host);
    const std::size_t slash = parts.host.find('/');
    if (slash != std::string_view::npos) {
        const auto network = ip_bytes(parts.host.substr(0, slash));
        unsigned bits = 0;
        const std::string_view bits_text = parts.host.substr(slash + 1);
        const auto [end, ec] = std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), bits);
        // A prefix length that is missing or has trailing text rejects the entry; one too large
        // for the address is rejected by same_prefix.
        if (!network || !host_ip || ec != std::errc() || end != bits_text.data() + bits_text.size()) return false;
        return same_prefix(*network, *host_ip, bits);
    }
    // Comparing bytes rather than text lets different spellings of one IPv6 address match, such as
    // "::1" and "0:0:0:0:0:0:0:1".
    if (const auto entry_ip = ip_bytes(parts.host)) return host_ip && *entry_ip == *host_ip;

    std::string_view name = parts.host;
    // "*.example.com", ".example.com" and "example.com" all end up as the same name, which covers
    // the domain itself and its subdomains.
    if (name.starts_with("*.")) name.remove_prefix(2);
    if (name.starts_with('.')) name.remove_prefix(1);
    if (name.empty()) return false;
    const std::string lower_host = to_lower(host);
    const std::string lower_name = to_lower(name);
    // The character before the suffix must be a dot: "a.example.com" matches "example.com", but
    // "badexample.com" has a "d" at index 14 - 11 - 1 = 2 and does not.
    return lower_host == lower_name ||
           (lower_host.size() > lower_name.size() && lower_host.ends_with(lower_name) &&
            lower_host[lower_host.size() - lower_name.size() - 1] == '.');
}

}  // namespace

ProxyRoute parse_proxy_setting(std::string_view value) {
    value = trim(value);
    std::string text(value);
    if (text.find("://") == std::string::npos) text = "http://" + text;
    ProxyRoute route;
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed || !parsed->has_authority()) {
        route.uri = std::string(value);
        return route;
    }
    const boost::urls::url_view& url = *parsed;
    route.scheme = to_lower(url.scheme());
    route.host = url.host_address();
    if (url.has_port()) {
        route.port = parse_port(url.port());
        if (!route.port) {
            route.uri = std::string(value);
            // Scheme and host were already filled in, and must be emptied so that a bad port looks
            // like any other unreadable setting.
            route.scheme.clear();
            route.host.clear();
            return route;
        }
    }
    if (url.has_userinfo()) route.authorization = basic_authorization(url.user(), url.password());
    route.uri = route_uri(route);
    return route;
}

bool no_proxy_matches(std::string_view no_proxy, std::string_view host, std::uint16_t port) {
    // Entries are compared without brackets, so an IPv6 host loses its own first.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::size_t start = 0;
    while (start < no_proxy.size()) {
        // Commas and white space both separate entries; neighbouring separators produce empty
        // entries, which are skipped.
        std::size_t end = start;
        while (end < no_proxy.size() && no_proxy[end] != ',' && !is_proxy_space(no_proxy[end])) ++end;
        const std::string_view entry = no_proxy.substr(start, end - start);
        if (!entry.empty() && entry_matches(entry, host, port)) return true;
        start = end + 1;
    }
    return false;
}

namespace {

// The parts of a destination the lookups need.
struct Destination {
    bool https = false;
    std::string host;
    std::uint16_t port = 0;
};

std::optional<Destination> parse_destination(std::string_view destination) {
    auto parsed = boost::urls::parse_uri(destination);
    if (!parsed || !parsed->has_authority()) return std::nullopt;
    const std::string scheme = to_lower(parsed->scheme());
    // WebSocket schemes share the proxy choice and default port of their HTTP counterparts: wss
    // goes with https and 443, ws with http and 80.
    const bool https = scheme == "https" || scheme == "wss";
    const bool http = scheme == "http" || scheme == "ws";
    if (!https && !http) return std::nullopt;
    Destination out;
    out.https = https;
    out.host = parsed->host_address();
    out.port = https ? 443 : 80;
    if (parsed->has_port()) {
        const auto explicit_port = parse_port(parsed->port());
        if (!explicit_port) return std::nullopt;
        out.port = *explicit_port;
    }
    return out;
}

std::string joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& entry : entries) {
        if (!out.empty()) out += ',';
        out += entry;
    }
    return out;
}

// None when the host is blank, which lets desktop_proxy_route fall through to the next server.
std::optional<ProxyRoute> server_route(const DesktopProxySettings::Server& server) {
    const std::string host(trim(server.host));
    if (host.empty()) return std::nullopt;
    ProxyRoute route;
    route.scheme = to_lower(server.scheme);
    route.host = host.size() >= 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    // Port 0 stands for no port, so it is left out of the route and its address.
    if (server.port != 0) route.port = server.port;
    route.uri = route_uri(route);
    if (server.user && !server.user->empty()) route.authorization = basic_authorization(*server.user, server.password);
    return route;
}

}  // namespace

// None means the environment has no say, because no variable is set or the destination is not a
// readable HTTP or WebSocket address. A decision without a route means a direct connection, and
// callers must keep the two apart.
std::optional<ProxyDecision> environment_proxy_decision(const Environment& environment, std::string_view destination) {
    const auto target = parse_destination(destination);
    if (!target) return std::nullopt;

    // The first variable of `names` that holds more than white space.
    const auto first_set = [&](std::initializer_list<std::string_view> names) -> std::optional<std::string> {
        for (const std::string_view name : names) {
            auto value = environment.get(name);
            // A blank variable counts as unset, so the search moves on to the next name; a
            // lower-case name wins over its upper-case twin.
            if (value && !trim(*value).empty()) return value;
        }
        return std::nullopt;
    };

    // The bypass list comes first and wins over any proxy variable.
    if (const auto no_proxy = first_set({"no_proxy", "NO_PROXY"});
        no_proxy && no_proxy_matches(*no_proxy, target->host, target->port)) {
        return ProxyDecision{};
    }
    const auto setting = target->https ? first_set({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                                       : first_set({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
    if (!setting) return std::nullopt;
    return ProxyDecision{parse_proxy_setting(*setting)};
}

EnvironmentSystemProxy::EnvironmentSystemProxy(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

std::optional<ProxyRoute> EnvironmentSystemProxy::lookup(std::string_view destination) const {
    auto decision = environment_proxy_decision(*environment_, destination);
    if (!decision) return std::nullopt;
    return std::move(decision->route);
}

std::optional<ProxyRoute> desktop_proxy_route(const DesktopProxySettings& settings, std::string_view destination) {
    if (settings.mode != DesktopProxySettings::Mode::Manual) return std::nullopt;
    const auto target = parse_destination(destination);
    if (!target) return std::nullopt;
    const bool listed = no_proxy_matches(joined(settings.ignore_hosts), target->host, target->port);
    // The reversed flag turns the list from hosts that bypass the proxy into the only hosts that
    // use it. With the flag set, a listed host goes on and an unlisted one connects directly.
    if (listed != settings.ignore_hosts_reversed) return std::nullopt;
    // The server for the destination's scheme is preferred, and the SOCKS server is used only when
    // that one has no host.
    if (auto route = server_route(target->https ? settings.https : settings.http)) return route;
    return server_route(settings.socks);
}

DesktopSystemProxy::DesktopSystemProxy(std::shared_ptr<const Environment> environment, DesktopProxyReader desktop)
    : environment_(std::move(environment)), desktop_(std::move(desktop)) {}

std::optional<ProxyRoute> DesktopSystemProxy::lookup(std::string_view destination) const {
    // Any environment decision ends the lookup, including a direct one, so a no_proxy match is not
    // overridden by the desktop's proxy.
    if (auto decision = environment_proxy_decision(*environment_, destination)) return std::move(decision->route);
    if (!desktop_) return std::nullopt;
    // Read anew on each lookup that gets this far; nothing is cached here.
    const auto settings = desktop_();
    if (!settings) return std::nullopt;
    return desktop_proxy_route(*settings, destination);
}

// An empty optional means connect directly: no proxy source, a URL that does not parse, a loopback
// host, or no route. A route the client cannot use is an error.
Result<std::optional<net::HttpProxy>, net::NetError> http_proxy_for(const SystemProxy* proxy, std::string_view url) {
    if (!proxy) return std::optional<net::HttpProxy>();
    auto parsed = net::parse_net_url(url);
    // A URL the client refuses goes to the client, which says why.
    if (!parsed || net::is_loopback_host(parsed->host)) return std::optional<net::HttpProxy>();
    // Only the scheme and authority are passed on, so the request's path and query stay out of the
    // proxy lookup.
    const std::string lookup_uri =
        fmt::format("{}://{}/", parsed->is_tls() ? "https" : "http", net::connect_authority(*parsed));
    const auto route = proxy->lookup(lookup_uri);
    if (!route) return std::optional<net::HttpProxy>();
    // Catches https and SOCKS proxies, and also unreadable settings, whose scheme is empty.
    if (route->scheme != "http" || route->host.empty()) {
        net::NetError error;
        error.stage = net::NetStage::Proxy;
        error.kind = net::NetErrorKind::NotAllowed;
        error.detail = "HTTPS requests require an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy";
        return fail(std::move(error));
    }
    // A proxy without a port gets 80, the default of the http scheme.
    return std::optional<net::HttpProxy>(
        net::HttpProxy{.host = route->host, .port = route->port.value_or(80), .authorization = route->authorization});
}

net::HttpProxyLookup http_proxy_lookup(std::shared_ptr<const SystemProxy> proxy) {
    // The closure shares ownership, so the proxy source lives as long as any copy of the lookup; a
    // null source is allowed and means no proxy.
    return [proxy = std::move(proxy)](std::string_view url) { return http_proxy_for(proxy.get(), url); };
}

}  // namespace orvane::platform
