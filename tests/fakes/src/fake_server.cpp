// The fake server: the only translation unit of the kit that includes Beast.
#include "orvane/fakes/fake_server.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/flat_stream.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <fmt/format.h>

#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::fakes {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

using orvane::use_tuple;
constexpr std::size_t max_body_bytes = 64 * 1024 * 1024;

void log_exception(std::exception_ptr error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log_linef(LogStream::Err, "ORVANE_FAKE", "handler_failed what=\"{}\"", e.what());
    } catch (...) {
        log_line(LogStream::Err, "ORVANE_FAKE", "handler_failed what=unknown");
    }
}

RecordedRequest to_record(const http::request<http::string_body>& request) {
    RecordedRequest out;
    out.method = std::string(request.method_string());
    out.target = std::string(request.target());
    for (const auto& field : request) {
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    out.body = request.body();
    out.websocket_upgrade = websocket::is_upgrade(request);
    return out;
}

template <class Stream>
class WsPeerImpl final : public WsPeer {
public:
    WsPeerImpl(Stream stream, http::request<http::string_body> upgrade, RecordedRequest record)
        : ws_(std::move(stream)),
          executor_(ws_.get_executor()),
          upgrade_(std::move(upgrade)),
          record_(std::move(record)) {
        ws_.read_message_max(max_body_bytes);
        ws_.auto_fragment(false);
    }

    const RecordedRequest& request() const noexcept override { return record_; }
    asio::any_io_executor executor() const override { return executor_; }

    asio::awaitable<bool> accept(net::HeaderList headers) override {
        if (state_ != State::Pending) co_return state_ == State::Open;
        ws_.set_option(websocket::stream_base::decorator([headers = std::move(headers)](websocket::response_type& res) {
            for (const auto& [name, value] : headers) res.insert(name, value);
        }));
        auto [ec] = co_await ws_.async_accept(upgrade_, use_tuple);
        state_ = ec ? State::Ended : State::Open;
        co_return !ec;
    }

    asio::awaitable<void> refuse(unsigned status, std::string body, std::string content_type) override {
        if (state_ != State::Pending) co_return;
        state_ = State::Ended;
        http::response<http::string_body> response{static_cast<http::status>(status), upgrade_.version()};
        response.set(http::field::content_type, content_type);
        response.body() = std::move(body);
        response.keep_alive(false);
        response.prepare_payload();
        auto [ec, written] = co_await http::async_write(ws_.next_layer(), response, use_tuple);
        (void)ec;
        (void)written;
        drop();
    }

    asio::awaitable<std::optional<net::WsMessage>> read() override {
        if (!co_await accept({})) co_return std::nullopt;
        beast::flat_buffer buffer;
        auto [ec, size] = co_await ws_.async_read(buffer, use_tuple);
        (void)size;
        if (ec) {
            if (ec == websocket::error::closed) close_code_ = ws_.reason().code;
            state_ = State::Ended;
            co_return std::nullopt;
        }
        co_return net::WsMessage{ws_.got_text() ? net::WsMessageKind::Text : net::WsMessageKind::Binary,
                                 beast::buffers_to_string(buffer.data())};
    }

    asio::awaitable<bool> write_text(std::string text) override { co_return co_await write(std::move(text), true); }
    asio::awaitable<bool> write_binary(std::string bytes) override {
        co_return co_await write(std::move(bytes), false);
    }

    asio::awaitable<bool> close(std::uint16_t code, std::string reason) override {
        if (state_ != State::Open) co_return false;
        websocket::close_reason frame;
        frame.code = code;
        frame.reason.assign(reason.data(), std::min<std::size_t>(reason.size(), 123));
        auto [ec] = co_await ws_.async_close(frame, use_tuple);
        state_ = State::Ended;
        co_return !ec;
    }

    void drop() noexcept override {
        state_ = State::Ended;
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

    void reset() noexcept override {
        state_ = State::Ended;
        boost::system::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws_);
        // A zero linger makes the close send an RST instead of a FIN.
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
    }

    std::optional<std::uint16_t> peer_close_code() const noexcept override { return close_code_; }

    // After the handler: refuse what was never accepted, close what is still open.
    asio::awaitable<void> finish() {
        if (state_ == State::Pending) co_await refuse(500, R"({"error":"handler did not accept"})", "application/json");
        if (state_ == State::Open) co_await close(1000, "");
    }

private:
    enum class State { Pending, Open, Ended };

    asio::awaitable<bool> write(std::string data, bool text) {
        if (!co_await accept({})) co_return false;
        if (state_ != State::Open) co_return false;
        ws_.text(text);
        auto [ec, size] = co_await ws_.async_write(asio::buffer(data), use_tuple);
        (void)size;
        co_return !ec;
    }

    websocket::stream<Stream, false> ws_;
    asio::any_io_executor executor_;
    http::request<http::string_body> upgrade_;
    RecordedRequest record_;
    State state_ = State::Pending;
    std::optional<std::uint16_t> close_code_;
};

}  // namespace

