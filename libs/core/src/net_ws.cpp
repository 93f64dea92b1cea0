// The WebSocket client over plain TCP (loopback) or TLS.
#include "orvane/core/net/ws_client.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <fmt/format.h>

#include "net_internal.hpp"
#include "net_text.hpp"

namespace orvane::net {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using detail::Clock;
using detail::Deadline;
using detail::StepLimit;
using detail::use_tuple;

// A close reason is at most 123 bytes; cut at a UTF-8 boundary so the peer still sees valid text.
std::string fit_close_reason(std::string reason) {
    // A WebSocket control frame carries at most 125 bytes, and the close code takes two of them.
    constexpr size_t max_bytes = 123;
    if (reason.size() <= max_bytes) return reason;
    // reason[end] is the first byte to be cut off, and it exists because the text is longer than
    // 123 bytes here. If a three-byte character fills bytes 122 to 124, reason[123] is a
    // continuation byte, so end steps back to 122 and the whole character goes.
    size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
    reason.resize(end);
    return reason;
}

}  // namespace

// The stream-independent part of a connection; WsStreamImpl fills in the operations for one
// concrete stream type.
struct WsClient::Impl {
    explicit Impl(WsOptions opts) : options(std::move(opts)) {}
    virtual ~Impl() = default;

    // The URL and headers are taken by value because the coroutine may still need them after the
    // caller's own objects are gone.
    virtual asio::awaitable<Status<NetError>> upgrade(NetUrl url, HeaderList headers, Clock::duration limit) = 0;
    // Without a limit the read waits for as long as the connection lives.
    virtual asio::awaitable<Result<WsMessage, NetError>> read(std::optional<Clock::duration> limit) = 0;
    // data is only a view: the caller keeps the bytes alive until the awaitable completes.
    virtual asio::awaitable<Status<NetError>> write(std::string_view data, bool text) = 0;
    virtual asio::awaitable<Status<NetError>> close(std::uint16_t code, std::string reason) = 0;
    // Closes the socket at once; pending operations complete with an error.
    virtual void abort() noexcept = 0;

    WsOptions options;
    // Filled from the server's response when upgrade() succeeds; empty until then.
    HeaderList upgrade_headers;
    // Set by the first failure (or the peer's close): the connection is over and every later
    // operation reports this.
    std::optional<NetError> ended;
};

