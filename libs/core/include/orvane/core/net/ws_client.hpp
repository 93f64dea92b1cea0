// WebSocket client connections (wss, and ws to loopback hosts).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::net {

struct WsConnectRequest {
    std::string url;  // wss://..., or ws://... to a loopback host only
    // Added to the upgrade request (Authorization, protocol headers...). A "User-Agent" here
    // replaces the default one.
    HeaderList headers;
};

struct WsOptions {
    ConnectLimits connect;
    // Reach the server through this proxy's CONNECT tunnel (wss only: a ws URL with a proxy is
    // refused, so no credential travels through a proxy in clear).
    std::optional<HttpProxy> proxy;
    // When set, also bounds everything from the call of connect() to the end of the upgrade,
    // the proxy tunnel included; whichever limit passes first ends the step it falls in.
    std::optional<std::chrono::milliseconds> total;
    // Sending the upgrade request and reading the server's answer.
    std::chrono::milliseconds upgrade{10'000};
    // Each write_text / write_binary.
    std::chrono::milliseconds write{10'000};
    // The close handshake (our close frame, the peer's, and the TLS shutdown).
    std::chrono::milliseconds close{5'000};
    // Default limit for each read(): the longest wait for a whole message. None: wait forever.
    std::optional<std::chrono::milliseconds> read_idle;
    // A larger incoming message fails the read with kind TooLarge (the connection is then
    // closed with code 1009).
    std::size_t read_message_max = 16 * 1024 * 1024;
};

enum class WsMessageKind : std::uint8_t { Text, Binary };

struct WsMessage {
    WsMessageKind kind = WsMessageKind::Text;
    std::string data;  // UTF-8 text, or the bytes of a binary message

    bool is_text() const noexcept { return kind == WsMessageKind::Text; }
    std::span<const std::uint8_t> bytes() const noexcept {
        return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
    }
};

// An open WebSocket connection.
//
// Thread and coroutine contract: all calls run on the executor the connection was made on, which
// must be a single-threaded io_context. At most one read() may be pending at a time, and at most
// one of write_text / write_binary / close: use one reading coroutine and one writing coroutine
// (fed by a channel) per connection. A read and a write may be pending together.
//
// Once a call fails, the connection is finished: every later read or write fails with the same
// error (a read after PeerClosed repeats PeerClosed). Destroying the client closes the socket;
// calls still pending then complete with an error.
class WsClient {
public:
    // Resolves, connects (directly, or through `options.proxy`), runs TLS (wss) and the
    // upgrade, each under its limit in `options`. Errors: stage Url / Resolve / Connect / Proxy
    // / Tls / Upgrade. A server that answers the upgrade with another status than 101 gives
    // kind Refused with `http_status` and `body` set.
    static boost::asio::awaitable<Result<WsClient, NetError>> connect(TlsClientConfig config, WsConnectRequest request,
                                                                      WsOptions options = {});

    WsClient(WsClient&&) noexcept;
    WsClient& operator=(WsClient&&) noexcept;
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;
    ~WsClient();

    // The header fields of the server's 101 answer.
    const HeaderList& upgrade_headers() const noexcept;

    // Reads one whole message, waiting at most `options.read_idle` (or `idle_limit`).
    // Errors (stage Read): PeerClosed when the peer sent a close frame (its code and reason; our
    // answer to it has been sent); EndOfStream when the connection ended without one; Closed when
    // our close() ended it; TimedOut; TooLarge (we then close with code 1009); Cancelled; Failed.
    boost::asio::awaitable<Result<WsMessage, NetError>> read();
    boost::asio::awaitable<Result<WsMessage, NetError>> read(std::chrono::milliseconds idle_limit);

    // Sends one message, waiting at most `options.write`. Errors: stage Write.
    boost::asio::awaitable<Status<NetError>> write_text(std::string text);
    boost::asio::awaitable<Status<NetError>> write_binary(std::vector<std::uint8_t> bytes);

    // Sends a close frame and waits (at most `options.close`) for the peer's, then closes the
    // socket. Succeeds at once when the connection has already ended. A pending read or write
    // completes with kind Closed. Errors: stage Close.
    boost::asio::awaitable<Status<NetError>> close(std::uint16_t code, std::string reason);

    struct Impl;

private:
    explicit WsClient(std::shared_ptr<Impl> impl);
    // Shared with the operations in flight, so a client destroyed mid-operation leaves them a
    // valid stream to finish on.
    std::shared_ptr<Impl> impl_;
};

}  // namespace orvane::net
