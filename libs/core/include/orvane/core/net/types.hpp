// Vocabulary of the network clients: errors, URLs, headers and time limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::net {

// The step of a connection or exchange that failed. Append only: log lines name these.
enum class NetStage : std::uint8_t {
    Setup,     // building the client configuration (CA files)
    Url,       // the URL itself: scheme, host, port, plain text to a non-loopback host
    Resolve,   // name resolution
    Connect,   // TCP connect
    Tls,       // TLS handshake, certificate and host-name checks
    Upgrade,   // WebSocket upgrade request and response
    Request,   // writing an HTTP request
    Response,  // reading an HTTP response
    Read,      // reading a WebSocket message
    Write,     // writing a WebSocket message
    Close,     // the WebSocket close handshake
    Proxy,     // the HTTP CONNECT tunnel through a proxy; `detail` is the whole message
};

std::string_view stage_name(NetStage stage) noexcept;

enum class NetErrorKind : std::uint8_t {
    Failed,       // the step failed; `detail` names the cause
    TimedOut,     // the step's time limit passed first
    Certificate,  // the peer's certificate was rejected (unknown CA, wrong host name, expired...)
    TooLarge,     // a response body or WebSocket message exceeded its size cap
    Refused,      // the server answered the WebSocket upgrade without switching (`http_status`, `body`)
    NotAllowed,   // bad URL, or plain http/ws to a host that is not loopback
    PeerClosed,   // the peer sent a WebSocket close frame (`close_code`, reason in `detail`)
    EndOfStream,  // the connection ended without a close frame (or TLS close_notify)
    Cancelled,    // the awaiting coroutine was cancelled
    Closed,       // our side closed the WebSocket (close()) before or while the operation ran
};

struct NetError {
    NetStage stage = NetStage::Connect;
    NetErrorKind kind = NetErrorKind::Failed;
    // The cause in words: the system or library error text, the certificate check that failed,
    // the close reason for PeerClosed.
    std::string detail;
    // The HTTP status of a refused upgrade, or of an HTTP response whose head arrived before
    // reading its body failed (stage Response: over the cap, timed out, connection ended);
    // 0 where none applies.
    unsigned http_status = 0;
    // The body of a refused upgrade (services put a JSON error there). Unredacted: pass it
    // through redact_secrets before logging or showing it.
    std::string body;
    // The close code of a PeerClosed; 0 otherwise.
    std::uint16_t close_code = 0;

    bool timed_out() const noexcept { return kind == NetErrorKind::TimedOut; }
    // A close frame from the peer: the normal way a WebSocket ends, not a failure.
    bool peer_closed() const noexcept { return kind == NetErrorKind::PeerClosed; }
    // The connection ended without a close frame.
    bool end_of_stream() const noexcept { return kind == NetErrorKind::EndOfStream; }
    // An HTTP response head arrived and reading its body failed: the server has answered, so
    // the request must not be sent again as if nothing had arrived.
    bool head_received() const noexcept { return stage == NetStage::Response && http_status != 0; }
    // Our own close() ended the connection.
    bool closed_here() const noexcept { return kind == NetErrorKind::Closed; }

    // One line naming the stage, e.g. "TLS handshake failed: certificate verify failed
    // (hostname mismatch)" or "WebSocket upgrade refused (status 401): {...}". Stage Proxy
    // shows `detail` alone ("HTTP proxy refused CONNECT (status 407)"): those texts are
    // complete messages that callers hand on unchanged.
    std::string display() const;
};

// Header fields in order, names as given (compared without regard to ASCII case).
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of the first field named `name` (ASCII case ignored).
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) noexcept;

enum class UrlScheme : std::uint8_t { Http, Https, Ws, Wss };

struct NetUrl {
    UrlScheme scheme = UrlScheme::Https;
    std::string host;        // without square brackets for IPv6
    std::uint16_t port = 0;  // the explicit port, else the scheme's default
    std::string target;      // path and query as sent in the request line, at least "/"

    bool is_tls() const noexcept { return scheme == UrlScheme::Https || scheme == UrlScheme::Wss; }
    // The Host header value: the host (bracketed for IPv6), with ":port" unless it is the default.
    std::string host_header() const;
};

// Parses an absolute http, https, ws or wss URL. Fails (stage Url, kind NotAllowed) on another
// scheme, a missing or invalid host, user information or a bad port. A fragment is dropped.
Result<NetUrl, NetError> parse_net_url(std::string_view url);

// "localhost" (ASCII case ignored), an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1;
// square brackets around the host are allowed.
bool is_loopback_host(std::string_view host) noexcept;

// Plain-text schemes carry keys and tokens in the clear, so they may only name a loopback host;
// the clients also check that every address they connect to is a loopback address.
// Fails with stage Url, kind NotAllowed.
Status<NetError> check_plain_text_allowed(const NetUrl& url);

// Time limits of the steps that lead to a connected, TLS-checked stream. Each is a separate limit.
struct ConnectLimits {
    std::chrono::milliseconds resolve{10'000};
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds tls_handshake{10'000};
};

// An HTTP proxy that opens a tunnel with an HTTP/1.1 CONNECT request. Whether a destination
// goes through one is the caller's decision (the system proxy settings); the clients only
// tunnel TLS connections, so nothing but the CONNECT request itself travels in clear.
struct HttpProxy {
    std::string host;  // a name or an IP literal, without square brackets
    std::uint16_t port = 80;
    // A ready-made Proxy-Authorization value such as "Basic dXNlcjpwdw==", sent as given. Only
    // visible ASCII and tabs are accepted.
    std::optional<std::string> authorization;
    // Bounds the whole tunnel: the proxy's name resolution, the connect and the CONNECT
    // exchange. Its expiry fails with "WebSocket proxy connection timed out".
    std::chrono::milliseconds limit{20'000};
};

// The authority a CONNECT request names for `url`: "host:port", with an IPv6 host in square
// brackets ("[2001:db8::1]:443"). The port is always written.
std::string connect_authority(const NetUrl& url);

}  // namespace orvane::net