FakeResponse FakeResponse::json(unsigned status, std::string body) {
    FakeResponse out;
    out.status = status;
    out.headers.emplace_back("Content-Type", "application/json");
    out.body = std::move(body);
    return out;
}

FakeResponse FakeResponse::html(unsigned status, std::string body) {
    FakeResponse out;
    out.status = status;
    out.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    out.body = std::move(body);
    return out;
}

FakeResponse FakeResponse::dropped() {
    FakeResponse out;
    out.drop = true;
    return out;
}

FakeResponse FakeResponse::text(unsigned status, std::string body) {
    FakeResponse out;
    out.status = status;
    out.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    out.body = std::move(body);
    return out;
}

asio::awaitable<void> WsPeer::sleep(std::chrono::milliseconds duration) {
    asio::steady_timer timer(executor(), duration);
    auto [ec] = co_await timer.async_wait(use_tuple);
    (void)ec;
}

struct FakeServer::Impl {
    explicit Impl(FakeServerOptions options) : behaviour(options.behaviour), acceptor(io) {
        if (options.tls) {
            tls.emplace(ssl::context::tls_server);
            boost::system::error_code ec;
            tls->use_certificate_chain_file(options.tls->cert.string(), ec);
            if (!ec) tls->use_private_key_file(options.tls->key.string(), ssl::context::pem, ec);
            if (ec) panic(fmt::format("fake server: cannot load {}: {}", options.tls->cert.string(), ec.message()));
        }
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        asio::co_spawn(io, accept_loop(), log_exception);
        thread = test::BoundedThread::started_by(
            [](std::function<void()> body) { return spawn_named_thread("orvane-fake-server", std::move(body)); },
            [this] { io.run(); }, "orvane-fake-server, running its connections");
    }

