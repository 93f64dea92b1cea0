// The HTTP CONNECT tunnel against the fake proxy on 127.0.0.1: the exact request, the reading
// of the proxy's answer, its limits, and WebSocket sessions through the tunnel.
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <gtest/gtest.h>

#include "net_internal.hpp"
#include "net_test_support.hpp"
#include "orvane/core/net/http_client.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/fakes/fake_connect_proxy.hpp"

namespace orvane::net {
namespace {

namespace asio = boost::asio;
using fakes::FakeConnectProxy;
using fakes::ProxyAfter;
using fakes::ProxyScript;
using fakes::FakeResponse;
using fakes::RecordedRequest;
using fakes::run_blocking;
using fakes::WsPeer;
using namespace test;

// The port is read from the running proxy at the moment of the call. Fields not named here,
// `limit` among them, keep their defaults, so a test that needs a short limit sets it on the
// returned value.
HttpProxy proxy_at(const FakeConnectProxy& proxy, std::optional<std::string> authorization = std::nullopt) {
    return HttpProxy{.host = "127.0.0.1", .port = proxy.port(), .authorization = std::move(authorization)};
}

// Opens a tunnel to "svc.test:443" and reports the error text, or "open" and whatever the
// proxy sent right after its head (read until the proxy closes or `extra_bytes` arrived).
struct TunnelOutcome {
    // Either "open" or the display() text of the error, so one comparison covers success and
    // failure.
    std::string text;
    // Stays empty when no extra bytes were asked for or the read ended early.
    std::string after_head;
    // Means something only when `text` is not "open": a successful outcome carries Failed too.
    NetErrorKind kind = NetErrorKind::Failed;
};

// The coroutine lambda captures by reference and is itself a temporary. Both are sound only
// because run_blocking finishes the coroutine within this one expression, while the closure,
// `config` and `proxy` are still alive.
TunnelOutcome open_tunnel(const TlsClientConfig& config, HttpProxy proxy, std::size_t extra_bytes = 0) {
    return run_blocking([&]() -> asio::awaitable<TunnelOutcome> {
        // The limits and the deadline are left at their defaults, so a test that wants a timeout
        // has to set it on `proxy`.
        auto socket = co_await detail::connect_via_http_proxy(config, proxy, "svc.test:443", ConnectLimits{},
                                                              detail::Deadline{});
        if (!socket) {
            // Checked here so that every test comparing only the text also covers the stage. It is
            // an EXPECT because the ASSERT macros use a plain return, which a coroutine cannot
            // contain.
            EXPECT_EQ(socket.error().stage, NetStage::Proxy);
            co_return TunnelOutcome{socket.error().display(), {}, socket.error().kind};
        }
        std::string extra(extra_bytes, '\0');
        if (extra_bytes > 0) {
            // async_read completes when the buffer is full or an error occurs. If 5 bytes are
            // asked for and the proxy closes after 3, `ec` is set and the 3 bytes are dropped, so
            // a short read shows up as an empty `after_head`.
            auto [ec, size] = co_await asio::async_read(*socket, asio::buffer(extra), use_tuple);
            extra.resize(ec ? 0 : size);
        }
        co_return TunnelOutcome{"open", extra, NetErrorKind::Failed};
    }());
}

// GoogleTest builds a new fixture for each test, so the proxy's record of request heads starts
// empty and the counts below are exact. The base class, with its PKI and TLS server, is
// constructed before the proxy.
class ProxyTunnelTest : public TlsPeerTest {
protected:
    FakeConnectProxy proxy_;
};

TEST_F(ProxyTunnelTest, SendsTheExactConnectRequestAndCarriesAWebSocketThroughTheTunnel) {
    // Echoes until read() yields no message, which ends the loop and with it the handler.
    server_.on_websocket("/echo", [](WsPeer& peer) -> asio::awaitable<void> {
        while (auto message = co_await peer.read()) co_await peer.write_text(message->data);
    });
    proxy_.route("svc.test:443", server_.port());
    // No resolve override: only the proxy knows where svc.test is.
    const TlsClientConfig config = client();
    WsOptions options;
    options.proxy = proxy_at(proxy_);

    // Brace lists stay outside the coroutine bodies: GCC 12 cannot place their arrays in a frame.
    const WsConnectRequest request{"wss://svc.test/echo", {}};
    // Each step that fails returns its error text in place of the reply, so the comparison below
    // prints the reason when something goes wrong.
    auto outcome = run_blocking([&]() -> asio::awaitable<std::string> {
        auto ws = co_await WsClient::connect(config, request, options);
        if (!ws) co_return ws.error().display();
        if (auto sent = co_await ws->write_text("through the tunnel"); !sent) co_return sent.error().display();
        auto reply = co_await ws->read();
        // The reply is already held at this point, and the result of the close is ignored, so it
        // cannot change the outcome.
        co_await ws->close(1000, "");
        co_return reply ? reply->data : reply.error().display();
    }());

    EXPECT_EQ(outcome, "through the tunnel");
    ASSERT_EQ(proxy_.request_heads().size(), 1u);
    // The whole head is compared, so an added header would fail the test. The port is written
    // although 443 is the default for wss, and no Proxy-Authorization line appears because none
    // was configured.
    EXPECT_EQ(proxy_.request_heads()[0], "CONNECT svc.test:443 HTTP/1.1\r\nHost: svc.test:443\r\n\r\n");
}

TEST_F(ProxyTunnelTest, SendsTheProxyAuthorizationLineWhenGiven) {
    proxy_.set_script(ProxyScript::raw("HTTP/1.1 200 OK\r\n\r\n", ProxyAfter::Hold));
    EXPECT_EQ(open_tunnel(client(), proxy_at(proxy_, "Basic dXNlcjpwYXNz")).text, "open");
    ASSERT_EQ(proxy_.request_heads().size(), 1u);
    // The configured value is written unchanged, scheme word included, as the last line before the
    // blank one.
    EXPECT_EQ(proxy_.request_heads()[0],
              "CONNECT svc.test:443 HTTP/1.1\r\nHost: svc.test:443\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
}

// A tunnel opens only for a status from 200 to 299 under an accepted version. The status is
// reported on its own, so "HTTP/2 200 OK" is refused yet named as 200, while a status that cannot
// be read is reported as 0.
TEST_F(ProxyTunnelTest, ReadsTheStatusLineStrictly) {
    struct Case {
        // The complete bytes the proxy sends, including the blank line that ends the head.
        std::string head;
        std::string outcome;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", "open"},
        {"HTTP/1.0 200 OK\r\nVia: fake\r\n\r\n", "open"},
        {"HTTP/1.1 299 Whatever\r\n\r\n", "open"},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "HTTP proxy refused CONNECT (status 407)"},
        {"HTTP/1.1 300 Multiple\r\n\r\n", "HTTP proxy refused CONNECT (status 300)"},
        {"HTTP/1.1 199 Early\r\n\r\n", "HTTP proxy refused CONNECT (status 199)"},
        // The version must be HTTP/1.0 or HTTP/1.1.
        {"HTTP/2 200 OK\r\n\r\n", "HTTP proxy refused CONNECT (status 200)"},
        {"http/1.1 200 OK\r\n\r\n", "HTTP proxy refused CONNECT (status 200)"},
        // The status runs to the next space; without one the carriage return is part of it.
        {"HTTP/1.1 200\r\n\r\n", "HTTP proxy refused CONNECT (status 0)"},
        {"HTTP/1.1 65536 Big\r\n\r\n", "HTTP proxy refused CONNECT (status 0)"},
        {"NOT-HTTP garbage\r\n\r\n", "HTTP proxy refused CONNECT (status 0)"},
        {"\r\n\r\n", "HTTP proxy refused CONNECT (status 0)"},
    };
    const TlsClientConfig config = client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        // The script is replaced before the tunnel is opened, and each round opens its own
        // connection, so no case sees the answer of the one before.
        proxy_.set_script(ProxyScript::raw(c.head, ProxyAfter::Hold));
        EXPECT_EQ(open_tunnel(config, proxy_at(proxy_)).text, c.outcome);
    }
}

TEST_F(ProxyTunnelTest, AcceptsAHeadOfExactlyTheCapAndRefusesALongerOne) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
    const std::string end = "\r\n\r\n";
    // Pads the header value so that the total meets the cap: 24 bytes of start, 16356 of padding
    // and 4 of end make 16384.
    const std::string exact = start + std::string(detail::kProxyHeadMaxBytes - start.size() - end.size(), 'a') + end;
    // Ties the constant to a literal number, so a changed cap is noticed here and not silently
    // followed by the padding.
    ASSERT_EQ(exact.size(), 16384u);
    // Comes to 24 + 16384 + 4 = 16412 bytes. The blank line lies beyond the cap, so the limit is
    // reached before the head is complete.
    const std::string longer = start + std::string(detail::kProxyHeadMaxBytes, 'a') + end;
    const TlsClientConfig config = client();

