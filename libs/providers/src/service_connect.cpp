/*
 * Opens the WebSocket to a service, directly or through an HTTP proxy's tunnel, and runs the first
 * reads and sends against one deadline. connect_service notes the start time, hands the request to
 * open_service_websocket and turns its failures into engine errors. The ServiceConnection it
 * returns carries the deadline that the handshake functions compare with the clock, so time spent
 * on connecting shortens what is left for the handshake. Errors of the connection step arrive
 * already worded, whereas the client's errors keep their stage and kind until connect_service has
 * sorted them.
 */
#include "service_connect.hpp"

#include <charconv>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <fmt/format.h>

#include "orvane/api/redact.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/system_proxy.hpp"

namespace orvane::detail {

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// The URL's host without brackets; empty when the URL has none or does not parse.
std::string url_host(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority()) return {};
    return parsed->host_address();
}

// A close frame is tested for a spent balance first, because that outcome has an engine error of
// its own and would otherwise pass as a plain network error.
EngineError handshake_failure(const net::NetError& error) {
    switch (error.kind) {
        case net::NetErrorKind::PeerClosed: {
            std::optional<CloseFrame> frame;
            // With code 0 the frame stays empty, and the text is then the one close_code_text
            // gives for no frame.
            if (error.close_code != 0) frame = CloseFrame{error.close_code, error.detail};
            if (close_says_balance_spent(frame)) return EngineError::balance_spent(close_code_text(frame));
            return network_error(close_code_text(frame));
        }
        case net::NetErrorKind::EndOfStream: return network_error("socket closed");
        case net::NetErrorKind::TimedOut: return network_error("service handshake timed out");
        default: return network_error(error.display());
    }
}

// The connection failed before the service answered anything: the name did not resolve, nothing
// accepted the connection, TLS did not complete, or the upgrade request got no answer. A refused
// upgrade is the service's answer, and a URL that is not allowed is this side's own refusal.
bool service_never_answered(const net::NetError& error) {
    // These kinds are ruled out before the stage is looked at, so a start cancelled while the name
    // resolves is not logged as an unreachable service.
    if (error.kind == net::NetErrorKind::Cancelled || error.kind == net::NetErrorKind::Closed) return false;
    switch (error.stage) {
        case net::NetStage::Resolve:
        case net::NetStage::Connect:
        case net::NetStage::Tls: return true;
        case net::NetStage::Upgrade:
            // The stage alone settles nothing here, since a refusal fails at the same stage; the
            // kind has to tell silence from an answer.
            return error.kind == net::NetErrorKind::Failed || error.kind == net::NetErrorKind::TimedOut ||
                   error.kind == net::NetErrorKind::EndOfStream;
        // A failure at the Proxy stage does not reach this test, because open_service_websocket
        // has already made an engine error of it.
        default: return false;
    }
}

std::chrono::milliseconds remaining_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions and the clamp removes negative values: with 0.6 ms left, or with
    // the deadline passed, the result is 0, which the handshake functions report as a timeout.
    return std::max(left, std::chrono::milliseconds::zero());
}

}  // namespace

ServiceRequest relay_request(const RelayOptions& relay) { return ServiceRequest{relay.url, build_relay_headers(relay)}; }

// Takes the scheme from the raw text, case-sensitively, and the host and port from the parsed URL.
// A wss URL for host h without a port gives the authority h:443. Path and query are left out of
// the lookup address, so they do not reach the proxy lookup.
Result<ProxyTarget, EngineError> websocket_proxy_target(std::string_view url) {
    std::string_view lookup_scheme;
    std::string_view rest;
    if (url.starts_with("wss://")) {
        lookup_scheme = "https";
        rest = url.substr(6);
    } else if (url.starts_with("ws://")) {
        lookup_scheme = "http";
        rest = url.substr(5);
    } else {
        return fail(protocol_error("unsupported WebSocket scheme"));
    }
    // If the text after the scheme is "/v1", its first character already shows that no host was
    // given, and the error can say so without parsing.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        return fail(protocol_error("missing WebSocket host"));
    }
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) return fail(protocol_error("invalid WebSocket host"));
    const std::string host = parsed->host_address();
    if (host.empty()) return fail(protocol_error("missing WebSocket host"));
    std::uint16_t port = lookup_scheme == "https" ? 443 : 80;
    if (parsed->has_port()) {
        const std::string_view text = parsed->port();
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole port text has to be digits: 65535 is accepted, 65536 is refused. A colon with
        // nothing after it fails as well and does not fall back to the default port.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535) {
            return fail(protocol_error("invalid WebSocket host"));
        }
        port = static_cast<std::uint16_t>(value);
    }
    ProxyTarget target;
    // A host with a colon is taken for an IPv6 address and bracketed, which keeps its colons apart
    // from the port's: ::1 with port 80 gives [::1]:80.
    target.authority = host.find(':') != std::string::npos && !host.starts_with('[')
                           ? fmt::format("[{}]:{}", host, port)
                           : fmt::format("{}:{}", host, port);
    target.lookup_uri = fmt::format("{}://{}/", lookup_scheme, target.authority);
    // host_address decodes percent escapes, so the rebuilt address can be invalid although the
    // original URL parsed.
    if (!boost::urls::parse_uri(target.lookup_uri)) return fail(protocol_error("invalid WebSocket host"));
    return target;
}