    ~Impl() {
        // Pending connections are abandoned: their coroutines are destroyed with the io_context,
        // which closes their sockets.
        io.stop();
        if (thread.joinable()) thread.join();
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
            if (ec) {
                if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
                continue;
            }
            {
                std::lock_guard lock(mutex);
                ++accepted;
            }
            changed.notify_all();
            switch (behaviour.load()) {
                case ConnectionBehaviour::Silent: held.push_back(std::move(socket)); break;
                case ConnectionBehaviour::DropOnAccept: {
                    boost::system::error_code ignored;
                    socket.close(ignored);
                    break;
                }
                case ConnectionBehaviour::Serve:
                    asio::co_spawn(io, serve_connection(std::move(socket)), log_exception);
                    break;
            }
        }
    }

    asio::awaitable<void> serve_connection(tcp::socket socket) {
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        if (!tls) {
            co_await serve_stream(socket);
            co_return;
        }
        // Beast's flat stream joins a frame's header and payload into one record and one write;
        // Asio's TLS stream alone would send them apart, and the second would wait for the
        // peer's delayed acknowledgement. (beast::ssl_stream is this pair, but clang 16 finds
        // its teardown ambiguous.)
        beast::flat_stream<ssl::stream<tcp::socket>> stream(std::move(socket), *tls);
        auto [ec] = co_await stream.next_layer().async_handshake(ssl::stream_base::server, use_tuple);
        if (ec) co_return;
        co_await serve_stream(stream);
    }

    template <class Stream>
    asio::awaitable<void> serve_stream(Stream& stream) {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(max_body_bytes);
            auto [ec, size] = co_await http::async_read(stream, buffer, parser, use_tuple);
            (void)size;
            if (ec) co_return;
            http::request<http::string_body> request = parser.release();
            RecordedRequest record = to_record(request);
            add_record(record);

            if (record.websocket_upgrade) {
                WsHandler handler = find(ws_routes, record.path());
                WsPeerImpl<Stream> peer(std::move(stream), std::move(request), std::move(record));
                if (!handler) {
                    co_await peer.refuse(404, R"({"error":"no such path"})", "application/json");
                    co_return;
                }
                co_await handler(peer);
                co_await peer.finish();
                co_return;
            }

            HttpHandler handler = find(http_routes, record.path());
            if (!handler) handler = unmatched_handler();
            FakeResponse answer = handler ? handler(record) : FakeResponse::json(404, R"({"error":"no such path"})");
            if (answer.delay.count() > 0) {
                asio::steady_timer timer(stream.get_executor(), answer.delay);
                auto [timer_ec] = co_await timer.async_wait(use_tuple);
                (void)timer_ec;
            }
            if (answer.drop) {
                boost::system::error_code ignored;
                beast::get_lowest_layer(stream).close(ignored);
                co_return;
            }
            http::response<http::string_body> response{static_cast<http::status>(answer.status), request.version()};
            // "Transfer-Encoding: chunked" sends the body as chunks with no Content-Length.
            bool chunked = false;
            for (const auto& [name, value] : answer.headers) {
                if (beast::iequals(name, "Transfer-Encoding") && beast::iequals(value, "chunked")) {
                    chunked = true;
                    continue;
                }
                response.insert(name, value);
            }
            response.body() = std::move(answer.body);
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            if (chunked) response.chunked(true);
            auto [write_ec, written] = co_await http::async_write(stream, response, use_tuple);
            (void)written;
            if (write_ec || !response.keep_alive()) {
                boost::system::error_code ignored;
                beast::get_lowest_layer(stream).close(ignored);
                co_return;
            }
        }
    }

    template <class Handler>
    Handler find(const std::map<std::string, Handler>& routes, const std::string& path) {
        std::lock_guard lock(mutex);
        auto it = routes.find(path);
        return it == routes.end() ? Handler{} : it->second;
    }

    HttpHandler unmatched_handler() {
        std::lock_guard lock(mutex);
        return unmatched_http;
    }

    void add_record(RecordedRequest record) {
        {
            std::lock_guard lock(mutex);
            recorded.push_back(std::move(record));
        }
        changed.notify_all();
    }

    template <class Predicate>
    bool wait(std::chrono::milliseconds limit, Predicate done) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }

    // Shared with the server thread, under `mutex`.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, HttpHandler> http_routes;
    std::map<std::string, WsHandler> ws_routes;
    HttpHandler unmatched_http;
    std::vector<RecordedRequest> recorded;
    std::size_t accepted = 0;

    std::optional<ssl::context> tls;
    std::atomic<ConnectionBehaviour> behaviour;
    std::uint16_t port = 0;

    // Declared after everything the connection coroutines use, so it is destroyed (taking those
    // coroutines with it) first.
    asio::io_context io;
    tcp::acceptor acceptor;
    std::vector<tcp::socket> held;  // Silent connections; server thread only
    test::BoundedThread thread;
};

FakeServer::FakeServer(FakeServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

FakeServer::~FakeServer() = default;

std::uint16_t FakeServer::port() const noexcept { return impl_->port; }

std::string FakeServer::url(std::string_view scheme, std::string_view path, std::string_view host) const {
    return fmt::format("{}://{}:{}{}", scheme, host, impl_->port, path);
}

void FakeServer::on_http(std::string path, HttpHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->http_routes[std::move(path)] = std::move(handler);
}

void FakeServer::on_unmatched_http(HttpHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->unmatched_http = std::move(handler);
}

void FakeServer::on_websocket(std::string path, WsHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->ws_routes[std::move(path)] = std::move(handler);
}

void FakeServer::set_behaviour(ConnectionBehaviour behaviour) { impl_->behaviour.store(behaviour); }

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

bool FakeServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    return impl_->wait(limit, [&] { return impl_->recorded.size() >= count; });
}

std::size_t FakeServer::connections_accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

bool FakeServer::wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const {
    return impl_->wait(limit, [&] { return impl_->accepted >= count; });
}

}  // namespace orvane::fakes