    proxy_.set_script(ProxyScript::raw(exact, ProxyAfter::Hold));
    EXPECT_EQ(open_tunnel(config, proxy_at(proxy_)).text, "open");
    proxy_.set_script(ProxyScript::raw(longer, ProxyAfter::Hold));
    const TunnelOutcome refused = open_tunnel(config, proxy_at(proxy_));
    EXPECT_EQ(refused.text, "HTTP proxy response headers too large");
    EXPECT_EQ(refused.kind, NetErrorKind::TooLarge);
}

// The five bytes directly follow the blank line in the same script, so a reader that took in more
// than the head would swallow them. The later protocol inside the tunnel depends on finding its
// first bytes still in the socket.
TEST_F(ProxyTunnelTest, LeavesTheBytesAfterTheHeadInTheStream) {
    proxy_.set_script(ProxyScript::raw("HTTP/1.1 200 OK\r\n\r\nHELLO", ProxyAfter::Close));
    const TunnelOutcome outcome = open_tunnel(client(), proxy_at(proxy_), 5);
    EXPECT_EQ(outcome.text, "open");
    EXPECT_EQ(outcome.after_head, "HELLO");
}

// A close before the blank line is reported as a failed response, not as a refusal with status 0.
TEST_F(ProxyTunnelTest, HalfAHeadThenCloseIsAnEarlyEof) {
    proxy_.set_script(ProxyScript::half_head());
    EXPECT_EQ(open_tunnel(client(), proxy_at(proxy_)).text, "HTTP proxy CONNECT response failed: early eof");
}

