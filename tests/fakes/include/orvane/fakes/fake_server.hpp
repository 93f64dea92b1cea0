// A small HTTP and WebSocket server for tests, on 127.0.0.1, plain or TLS, on its own thread.
// Later fakes (translation services, account service, relay) are built from its routes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/core/net/types.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::fakes {

// One request as the server received it: an HTTP request or a WebSocket upgrade request.
struct RecordedRequest {
    std::string method;
    std::string target;  // path and query
    net::HeaderList headers;
    std::string body;
    bool websocket_upgrade = false;

    std::string path() const { return target.substr(0, target.find('?')); }
    std::optional<std::string_view> header(std::string_view name) const noexcept {
        return net::find_header(headers, name);
    }
};

// What an HTTP handler answers.
struct FakeResponse {
    unsigned status = 200;
    net::HeaderList headers;
    std::string body;
    // Wait this long before answering (or dropping).
    std::chrono::milliseconds delay{0};
    // Close the TCP connection instead of answering (no TLS close_notify).
    bool drop = false;

    static FakeResponse json(unsigned status, std::string body);
    static FakeResponse text(unsigned status, std::string body);
    static FakeResponse html(unsigned status, std::string body);
    // Closes the connection without answering.
    static FakeResponse dropped();
};

// Runs on the server thread; must not block for long (use FakeResponse::delay).
using HttpHandler = std::function<FakeResponse(const RecordedRequest&)>;

// The server's side of one WebSocket connection, handed to a WebSocket handler. The handler
// runs as a coroutine on the server thread; it may read and write in sequence, or run a reading
// and a writing coroutine side by side (one of each at a time), e.g. with Asio's awaitable
// operators. Anything it starts must end before it returns: the peer dies with the handler.
class WsPeer {
public:
    virtual ~WsPeer() = default;

    // The upgrade request.
    virtual const RecordedRequest& request() const noexcept = 0;
    virtual boost::asio::any_io_executor executor() const = 0;

    // Answers the upgrade with 101 plus `headers`. read/write accept on their own when the
    // handler has not. False when the connection failed.
    virtual boost::asio::awaitable<bool> accept(net::HeaderList headers = {}) = 0;
    // Answers the upgrade with `status` and `body` instead, then closes the connection.
    virtual boost::asio::awaitable<void> refuse(unsigned status, std::string body,
                                                std::string content_type = "application/json") = 0;

    // The next message; nullopt once the connection has ended (see peer_close_code()).
    virtual boost::asio::awaitable<std::optional<net::WsMessage>> read() = 0;
    virtual boost::asio::awaitable<bool> write_text(std::string text) = 0;
    virtual boost::asio::awaitable<bool> write_binary(std::string bytes) = 0;
    // Sends a close frame and waits for the client's.
    virtual boost::asio::awaitable<bool> close(std::uint16_t code, std::string reason) = 0;
    // Drops the TCP connection at once: no close frame, no TLS close_notify.
    virtual void drop() noexcept = 0;
    // Resets the TCP connection at once (an RST, as a peer that died or a middlebox that cut
    // it): no close frame, no TLS close_notify, no orderly end of stream.
    virtual void reset() noexcept = 0;

    // The close code the client sent, once read() has returned nullopt because of a close frame.
    virtual std::optional<std::uint16_t> peer_close_code() const noexcept = 0;

    // Waits on the server thread without blocking other connections.
    boost::asio::awaitable<void> sleep(std::chrono::milliseconds duration);
};

// A WebSocket handler. When it returns, a connection still open is closed with code 1000; one
// never accepted is refused with 500.
using WsHandler = std::function<boost::asio::awaitable<void>(WsPeer&)>;

enum class ConnectionBehaviour {
    Serve,         // TLS (if configured), then HTTP and WebSocket routes
    Silent,        // accept TCP and never send a byte (the connection stays open until stop)
    DropOnAccept,  // accept TCP and close it at once
};

struct FakeServerOptions {
    // Serve TLS with this certificate chain and key; none: plain TCP.
    std::optional<CertFiles> tls;
    ConnectionBehaviour behaviour = ConnectionBehaviour::Serve;
};

// Listens on 127.0.0.1 with a system-chosen port from construction until destruction. Routes
// match the request path exactly (query ignored); an unknown path answers 404. All public
// functions may be called from any thread.
class FakeServer {
public:
    explicit FakeServer(FakeServerOptions options = {});
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;
    // Stops the server thread; connections still open are dropped.
    ~FakeServer();

    std::uint16_t port() const noexcept;
    // "{scheme}://{host}:{port}{path}", e.g. url("wss", "/echo", "svc.test").
    std::string url(std::string_view scheme, std::string_view path, std::string_view host = "127.0.0.1") const;

    void on_http(std::string path, HttpHandler handler);
    // Answers HTTP requests whose path has no route (instead of the default 404 with a JSON body).
    void on_unmatched_http(HttpHandler handler);
    void on_websocket(std::string path, WsHandler handler);
    // Applies to connections accepted from now on.
    void set_behaviour(ConnectionBehaviour behaviour);

    // Every request so far (HTTP and upgrade requests), in arrival order.
    std::vector<RecordedRequest> requests() const;
    // Waits until at least `count` requests have arrived; false when `limit` passed first.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;
    // TCP connections accepted so far.
    std::size_t connections_accepted() const;
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
