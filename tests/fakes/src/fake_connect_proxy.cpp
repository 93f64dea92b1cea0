/*
 * Plays an HTTP CONNECT proxy on the loopback interface whose reply to a request is set by a
 * script. One thread runs an io_context; accept_loop() starts a serve() coroutine per connection,
 * which reads the request head, records it, takes a copy of the current script and then closes,
 * holds or tunnels. Tunnels go to local ports registered by authority, with one pump() for each
 * direction. The tests' threads share the routes, script, heads and connection count with that
 * thread under a mutex, and a condition variable wakes those waiting for progress.
 */
#include "orvane/fakes/fake_connect_proxy.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "orvane/core/async.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::fakes {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using orvane::use_tuple;

// A client that sends this much without a blank line makes the read fail, and its connection ends
// without a reply.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

std::string reason_phrase(unsigned status) {
    switch (status) {
        case 200: return "Connection established";
        case 403: return "Forbidden";
        case 407: return "Proxy Authentication Required";
        case 502: return "Bad Gateway";
        default: return "Refused";
    }
}

// The authority named by "CONNECT {authority} HTTP/1.1".
std::string requested_authority(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    // Other methods give an empty authority, which normally has no route. "CONNECT a.test:443
    // HTTP/1.1" gives "a.test:443", port included, and routes must be registered in that form.
    if (!line.starts_with("CONNECT ")) return {};
    const std::string_view rest = line.substr(8);
    return std::string(rest.substr(0, rest.find(' ')));
}

// Copies bytes from `from` to `to` until `from` ends, then ends the sending side of `to`.
asio::awaitable<void> pump(std::shared_ptr<tcp::socket> from, std::shared_ptr<tcp::socket> to) {
    // The coroutine holds both sockets by shared pointer, so they stay open until the pumps of
    // both directions are done.
    std::array<char, 16 * 1024> buffer{};
    for (;;) {
        auto [ec, size] = co_await from->async_read_some(asio::buffer(buffer), use_tuple);
        if (ec || size == 0) break;
        auto [write_ec, written] = co_await asio::async_write(*to, asio::buffer(buffer.data(), size), use_tuple);
        (void)written;
        if (write_ec) break;
    }
    boost::system::error_code ignored;
    // Closes one direction only: the peer sees the end of the data while its own remaining bytes
    // can still flow back through the other pump.
    to->shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

// The extra bytes follow the blank line in the same write, as if the target had spoken before the
// client did.
ProxyScript ProxyScript::tunnel(std::string extra) {
    return ProxyScript{"HTTP/1.1 200 Connection established\r\n\r\n" + std::move(extra), ProxyAfter::Tunnel};
}

// The challenge header is sent with any status, including the 502 that serve() uses for a failed
// tunnel.
ProxyScript ProxyScript::refuse(unsigned status) {
    return ProxyScript{fmt::format("HTTP/1.1 {} {}\r\nProxy-Authenticate: Basic realm=\"fake\"\r\n\r\n", status,
                                   reason_phrase(status)),
                       ProxyAfter::Close};
}

ProxyScript ProxyScript::garbage() { return ProxyScript{"NOT-HTTP garbage\r\n\r\n", ProxyAfter::Close}; }

// Ends in the middle of the status line, so the client meets the end of the stream before a
// complete head.
ProxyScript ProxyScript::half_head() { return ProxyScript{"HTTP/1.1 200 Conn", ProxyAfter::Close}; }

// An empty response is skipped by serve(), leaving the client connected and waiting.
ProxyScript ProxyScript::silent() { return ProxyScript{"", ProxyAfter::Hold}; }

ProxyScript ProxyScript::raw(std::string response, ProxyAfter after) { return ProxyScript{std::move(response), after}; }

struct FakeConnectProxy::Impl {
    // Port 0 lets the system choose a free port, which is read back after binding. Listening
    // starts before the thread does, so clients can connect as soon as the constructor returns.
    // The accept loop is spawned before run(), which would return at once if it had no work.
    Impl() : acceptor(io) {
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        asio::co_spawn(io, accept_loop(), asio::detached);
        thread = test::BoundedThread::started_by(
            [](std::function<void()> body) { return spawn_named_thread("orvane-fake-proxy", std::move(body)); },
            [this] { io.run(); }, "orvane-fake-proxy, running its connections");
    }

    // Stopping makes run() return without waiting for open connections. The thread must be joined
    // before the members it uses are destroyed.
    ~Impl() {
        io.stop();
        if (thread.joinable()) thread.join();
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
            if (ec) {
                // A closed acceptor or a cancelled accept ends the loop; after other errors it
                // goes on accepting.
                if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
                continue;
            }
            {
                std::lock_guard lock(mutex);
                // Counted before anything is read, so wait_for_connections() also notices clients
                // that never send a request.
                ++accepted;
            }
            changed.notify_all();
            // Each connection gets its own coroutine, so a held or slow one does not keep others
            // from being accepted.
            asio::co_spawn(io, serve(std::make_shared<tcp::socket>(std::move(socket))), asio::detached);
        }
    }

    asio::awaitable<void> serve(std::shared_ptr<tcp::socket> client) {
        boost::system::error_code ignored_option;
        client->set_option(tcp::no_delay(true), ignored_option);
        std::string buffer;
        // The read may run past the blank line. The returned size covers the head including that
        // line, and what follows it belongs to the tunnel.
        auto [ec, head_size] =
            co_await asio::async_read_until(*client, asio::dynamic_buffer(buffer, kMaxRequestHead), "\r\n\r\n", use_tuple);
        if (ec) co_return;
        const std::string head = buffer.substr(0, head_size);
        const std::string early = buffer.substr(head_size);  // the client's first tunnelled bytes, if any

        ProxyScript script;
        std::optional<std::uint16_t> target_port;
        {
            std::lock_guard lock(mutex);
            heads.push_back(head);
            // A copy, so a later set_script() does not alter a connection already being answered.
            // The head is recorded before any reply, so a test that has seen the reply will also
            // find the head.
            script = current;
            if (auto it = routes.find(requested_authority(head)); it != routes.end()) target_port = it->second;
        }
        changed.notify_all();

        std::shared_ptr<tcp::socket> upstream;
        // The target is connected before the reply is written, because once a 200 is out a failure
        // could no longer be reported as a 502.
        if (script.after == ProxyAfter::Tunnel) {
            upstream = std::make_shared<tcp::socket>(io);
            // Stays in place when the authority has no route, so that case is refused in the same
            // way as a failed connection.
            boost::system::error_code connect_ec = asio::error::host_not_found;
            if (target_port) {
                auto [result] = co_await upstream->async_connect(
                    tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), *target_port), use_tuple);
                connect_ec = result;
            }
            if (!connect_ec) upstream->set_option(tcp::no_delay(true), ignored_option);
            if (connect_ec) {
                // Replaces the follow-up action too, so the switch below closes the connection and
                // never reaches the tunnel without an upstream socket.
                script = ProxyScript::refuse(502);
                upstream.reset();
            }
        }

        if (!script.response.empty()) {
            auto [write_ec, written] = co_await asio::async_write(*client, asio::buffer(script.response), use_tuple);
            (void)written;
            if (write_ec) co_return;
        }
        switch (script.after) {
            case ProxyAfter::Close: {
                boost::system::error_code ignored;
                client->shutdown(tcp::socket::shutdown_both, ignored);
                client->close(ignored);
                co_return;
            }
            case ProxyAfter::Hold: {
                std::array<char, 4096> sink{};
                for (;;) {
                    // Discards what the client sends and returns when it leaves; the read also
                    // notices the client closing its side.
                    auto [read_ec, size] = co_await client->async_read_some(asio::buffer(sink), use_tuple);
                    if (read_ec || size == 0) co_return;
                }
            }
            case ProxyAfter::Tunnel: break;
        }
        // These bytes must reach the target before the pump starts, or the client's stream would
        // arrive out of order.
        if (!early.empty()) {
            auto [write_ec, written] = co_await asio::async_write(*upstream, asio::buffer(early), use_tuple);
            (void)written;
            if (write_ec) co_return;
        }
        asio::co_spawn(io, pump(upstream, client), asio::detached);
        co_await pump(client, upstream);
    }

    mutable std::mutex mutex;
    // Signalled both for a new connection and for a new head, so each waiter checks its own count.
    mutable std::condition_variable changed;
    std::map<std::string, std::uint16_t> routes;
    ProxyScript current = ProxyScript::tunnel();
    std::vector<std::string> heads;
    std::size_t accepted = 0;
    // Written before the thread starts and not changed afterwards, so it is read without the
    // mutex.
    std::uint16_t port = 0;

    // Destroyed first: the connection coroutines go with it, closing their sockets.
    asio::io_context io;
    tcp::acceptor acceptor;
    test::BoundedThread thread;
};