namespace {

// Runs the WebSocket protocol over NextLayer, a plain TCP socket or a TLS stream. A timed step
// ties a StepLimit to abort(): when time runs out the socket closes, the pending operation fails,
// and expired() tells the timeout from other failures. The object must stay in one place, as the
// control callback and the limits capture this.
template <class NextLayer>
class WsStreamImpl final : public WsClient::Impl {
public:
    WsStreamImpl(NextLayer next, WsOptions opts) : Impl(std::move(opts)), ws_(std::move(next)) {
        // The WebSocket layer runs no timers of its own during the handshake; upgrade() bounds
        // that with a StepLimit.
        ws_.set_option(
            websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
        // The cap is enforced in read(): the WebSocket layer's own check reports a failed TLS
        // teardown instead of the oversized message when both happen.
        ws_.read_message_max(0);
        // Each outgoing message is sent as a single frame.
        ws_.auto_fragment(false);
        // The close frame is seen here even when the teardown that follows it fails, which
        // would otherwise hide it behind the teardown's error.
        ws_.control_callback([this](websocket::frame_type kind, std::string_view) {
            if (kind == websocket::frame_type::close) peer_close_seen_ = true;
        });
    }

    void abort() noexcept override {
        // This closes the TCP socket underneath, so with TLS no close_notify is sent. The error is
        // dropped because several paths may abort the same connection, and a repeat finds the
        // socket closed already.
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

    asio::awaitable<Status<NetError>> upgrade(NetUrl url, HeaderList headers, Clock::duration limit) override {
        ws_.set_option(websocket::stream_base::decorator([headers = std::move(headers)](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "Orvane");
            // Erasing all the given names before inserting lets a caller's header replace a
            // default, such as the User-Agent above, while a name given twice is still sent twice.
            // Erasing inside the insert loop would drop the first of the two.
            for (const auto& [name, value] : headers) req.erase(name);
            for (const auto& [name, value] : headers) req.insert(name, value);
        }));
        auto executor = co_await asio::this_coro::executor;
        StepLimit step(executor, limit, [this] { abort(); });
        websocket::response_type response;
        auto [ec] = co_await ws_.async_handshake(response, url.host_header(), url.target, use_tuple);
        step.finish();
        // A server that answers without switching protocols is reported with its status and body,
        // so the caller can see why. The socket stays open here; connect() aborts it.
        if (ec == websocket::error::upgrade_declined && !step.expired()) {
            NetError error = detail::make_error(NetStage::Upgrade, NetErrorKind::Refused, "");
            error.http_status = response.result_int();
            error.body = std::move(response.body());
            co_return fail(std::move(error));
        }
        if (ec || step.expired()) co_return fail(detail::step_error(NetStage::Upgrade, ec, step.expired(), limit));
        for (const auto& field : response) {
            upgrade_headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        }
        // From now on the WebSocket layer's own close handshake (answering a peer's close frame)
        // is bounded by the close limit.
        ws_.set_option(websocket::stream_base::timeout{options.close, websocket::stream_base::none(), false});
        co_return Status<NetError>{};
    }

    asio::awaitable<Result<WsMessage, NetError>> read(std::optional<Clock::duration> limit) override {
        if (ended) co_return fail(*ended);
        auto executor = co_await asio::this_coro::executor;
        // The limit is set up once, before the loop, so it covers the whole message and not each
        // chunk.
        std::optional<StepLimit> step;
        if (limit) step.emplace(executor, *limit, [this] { abort(); });
        const Clock::duration limit_value = limit.value_or(Clock::duration::zero());
        const std::size_t cap = options.read_message_max;
        beast::flat_buffer buffer;
        for (;;) {
            // Asking for one byte past the cap shows an oversized message without reading it all.
            const std::size_t room = cap - buffer.size();
            // With a cap of 100000, the first call asks for up to 65536 bytes. If they all arrive,
            // room is 34464 and the next call asks for 34465, so one byte too many brings the
            // buffer to 100001 and trips the check below. The loop goes on only with at most cap
            // bytes buffered, so the subtraction above cannot wrap.
            const std::size_t chunk = room >= kReadChunkBytes ? kReadChunkBytes : room + 1;
            auto [ec, size] = co_await ws_.async_read_some(buffer, chunk, use_tuple);
            (void)size;
            if (ec) {
                if (step) step->finish();
                ended = classify(NetStage::Read, ec, step && step->expired(), limit_value);
                co_return fail(*ended);
            }
            if (buffer.size() > cap) {
                // The read's limit ends here because send_close() runs under its own.
                if (step) step->finish();
                // ended is set before the close handshake suspends, so a read or write started
                // meanwhile is refused with TooLarge. How that handshake turns out does not change
                // the error returned.
                ended = detail::make_error(NetStage::Read, NetErrorKind::TooLarge,
                                           fmt::format("message exceeds the limit of {} bytes", cap));
                co_await send_close(static_cast<std::uint16_t>(websocket::close_code::too_big), "message too big");
                co_return fail(*ended);
            }
            // A message may arrive in several frames or chunks; the buffer collects them until the
            // last one is complete.
            if (ws_.is_message_done()) break;
        }
        if (step) step->finish();
        // A message that arrived just as the limit passed is still a message; the closed socket
        // shows at the next call.
        if (step && step->expired()) {
            ended = detail::make_error(NetStage::Read, NetErrorKind::TimedOut, detail::limit_text(limit_value));
        }
        co_return WsMessage{ws_.got_text() ? WsMessageKind::Text : WsMessageKind::Binary,
                            beast::buffers_to_string(buffer.data())};
    }

    asio::awaitable<Status<NetError>> write(std::string_view data, bool text) override {
        if (ended) co_return fail(*ended);
        auto executor = co_await asio::this_coro::executor;
        const Clock::duration limit = options.write;
        StepLimit step(executor, limit, [this] { abort(); });
        // The message type applies to the next write, so it is set before async_write. Beast
        // allows one write at a time, so a caller waits for one to finish before starting another.
        ws_.text(text);
        auto [ec, size] = co_await ws_.async_write(asio::buffer(data.data(), data.size()), use_tuple);
        (void)size;
        step.finish();
        // Unlike a read, a write that completes just as the limit passes counts as timed out.
        if (!ec && !step.expired()) co_return Status<NetError>{};
        NetError error = classify(NetStage::Write, ec, step.expired(), limit);
        // A read pending at the same time may have recorded its failure already; that one is kept.
        if (!ended) ended = error;
        co_return fail(std::move(error));
    }

    asio::awaitable<Status<NetError>> close(std::uint16_t code, std::string reason) override {
        // After a failure, or while another close() is under way, the socket is dropped at once
        // and the call succeeds. A second close() thus cuts short a first one that is still
        // waiting for the peer.
        if (ended || closing_) {
            abort();
            co_return Status<NetError>{};
        }
        auto closed = co_await send_close(code, std::move(reason));
        if (!ended) ended = detail::make_error(NetStage::Close, NetErrorKind::Closed, "");
        co_return closed;
    }

private:
    static constexpr std::size_t kReadChunkBytes = 64 * 1024;

    // Sends our close frame and waits for the peer's, within the close limit, then closes the
    // socket whatever happened.
    asio::awaitable<Status<NetError>> send_close(std::uint16_t code, std::string reason) {
        // Set before the first suspension, so that a pending read or write ended by this close is
        // classified as Closed.
        closing_ = true;
        auto executor = co_await asio::this_coro::executor;
        const Clock::duration limit = options.close;
        StepLimit step(executor, limit, [this] { abort(); });
        websocket::close_reason frame;
        frame.code = code;
        const std::string text = fit_close_reason(std::move(reason));
        frame.reason.assign(text.data(), text.size());
        auto [ec] = co_await ws_.async_close(frame, use_tuple);
        step.finish();
        abort();
        // Our close frame went out and the peer's came back; a missing TLS close_notify or a
        // peer that drops the connection right after its close frame changes nothing.
        const bool finished =
            !ec || ec == websocket::error::closed || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
        if (finished && !step.expired()) co_return Status<NetError>{};
        co_return fail(classify(NetStage::Close, ec, step.expired(), limit));
    }

    // The order of the tests decides the result, since one event can match several of them. If the
    // peer sends a close frame with code 1001 and the teardown after it fails, the error is
    // PeerClosed with close_code 1001, not the teardown's own.
    NetError classify(NetStage stage, const boost::system::error_code& ec, bool expired, Clock::duration limit) {
        // close() was called: a pending read or write ends because of it, whatever the peer did.
        if (closing_ && stage != NetStage::Close) return detail::make_error(stage, NetErrorKind::Closed, "");
        if (peer_close_seen_ || ec == websocket::error::closed) {
            const websocket::close_reason& reason = ws_.reason();
            NetError error = detail::make_error(stage, NetErrorKind::PeerClosed,
                                                std::string(reason.reason.data(), reason.reason.size()));
            error.close_code = reason.code;
            return error;
        }
        // Tested before the error codes below, because a limit that passes closes the socket and
        // ec then tells only of that.
        if (expired) return detail::make_error(stage, NetErrorKind::TimedOut, detail::limit_text(limit));
        // The close limit is the one timer set on the WebSocket layer, so its timeout is reported
        // with options.close and not with the limit of the current step.
        if (ec == beast::error::timeout) {
            return detail::make_error(stage, NetErrorKind::TimedOut, detail::limit_text(options.close));
        }
        // No close frame was seen, so there is no code or reason to pass on.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || ec == asio::error::connection_reset) {
            return detail::make_error(stage, NetErrorKind::EndOfStream,
                                      fmt::format("connection ended without a close frame ({})", ec.message()));
        }
        return detail::step_error(stage, ec, false, limit);
    }

