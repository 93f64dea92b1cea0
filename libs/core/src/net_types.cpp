/*
 * Parses URLs for the network clients, decides which of them may go without TLS, and turns
 * NetError values into readable text. parse_net_url reduces a URL to scheme, bare host, port and
 * request target, and refuses what it cannot represent exactly. The other URL functions rely on
 * that form: host_header and connect_authority put brackets back around IPv6 hosts, and
 * check_plain_text_allowed looks at the scheme and host. URL failures all go through url_error, so
 * they share one stage and kind.
 */
#include "orvane/core/net/types.hpp"

#include <charconv>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <fmt/format.h>

#include "net_text.hpp"

namespace orvane::net {

namespace {

using detail::iequals;

NetError url_error(std::string text) {
    return detail::make_error(NetStage::Url, NetErrorKind::NotAllowed, std::move(text));
}

}  // namespace

// The switch has no default, so a compiler can warn when a new stage lacks a name. The return
// after it covers a value outside the enumerators.
std::string_view stage_name(NetStage stage) noexcept {
    switch (stage) {
        case NetStage::Setup: return "TLS set-up";
        case NetStage::Url: return "URL";
        case NetStage::Resolve: return "name resolution";
        case NetStage::Connect: return "connect";
        case NetStage::Tls: return "TLS handshake";
        case NetStage::Upgrade: return "WebSocket upgrade";
        case NetStage::Request: return "HTTP request";
        case NetStage::Response: return "HTTP response";
        case NetStage::Read: return "WebSocket read";
        case NetStage::Write: return "WebSocket write";
        case NetStage::Close: return "WebSocket close";
        case NetStage::Proxy: return "HTTP proxy";
    }
    return "network";
}

// Builds one line from the stage and kind, choosing the fields that kind uses: Refused shows the
// status and body, PeerClosed the close code, and most others the detail text.
std::string NetError::display() const {
    // Proxy errors carry a complete message in detail, so adding the stage would say it twice.
    if (stage == NetStage::Proxy) return detail;
    const std::string_view stage_text = stage_name(stage);
    switch (kind) {
        case NetErrorKind::TimedOut:
            return detail.empty() ? fmt::format("{} timed out", stage_text)
                                  : fmt::format("{} timed out ({})", stage_text, detail);
        case NetErrorKind::Certificate: return fmt::format("{} failed: certificate rejected ({})", stage_text, detail);
        case NetErrorKind::Refused:
            // An upgrade refused with status 403 and no body reads "WebSocket upgrade refused
            // (status 403)"; a body is appended after a colon.
            return body.empty() ? fmt::format("{} refused (status {})", stage_text, http_status)
                                : fmt::format("{} refused (status {}): {}", stage_text, http_status, body);
        case NetErrorKind::NotAllowed: return fmt::format("{} not allowed: {}", stage_text, detail);
        case NetErrorKind::PeerClosed:
            return detail.empty() ? fmt::format("WebSocket closed by the peer (code {})", close_code)
                                  : fmt::format("WebSocket closed by the peer (code {}): {}", close_code, detail);
        case NetErrorKind::Cancelled: return fmt::format("{} cancelled", stage_text);
        case NetErrorKind::Closed: return "WebSocket closed by this side";
        // These kinds share the general form below, for example "TLS set-up failed: cannot require
        // TLS 1.2". They are listed by name so that a new kind is not absorbed silently.
        case NetErrorKind::Failed:
        case NetErrorKind::TooLarge:
        case NetErrorKind::EndOfStream: break;
    }
    return fmt::format("{} failed: {}", stage_text, detail);
}

// Returns the first match, ignoring case. The view points into the list, so it is valid only while
// that entry is unchanged. A header present with an empty value gives an empty view, not nullopt,
// which is how a caller can suppress a default header.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) noexcept {
    for (const auto& [field, value] : headers) {
        if (iequals(field, name)) return std::string_view(value);
    }
    return std::nullopt;
}

// The port appears only when it differs from the scheme's default: https to ::1 gives "[::1]" on
// port 443 and "[::1]:8443" on port 8443. The host is stored without brackets, and a colon in it
// can only mean IPv6, since DNS names and IPv4 addresses have none.
std::string NetUrl::host_header() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::uint16_t default_port = is_tls() ? 443 : 80;
    std::string out = ipv6 ? fmt::format("[{}]", host) : host;
    if (port != default_port) out += fmt::format(":{}", port);
    return out;
}

