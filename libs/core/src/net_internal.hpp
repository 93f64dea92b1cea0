// Pieces shared by the network clients: the OpenSSL context, step time limits, and the steps
// that lead to a connected (and TLS-checked) socket. Asio only; Beast stays in the client files.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>

#include "orvane/core/async.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::net {

struct TlsClientConfig::Impl {
    // Only read after set-up; OpenSSL allows SSL objects to be made from one SSL_CTX on any
    // thread. Mutable because ssl::stream takes the context by non-const reference.
    mutable boost::asio::ssl::context context;
    std::vector<ResolveOverride> resolve_overrides;
};

namespace detail {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TlsSocket = asio::ssl::stream<tcp::socket>;
using Clock = std::chrono::steady_clock;

using orvane::use_tuple;

// An optional overall deadline that shortens each step's own limit.
struct Deadline {
    std::optional<Clock::time_point> at;

    static Deadline after(std::optional<std::chrono::milliseconds> total) {
        if (!total) return {};
        return Deadline{Clock::now() + *total};
    }
    Clock::duration clamp(Clock::duration limit) const {
        if (!at) return limit;
        return std::min(limit, std::max(Clock::duration::zero(), *at - Clock::now()));
    }
};

// The time limit of one step. When it passes before the step ends (finish() or destruction),
// `on_expiry` runs once on the executor; it closes the socket, which ends the step's pending
// operation with an error that the caller then reports as a timeout because expired() is set.
// Executor must be single-threaded (the handler and the step share its thread).
class StepLimit {
public:
    template <class OnExpiry>
    StepLimit(const asio::any_io_executor& executor, Clock::duration limit, OnExpiry on_expiry)
        : state_(std::make_shared<State>(executor)) {
        state_->timer.expires_after(limit);
        state_->timer.async_wait([state = state_, fn = std::move(on_expiry)](const boost::system::error_code& ec) {
            if (ec || !state->active) return;
            state->active = false;
            state->expired = true;
            fn();
        });
    }
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;
    ~StepLimit() { finish(); }

    void finish() noexcept {
        if (!state_->active) return;
        state_->active = false;
        state_->timer.cancel();
    }
    bool expired() const noexcept { return state_->expired; }

private:
    struct State {
        explicit State(const asio::any_io_executor& executor) : timer(executor) {}
        asio::steady_timer timer;
        bool active = true;
        bool expired = false;
    };
    std::shared_ptr<State> state_;
};

std::string limit_text(Clock::duration limit);

// The error of a step that ended with `ec`: TimedOut when its limit expired, Cancelled for an
// abort we did not cause, EndOfStream for eof / TLS truncation / reset, Failed otherwise.
NetError step_error(NetStage stage, const boost::system::error_code& ec, bool expired, Clock::duration limit);

// Yields a TCP socket connected to the URL's host and port: the ORVANE_TEST_RESOLVE override,
// else the IP literal, else name resolution (bounded by its own timer, since cancelling a
// resolve does not interrupt the lookup), then the addresses tried in turn. A plain-text URL
// only connects to loopback addresses. With a proxy, open_transport takes
// connect_via_http_proxy instead.
asio::awaitable<Result<tcp::socket, NetError>> connect_tcp(TlsClientConfig config, NetUrl url, ConnectLimits limits,
                                                           Deadline deadline);

// Sets SNI and host-name verification for `host` on a fresh TLS stream and runs the client
// handshake under `limit`. A rejected certificate gives kind Certificate with OpenSSL's
// verification text.
asio::awaitable<Status<NetError>> tls_handshake(TlsSocket& stream, std::string host, Clock::duration limit);

// The longest response head a proxy may send before its empty line.
inline constexpr std::size_t kProxyHeadMaxBytes = 16384;

// Opens a tunnel to `authority` ("host:port") through `proxy`: resolves and connects to the
// proxy (addresses in turn), sends "CONNECT {authority} HTTP/1.1" with a Host line and the
// optional Proxy-Authorization, and reads the response head one byte per read, so not a byte
// of the tunnelled data is consumed. Any 2xx from HTTP/1.0 or HTTP/1.1 opens the tunnel.
// Everything runs under proxy.limit (shortened by `deadline`). Errors have stage Proxy and
// carry the complete message in `detail` ("HTTP proxy refused CONNECT (status 407)", "WebSocket
// proxy connection timed out", ...); the connection is closed on every failure.
asio::awaitable<Result<tcp::socket, NetError>> connect_via_http_proxy(TlsClientConfig config, HttpProxy proxy,
                                                                      std::string authority, ConnectLimits limits,
                                                                      Deadline deadline);

// connect_tcp (or, with a proxy, connect_via_http_proxy to the URL's authority) then, for
// https / wss, tls_handshake: the transport of both clients. A plain-text URL with a proxy is
// refused (stage Url, kind NotAllowed).
struct Transport {
    std::optional<tcp::socket> plain;
    std::optional<TlsSocket> tls;
};
asio::awaitable<Result<Transport, NetError>> open_transport(TlsClientConfig config, NetUrl url, ConnectLimits limits,
                                                            Deadline deadline,
                                                            std::optional<HttpProxy> proxy = std::nullopt);

}  // namespace detail
}  // namespace orvane::net