    // The false leaves out the permessage-deflate extension, so messages travel uncompressed.
    websocket::stream<NextLayer, false> ws_;
    bool peer_close_seen_ = false;
    bool closing_ = false;
};

}  // namespace

WsClient::WsClient(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A move leaves the source without an Impl, which is why the destructor and the assignment test
// impl_ first.
WsClient::WsClient(WsClient&&) noexcept = default;
WsClient& WsClient::operator=(WsClient&& other) noexcept {
    if (this != &other) {
        // The connection being replaced is dropped without a close frame. The self-check above
        // keeps an assignment to itself from ending a live connection.
        if (impl_) impl_->abort();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
// Drops the connection without a close handshake; close() is the orderly way to end it. Operations
// already running hold their own reference to the Impl, so it lives on until they have failed.
WsClient::~WsClient() {
    if (impl_) impl_->abort();
}

// Needs a client that still holds its connection, not one that was moved from. The reference is
// good for as long as the Impl lives.
const HeaderList& WsClient::upgrade_headers() const noexcept { return impl_->upgrade_headers; }

// The URL, the scheme, the plain-text rule and the headers are checked before the transport is
// opened, so a bad request fails without a connection. A client is handed out only after a
// successful upgrade.
asio::awaitable<Result<WsClient, NetError>> WsClient::connect(TlsClientConfig config, WsConnectRequest request,
                                                              WsOptions options) {
    auto url = parse_net_url(request.url);
    if (!url) co_return fail(std::move(url.error()));
    if (url->scheme != UrlScheme::Ws && url->scheme != UrlScheme::Wss) {
        co_return fail(
            detail::make_error(NetStage::Url, NetErrorKind::NotAllowed, "a WebSocket needs a ws or wss URL"));
    }
    if (auto allowed = check_plain_text_allowed(*url); !allowed) co_return fail(std::move(allowed.error()));
    for (const auto& [name, value] : request.headers) {
        if (!detail::is_token(name) || !detail::is_field_value(value)) {
            co_return fail(detail::make_error(NetStage::Upgrade, NetErrorKind::NotAllowed,
                                              fmt::format("invalid header \"{}\"", name)));
        }
    }

    // The same deadline serves the transport and the upgrade, so the two share options.total.
    const Deadline deadline = Deadline::after(options.total);
    auto transport = co_await detail::open_transport(config, *url, options.connect, deadline, options.proxy);
    if (!transport) co_return fail(std::move(transport.error()));
    // Worked out now because options is moved into the Impl below.
    const Clock::duration upgrade_limit = deadline.clamp(options.upgrade);
    std::shared_ptr<Impl> impl;
    if (transport->tls) {
        impl = std::make_shared<WsStreamImpl<detail::TlsSocket>>(std::move(*transport->tls), std::move(options));
    } else {
        // A transport without tls must hold plain, since this branch relies on it.
        impl = std::make_shared<WsStreamImpl<detail::tcp::socket>>(std::move(*transport->plain), std::move(options));
    }
    auto upgraded = co_await impl->upgrade(std::move(*url), std::move(request.headers), upgrade_limit);
    if (!upgraded) {
        impl->abort();
        co_return fail(std::move(upgraded.error()));
    }
    co_return WsClient(std::move(impl));
}

asio::awaitable<Result<WsMessage, NetError>> WsClient::read() {
    // The copy keeps the Impl alive in the coroutine frame even if the client is destroyed while
    // the read waits. The other operations below do the same.
    auto impl = impl_;
    std::optional<Clock::duration> limit;
    // An unset read_idle leaves limit empty, and the read then waits without a time limit.
    if (impl->options.read_idle) limit = *impl->options.read_idle;
    co_return co_await impl->read(limit);
}

// For this one call, idle_limit takes the place of options.read_idle.
asio::awaitable<Result<WsMessage, NetError>> WsClient::read(std::chrono::milliseconds idle_limit) {
    auto impl = impl_;
    co_return co_await impl->read(Clock::duration(idle_limit));
}

// The text is taken by value, so it lives in the coroutine frame and the view passed to
// impl->write stays valid until the write ends.
asio::awaitable<Status<NetError>> WsClient::write_text(std::string text) {
    auto impl = impl_;
    co_return co_await impl->write(text, true);
}

asio::awaitable<Status<NetError>> WsClient::write_binary(std::vector<std::uint8_t> bytes) {
    auto impl = impl_;
    co_return co_await impl->write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
}

asio::awaitable<Status<NetError>> WsClient::close(std::uint16_t code, std::string reason) {
    auto impl = impl_;
    co_return co_await impl->close(code, std::move(reason));
}

}  // namespace orvane::net