FakeConnectProxy::FakeConnectProxy() : impl_(std::make_unique<Impl>()) {}

FakeConnectProxy::~FakeConnectProxy() = default;

std::uint16_t FakeConnectProxy::port() const noexcept { return impl_->port; }

std::string FakeConnectProxy::url() const { return fmt::format("http://127.0.0.1:{}", impl_->port); }

void FakeConnectProxy::route(std::string authority, std::uint16_t port) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[std::move(authority)] = port;
}

// Takes comma-separated entries and keeps the name and the last port: "a.test:443=h:8443" routes
// "a.test:443" to local port 8443. The host "h" is dropped, since serve() connects to the loopback
// interface.
void FakeConnectProxy::route_resolved(const std::string& resolve) {
    std::size_t from = 0;
    while (from < resolve.size()) {
        // Without a further comma the search gives npos, which the minimum turns into the end of
        // the text.
        const std::size_t comma = std::min(resolve.find(',', from), resolve.size());
        const std::string entry = resolve.substr(from, comma - from);
        from = comma + 1;
        const std::size_t equals = entry.find('=');
        const std::size_t colon = entry.rfind(':');
        // Skips an entry whose last colon lies before the equals sign, as in "a.test:443=h", where
        // 443 would otherwise be taken for the target port.
        if (equals == std::string::npos || colon == std::string::npos || colon < equals) continue;
        const unsigned long port = std::strtoul(entry.c_str() + colon + 1, nullptr, 10);
        // Text without digits converts to 0 and is skipped like a port that would not fit in 16
        // bits.
        if (port == 0 || port > 65535) continue;
        route(entry.substr(0, equals), static_cast<std::uint16_t>(port));
    }
}

void FakeConnectProxy::set_script(ProxyScript script) {
    std::lock_guard lock(impl_->mutex);
    impl_->current = std::move(script);
}

std::vector<std::string> FakeConnectProxy::request_heads() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->heads;
}

// Counts all heads since the proxy started, so it returns at once if enough have arrived already,
// and gives false when the limit passes first.
bool FakeConnectProxy::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->heads.size() >= count; });
}

std::size_t FakeConnectProxy::connections_accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

bool FakeConnectProxy::wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->accepted >= count; });
}

}  // namespace orvane::fakes