asio::awaitable<Result<OpenedWebSocket, ServiceConnectError>> open_service_websocket(ServiceRequest request,
                                                                                    SessionNetwork network,
                                                                                    net::WsOptions options) {
    const std::string host = url_host(request.url);
    std::optional<platform::ProxyRoute> route;
    if (!net::is_loopback_host(host)) {
        // Keys and tokens never travel in clear beyond this machine, proxy or not.
        if (request.url.starts_with("ws://")) {
            if (auto url = net::parse_net_url(request.url); url) {
                if (auto allowed = net::check_plain_text_allowed(*url); !allowed) {
                    co_return fail(ServiceConnectError(std::move(allowed.error())));
                }
            }
        }
        auto target = websocket_proxy_target(request.url);
        if (!target) co_return fail(ServiceConnectError(std::move(target.error())));
        // Without a proxy source, or when the lookup finds nothing, route stays empty and the
        // connection goes direct.
        if (network.proxy) route = network.proxy->lookup(target->lookup_uri);
    }

    // Replaces any total in the caller's options. It has to be set before the proxy branch below,
    // which adds to it.
    options.total = network.limits.connect_and_handshake;
    if (route) {
        if (route->scheme != "http") {
            co_return fail(ServiceConnectError(
                network_error("WebSocket requires an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy")));
        }
        options.proxy = net::HttpProxy{.host = route->host,
                                       .port = route->port.value_or(80),
                                       .authorization = route->authorization,
                                       .limit = network.limits.proxy_tunnel};
        *options.total += network.limits.proxy_tunnel;
    }
    // Noted before options is moved into the connect call; connect_service needs it to extend its
    // deadline by the same amount.
    const bool via_proxy = options.proxy.has_value();
    net::WsConnectRequest connect_request{std::move(request.url), std::move(request.headers)};
    auto socket = co_await net::WsClient::connect(network.tls, std::move(connect_request), std::move(options));
    if (!socket) {
        // A tunnel failure is the proxy's and not the service's, so it is worded here and skips
        // the caller's unreachable and rejection texts.
        if (socket.error().stage == net::NetStage::Proxy) {
            co_return fail(ServiceConnectError(network_error(socket.error().display())));
        }
        co_return fail(ServiceConnectError(std::move(socket.error())));
    }
    co_return OpenedWebSocket{std::move(*socket), via_proxy};
}

asio::awaitable<Result<ServiceConnection, EngineError>> connect_service(ServiceRequest request,
                                                                       SessionNetwork network) {
    // Whatever is needed later from request and network is copied out first, as both are moved
    // into the call below.
    const bool managed = is_managed_request(request.headers);
    const Clock::time_point started = Clock::now();
    const SessionLimits limits = network.limits;
    const std::string host = url_host(request.url);
    auto opened = co_await open_service_websocket(std::move(request), std::move(network));
    if (!opened) {
        if (auto* engine_error = std::get_if<EngineError>(&opened.error())) co_return fail(std::move(*engine_error));
        const net::NetError& error = std::get<net::NetError>(opened.error());
        if (service_never_answered(error)) {
            // "connect failed: Connection refused" means something here, not to the user.
            log_linef(LogStream::Err, "ORVANE_NET", "service_unreachable host={} error=\"{}\"", host,
                      redact_secrets(error.display()));
            co_return fail(network_error(std::string(kServiceUnreachableText)));
        }
        co_return fail(relay_rejection_text(error, managed));
    }
    ServiceConnection connection;
    connection.socket = std::make_shared<net::WsClient>(std::move(opened->socket));
    // Counted from the start and not from now: with a budget of 10 s, a connection that took 3 s
    // leaves 7 s for the handshake.
    connection.handshake_deadline =
        started + limits.connect_and_handshake + (opened->via_proxy ? limits.proxy_tunnel : std::chrono::milliseconds(0));
    connection.managed = managed;
    co_return connection;
}

// The connection is taken by value, so the coroutine holds its own share of the socket while it
// waits.
asio::awaitable<Result<net::WsMessage, EngineError>> handshake_read(ServiceConnection connection) {
    const std::chrono::milliseconds left = remaining_until(connection.handshake_deadline);
    if (left.count() == 0) co_return fail(network_error("service handshake timed out"));
    // The read may use all the time left. Several reads in a row therefore share one deadline and
    // do not each get a fresh limit.
    auto message = co_await connection.socket->read(left);
    if (!message) co_return fail(handshake_failure(message.error()));
    co_return std::move(*message);
}

// Where handshake_read passes its remaining time to the socket, a send compares the deadline with
// the clock once, before the write starts.
asio::awaitable<Status<EngineError>> handshake_send_text(ServiceConnection connection, std::string text) {
    if (remaining_until(connection.handshake_deadline).count() == 0) {
        co_return fail(network_error("service handshake timed out"));
    }
    auto sent = co_await connection.socket->write_text(std::move(text));
    if (!sent) co_return fail(handshake_failure(sent.error()));
    co_return Status<EngineError>{};
}

asio::awaitable<Status<EngineError>> handshake_send_binary(ServiceConnection connection,
                                                          std::vector<std::uint8_t> bytes) {
    if (remaining_until(connection.handshake_deadline).count() == 0) {
        co_return fail(network_error("service handshake timed out"));
    }
    auto sent = co_await connection.socket->write_binary(std::move(bytes));
    if (!sent) co_return fail(handshake_failure(sent.error()));
    co_return Status<EngineError>{};
}

}  // namespace orvane::detail