TEST_F(ProxyTunnelTest, ASilentProxyTimesOutWithinItsLimit) {
    proxy_.set_script(ProxyScript::silent());
    HttpProxy proxy = proxy_at(proxy_);
    // This is the only limit the test sets. The elapsed time is compared with the much larger
    // kGenerousBound, so a slow machine does not fail the test while a missing timeout does.
    proxy.limit = kShortLimit;
    const auto started = std::chrono::steady_clock::now();
    const TunnelOutcome outcome = open_tunnel(client(), proxy);
    EXPECT_EQ(outcome.text, "WebSocket proxy connection timed out");
    EXPECT_EQ(outcome.kind, NetErrorKind::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
}

// A CR LF inside the value would end the header line and turn "X-Evil: 1" into a header of its
// own, so the value is refused as a whole and not trimmed.
TEST_F(ProxyTunnelTest, RefusesAnAuthorizationThatCouldBreakTheHeaderAndSendsNothing) {
    EXPECT_EQ(open_tunnel(client(), proxy_at(proxy_, "Basic abc\r\nX-Evil: 1")).text,
              "invalid HTTP proxy authorization");
    // A connection is expected even though the value is refused. Waiting for it first means the
    // empty list of heads is not just the result of looking too early.
    EXPECT_TRUE(proxy_.wait_for_connections(1, kGenerousBound));
    EXPECT_TRUE(proxy_.request_heads().empty());
    // A tab is allowed inside the value.
    proxy_.set_script(ProxyScript::raw("HTTP/1.1 200 OK\r\n\r\n", ProxyAfter::Hold));
    EXPECT_EQ(open_tunnel(client(), proxy_at(proxy_, "Basic\tabc")).text, "open");
}

// Uses no fixture, because neither case needs a proxy that answers.
TEST(ProxyTunnel, ReportsAProxyWithoutHostAndOneThatRefusesTheConnection) {
    const TlsClientConfig config = trusting(fakes::TestPki::make().ca.cert_file());
    EXPECT_EQ(open_tunnel(config, HttpProxy{.host = "", .port = 8080, .authorization = std::nullopt}).text, "HTTP proxy has no host");

    // A port nobody listens on: bind one, then let it go.
    std::uint16_t free_port = 0;
    {
        asio::io_context io;
        // Port 0 lets the system pick a free port. At the end of the block the acceptor is
        // destroyed, then its io_context, so the socket is closed before the port is used below.
        asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        free_port = acceptor.local_endpoint().port();
    }
    EXPECT_EQ(open_tunnel(config, HttpProxy{.host = "127.0.0.1", .port = free_port, .authorization = std::nullopt}).text,
              "HTTP proxy connection failed: Connection refused");
}

TEST_F(ProxyTunnelTest, WebSocketClientReportsTheProxysRefusalAndRefusesPlainTextThroughAProxy) {
    proxy_.set_script(ProxyScript::refuse(407));
    const TlsClientConfig config = client();
    WsOptions options;
    options.proxy = proxy_at(proxy_);

    const WsConnectRequest tls_request{"wss://svc.test/x", {}};
    // Takes the ws scheme while the options still name the proxy, which is the combination that
    // must be refused.
    const WsConnectRequest plain_request{server_.url("ws", "/x"), {}};
    auto refused = run_blocking([&]() -> asio::awaitable<Result<WsClient, NetError>> {
        co_return co_await WsClient::connect(config, tls_request, options);
    }());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().stage, NetStage::Proxy);
    EXPECT_EQ(refused.error().display(), "HTTP proxy refused CONNECT (status 407)");

    auto plain = run_blocking([&]() -> asio::awaitable<Result<WsClient, NetError>> {
        co_return co_await WsClient::connect(config, plain_request, options);
    }());
    ASSERT_FALSE(plain);
    // The Url stage, unlike the Proxy stage above, shows that the request was turned down for its
    // scheme and not by the proxy's answer.
    EXPECT_EQ(plain.error().stage, NetStage::Url);
    EXPECT_EQ(plain.error().kind, NetErrorKind::NotAllowed);
    // Still the one head from the first attempt: the plain request sent no CONNECT.
    EXPECT_EQ(proxy_.request_heads().size(), 1u);
}