// Unlike host_header this always writes the port, because a CONNECT target has to name it even
// when it is 443.
std::string connect_authority(const NetUrl& url) {
    if (url.host.find(':') != std::string::npos) return fmt::format("[{}]:{}", url.host, url.port);
    return fmt::format("{}:{}", url.host, url.port);
}

Result<NetUrl, NetError> parse_net_url(std::string_view text) {
    // The parsed URL is a set of views into text, so everything kept is copied into out.
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed) return fail(url_error(fmt::format("malformed URL ({})", parsed.error().message())));
    const boost::urls::url_view& url = *parsed;

    NetUrl out;
    switch (url.scheme_id()) {
        case boost::urls::scheme::http: out.scheme = UrlScheme::Http; break;
        case boost::urls::scheme::https: out.scheme = UrlScheme::Https; break;
        case boost::urls::scheme::ws: out.scheme = UrlScheme::Ws; break;
        case boost::urls::scheme::wss: out.scheme = UrlScheme::Wss; break;
        default: return fail(url_error(fmt::format("unsupported scheme \"{}\"", std::string_view(url.scheme()))));
    }
    if (!url.has_authority()) return fail(url_error("missing host"));
    // Credentials belong in headers; a URL ends up in logs.
    if (url.has_userinfo()) return fail(url_error("user information in the URL"));

    switch (url.host_type()) {
        case boost::urls::host_type::ipv4:
        case boost::urls::host_type::ipv6: out.host = url.host_address(); break;
        case boost::urls::host_type::name:
            out.host = url.host_address();
            // host_address decodes percent escapes, so the check has to run on its result: "a%20b"
            // becomes "a b" and is refused for the space.
            if (!detail::is_dns_name(out.host)) return fail(url_error("invalid host"));
            break;
        case boost::urls::host_type::ipvfuture:
        case boost::urls::host_type::none: return fail(url_error("missing host"));
    }
    if (out.host.empty()) return fail(url_error("missing host"));

    // Set from the scheme first, so it stands when the URL names no port.
    out.port = out.is_tls() ? 443 : 80;
    if (url.has_port()) {
        const std::string_view port_text = url.port();
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // Covers empty text, digits too large for the type, trailing characters and values outside
        // 1 to 65535. Port 70000 parses but fails the range test, where a bare cast would have
        // wrapped it to 4464.
        if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() || value == 0 ||
            value > 65535) {
            return fail(url_error("invalid port"));
        }
        out.port = static_cast<std::uint16_t>(value);
    }

    // The path and query stay percent-encoded, as they go into the request line unchanged.
    // Decoding "%2F" here would turn data into a path separator.
    const std::string_view path = url.encoded_path();
    // After an authority the path is empty or starts with '/'. Boost.URL 1.81 reads
    // "http://127.0.0.1.example.com/" as host 127.0.0.1 with the path ".example.com/";
    // connecting there would reach another host than the text names.
    if (!path.empty() && path.front() != '/') return fail(url_error("invalid host"));
    out.target = path.empty() ? std::string(1, '/') : std::string(path);
    if (url.has_query()) {
        out.target += '?';
        out.target += std::string_view(url.encoded_query());
    }
    // A fragment never goes on the wire.
    return out;
}

// Decides from the text alone and never resolves a name. "localhost" must match in full apart from
// case, so "localhost.example.com" is not loopback.
bool is_loopback_host(std::string_view host) noexcept {
    // Accepts an IPv6 host with or without its brackets, since the address parser below takes only
    // the bare form.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (iequals(host, "localhost")) return true;
    // 127.0.0.0/8, or ::1.
    if (const auto v4 = detail::parse_ipv4(host)) return v4->is_loopback();
    if (const auto v6 = detail::parse_ipv6(host)) return v6->is_loopback();
    return false;
}

Status<NetError> check_plain_text_allowed(const NetUrl& url) {
    if (url.is_tls() || is_loopback_host(url.host)) return {};
    const bool ws = url.scheme == UrlScheme::Ws;
    return fail(url_error(
        fmt::format("plain {} is allowed only to loopback hosts; use {}", ws ? "ws" : "http", ws ? "wss" : "https")));
}

}  // namespace orvane::net
