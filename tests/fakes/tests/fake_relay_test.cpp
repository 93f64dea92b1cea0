// The node's relay, seen through the real client: frames pass both ways to a TLS upstream with
// the client's query, and the node ends the sessions it carries with its own close reason.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_relay.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_ws_service.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::fakes {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

// The members are declared in the order they depend on each other: the certificate files exist
// before the upstream loads them, and the relay comes last because it takes the node and the
// upstream's URL. Destruction runs the other way, so the relay goes first.
class FakeRelayTest : public ::testing::Test {
protected:
    FakeRelayTest() {
        // Only the exact text "ping" matches this rule, so a test can send other frames without
        // setting off a "pong".
        service_.add_reply([](const net::WsMessage& m) { return m.data == "ping"; }, {WsAction::text("pong")});
    }

    // The client speaks plain `ws` to the node and needs no CA. The TLS leg is the relay's, which
    // gets the CA file in its constructor.
    static net::TlsClientConfig config() {
        auto config = net::TlsClientConfig::create(
            net::TlsClientOptions{.system_roots = false, .extra_ca_files = {}, .resolve_overrides = {}});
        if (!config) panic(config.error().display());
        return *config;
    }
    net::WsConnectRequest relay_request() const {
        return {node_.url("ws", "/v1/proxy/qwen/realtime?model=m1"), {{"Authorization", "Bearer t"}}};
    }

    TestPki pki_ = TestPki::make();
    FakeServer upstream_{FakeServerOptions{.tls = pki_.server, .behaviour = {}}};
    FakeWsService service_{upstream_, "/svc"};
    FakeServer node_;
    FakeRelay relay_{node_, {{"qwen", upstream_.url("wss", "/svc")}}, pki_.ca.cert_file()};
};

TEST_F(FakeRelayTest, CarriesFramesToATlsUpstreamWithTheClientsQuery) {
    // The closure is a temporary that the coroutine uses through its captures; it lives until the
    // end of this full expression, and run_blocking returns before that. Failures are returned as
    // text because gtest's ASSERT macros contain a plain `return`, which a coroutine does not
    // allow.
    auto answer = run_blocking([&]() -> asio::awaitable<std::string> {
        auto ws = co_await net::WsClient::connect(config(), relay_request());
        if (!ws) co_return ws.error().display();
        co_await ws->write_text("ping");
        auto message = co_await ws->read();
        if (!message) co_return message.error().display();
        co_await ws->close(1000, "");
        co_return message->data;
    }());
    EXPECT_EQ(answer, "pong");
    ASSERT_EQ(relay_.upgrades().size(), 1u);
    EXPECT_EQ(relay_.upgrades()[0].header("authorization").value_or(""), "Bearer t");
    const auto upstream_requests = upstream_.requests();
    ASSERT_EQ(upstream_requests.size(), 1u);
    // The path is that of the configured upstream URL and the query is the client's. The
    // authorization header differs on the two legs: the client's token reaches the relay, and the
    // upstream sees another one.
    EXPECT_EQ(upstream_requests[0].target, "/svc?model=m1");
    EXPECT_EQ(upstream_requests[0].header("authorization").value_or(""), "Bearer relay-upstream-key");
}

// The client sends a frame every interval, as a running session does; the node's end reaches it
// as a close frame with the node's code and reason, and the service's connection ends too.
TEST_F(FakeRelayTest, TheNodeEndsTheSessionsItCarriesWithItsReason) {
    auto end = run_blocking([&]() -> asio::awaitable<std::string> {
        auto ws = co_await net::WsClient::connect(config(), relay_request());
        if (!ws) co_return ws.error().display();
        co_await ws->write_text("ping");
        // Waiting for the answer proves that the session runs through to the service before it is
        // counted and ended.
        if (auto pong = co_await ws->read(); !pong) co_return "no pong: " + pong.error().display();
        EXPECT_EQ(relay_.running_sessions(), 1u);
        EXPECT_EQ(relay_.end_sessions(1008, "INSUFFICIENT_BALANCE"), 1u);
        // The session leaves the count as soon as it is told to end, before the client has read
        // the close, so a second call finds none.
        EXPECT_EQ(relay_.end_sessions(1008, "INSUFFICIENT_BALANCE"), 0u) << "ended once";
        EXPECT_EQ(relay_.running_sessions(), 0u);
        // Sent after the node has ended the session. The result of the write is not looked at;
        // what counts is that the next read yields the close and no message.
        co_await ws->write_text("silence");
        auto after = co_await ws->read();
        if (after) co_return "a message after the end: " + after->data;
        if (!after.error().peer_closed()) co_return "not a close: " + after.error().display();
        co_return std::to_string(after.error().close_code) + " " + after.error().detail;
    }());
    EXPECT_EQ(end, "1008 INSUFFICIENT_BALANCE");
    EXPECT_TRUE(service_.wait_for_end(0, 30s)) << "the service's connection ends with the session";
    EXPECT_EQ(relay_.end_sessions(1008, "INSUFFICIENT_BALANCE"), 0u) << "nothing left to end";
}

}  // namespace
}  // namespace orvane::fakes
