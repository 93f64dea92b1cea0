// The connection step every session shares: the WebSocket to the service (or the relay),
// directly or through the system's HTTP proxy with a CONNECT tunnel, and the bounded reads
// and sends of the service's handshake.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/net/ws_client.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::detail {

// The WebSocket request of one start: URL and headers (the key, or the relay headers).
struct ServiceRequest {
    std::string url;
    net::HeaderList headers;
};

// The relay's request: its URL with build_relay_headers. The personal key and the endpoint
// override are not consulted.
ServiceRequest relay_request(const RelayOptions& relay);

// The proxy lookup address and the CONNECT authority of a WebSocket URL.
struct ProxyTarget {
    std::string lookup_uri;  // "https://host:443/" for wss, "http://host:80/" for ws
    std::string authority;   // "host:port", an IPv6 host in brackets

    friend bool operator==(const ProxyTarget&, const ProxyTarget&) = default;
};

// Fails with protocol_error "unsupported WebSocket scheme" (not exactly ws or wss), "missing
// WebSocket host", or "invalid WebSocket host" (the lookup address is no valid URI).
Result<ProxyTarget, EngineError> websocket_proxy_target(std::string_view url);

// A failure of open_service_websocket: an error of the connection step itself (the proxy
// target, the proxy's scheme, the tunnel; already an EngineError), or the WebSocket client's
// error, which the caller maps with relay_rejection_text.
using ServiceConnectError = std::variant<EngineError, net::NetError>;

// Opens the service's WebSocket. A loopback host ("localhost" in any case, 127.0.0.0/8, ::1)
// always goes direct; a ws URL to any other host is refused before anything is looked up or
// connected (its request may carry a key); any other consults `network.proxy` for the
// destination. A proxy must be an http one, else network_error "WebSocket requires an HTTP
// CONNECT proxy; configure the VPN HTTP/HTTPS proxy"; its tunnel is bounded by
// `network.limits.proxy_tunnel`, and the tunnel's failures come back as network_error with the
// tunnel's text. The whole connection is bounded by `network.limits.connect_and_handshake`
// (plus the tunnel's limit when a proxy is used); `options` carries the client's other limits.
struct OpenedWebSocket {
    net::WsClient socket;
    bool via_proxy = false;
};
boost::asio::awaitable<Result<OpenedWebSocket, ServiceConnectError>> open_service_websocket(ServiceRequest request,
                                                                                           SessionNetwork network,
                                                                                           net::WsOptions options = {});

// A connected service socket, shared by the handshake and then the session's tasks.
struct ServiceConnection {
    std::shared_ptr<net::WsClient> socket;
    // When the service's handshake must be done: the connection and the handshake share one
    // budget (SessionLimits::connect_and_handshake, plus the tunnel's limit with a proxy).
    std::chrono::steady_clock::time_point handshake_deadline;
    // The request carried "X-Orvane-Mode": a relay connection.
    bool managed = false;
};

// The common connection step of a start: the managed flag from the request's headers, then
// open_service_websocket under the start's budget. A failure of the tunnel is network_error
// with the tunnel's text. A connection that never reached the service (resolution, connect,
// TLS, or an upgrade request without an answer) is network_error kServiceUnreachableText, its
// cause logged as "ORVANE_NET service_unreachable host=HOST error=\"TEXT\""; any other failure
// of the upgrade goes through relay_rejection_text with the managed flag.
boost::asio::awaitable<Result<ServiceConnection, EngineError>> connect_service(ServiceRequest request,
                                                                              SessionNetwork network);

// The handshake's reads and sends, each bounded by the connection's deadline. A close frame
// from the service gives network_error(close_code_text(frame)), the end of the stream
// network_error "socket closed", the deadline network_error "service handshake timed out",
// any other failure network_error with its display text.
boost::asio::awaitable<Result<net::WsMessage, EngineError>> handshake_read(ServiceConnection connection);
boost::asio::awaitable<Status<EngineError>> handshake_send_text(ServiceConnection connection, std::string text);
boost::asio::awaitable<Status<EngineError>> handshake_send_binary(ServiceConnection connection,
                                                                 std::vector<std::uint8_t> bytes);

}  // namespace orvane::detail