TEST_F(ProxyTunnelTest, TheTotalLimitBoundsTheWholeConnectionThroughASilentServer) {
    // The tunnel opens, but the server behind it never answers the TLS handshake.
    server_.set_behaviour(fakes::ConnectionBehaviour::Silent);
    proxy_.route("svc.test:443", server_.port());
    const TlsClientConfig config = client();
    WsOptions options;
    options.proxy = proxy_at(proxy_);
    // Only the total is shortened. The proxy keeps its default limit, so the bound has to come
    // from the limit on the whole connection.
    options.total = kShortLimit;
    const WsConnectRequest request{"wss://svc.test/x", {}};
    const auto started = std::chrono::steady_clock::now();
    auto outcome = run_blocking([&]() -> asio::awaitable<Result<WsClient, NetError>> {
        co_return co_await WsClient::connect(config, request, options);
    }());
    ASSERT_FALSE(outcome);
    // The stage names the step that was running when the total ran out. Tls proves that the
    // CONNECT had already succeeded.
    EXPECT_EQ(outcome.error().stage, NetStage::Tls);
    EXPECT_TRUE(outcome.error().timed_out());
    EXPECT_LT(std::chrono::steady_clock::now() - started, kGenerousBound);
}

// An HTTP request whose configuration carries a proxy lookup asks it at every request and goes
// through the tunnel it names, the server's name checked inside it; a lookup that refuses ends
// the request with its own error, with nothing sent.
TEST_F(ProxyTunnelTest, AnHttpRequestTakesTheTunnelItsConfigurationsLookupNames) {
    server_.on_http("/v1/me", [](const RecordedRequest&) { return FakeResponse::json(200, R"({"ok":true})"); });
    proxy_.route("svc.test:443", server_.port());
    // The lookup below writes here through a reference, so this vector and `tunnel` are declared
    // before the configuration that holds the lookup and outlive it.
    std::vector<std::string> asked;
    const HttpProxy tunnel = proxy_at(proxy_, "Basic YW5uOnB3");
    const TlsClientConfig config =
        client().with_proxy_lookup([&](std::string_view url) -> Result<std::optional<HttpProxy>, NetError> {
            asked.emplace_back(url);
            return std::optional<HttpProxy>(tunnel);
        });
    HttpRequest request{.method = "GET", .url = "https://svc.test/v1/me", .headers = {}, .body = {}};
    // Two identical requests show that the lookup's answer is not kept: each one adds an entry to
    // `asked`, a CONNECT head and a request at the server.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto response = run_blocking(http_request(config, request));
        ASSERT_TRUE(response) << response.error().display();
        EXPECT_EQ(response->status, 200u);
    }
    // The lookup receives the full URL with its path, not just the host.
    EXPECT_EQ(asked, (std::vector<std::string>{"https://svc.test/v1/me", "https://svc.test/v1/me"}));
    const std::vector<std::string> heads = proxy_.request_heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], "CONNECT svc.test:443 HTTP/1.1\r\nHost: svc.test:443\r\nProxy-Authorization: Basic YW5uOnB3\r\n\r\n");
    EXPECT_EQ(server_.requests().size(), 2u);

    NetError refusal;
    refusal.stage = NetStage::Proxy;
    refusal.kind = NetErrorKind::NotAllowed;
    refusal.detail = "HTTPS requests require an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy";
    const TlsClientConfig refusing =
        client().with_proxy_lookup([&](std::string_view) -> Result<std::optional<HttpProxy>, NetError> {
            return fail(refusal);
        });
    auto refused = run_blocking(http_request(refusing, request));
    ASSERT_FALSE(refused);
    // For this combination of stage and kind, display() gives the detail alone, without a prefix.
    EXPECT_EQ(refused.error().display(), refusal.detail);
    // Both counts stay at 2, so the refused request reached neither the proxy nor the server.
    EXPECT_EQ(proxy_.request_heads().size(), 2u);
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST(ConnectAuthority, BracketsIpv6HostsAndAlwaysWritesThePort) {
    struct Case {
        std::string url;
        std::string authority;
    };
    const Case cases[] = {
        {"wss://svc.test/x", "svc.test:443"},
        {"ws://localhost/x", "localhost:80"},
        {"wss://[2001:db8::1]/x", "[2001:db8::1]:443"},
        {"wss://10.0.0.1:8443/x", "10.0.0.1:8443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = parse_net_url(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(connect_authority(*url), c.authority);
    }
}

}  // namespace
}  // namespace orvane::net
