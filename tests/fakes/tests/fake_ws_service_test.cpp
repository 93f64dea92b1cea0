// The scriptable WebSocket service, seen through the real client.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/net/ws_client.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_ws_service.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::fakes {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

class FakeWsServiceTest : public ::testing::Test {
protected:
    TestPki pki_ = TestPki::make();
    FakeServer server_{FakeServerOptions{.tls = pki_.server, .behaviour = {}}};
    FakeWsService service_{server_, "/svc"};

    net::TlsClientConfig config() const {
        auto config = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false, .extra_ca_files = {pki_.ca.cert_file()}, .resolve_overrides = {}});
        if (!config) panic(config.error().display());
        return *config;
    }
};

TEST_F(FakeWsServiceTest, GreetsRepliesToMatchingMessagesAndClosesOnCommand) {
    service_.set_greeting({WsAction::text("welcome")});
    service_.add_reply([](const net::WsMessage& m) { return m.data == "ping"; },
                       {WsAction::binary(std::string("\x00\xff", 2)), WsAction::text("pong")});
    const net::WsConnectRequest request{server_.url("wss", "/svc", "localhost"), {}};
    auto outcome = run_blocking([&]() -> asio::awaitable<std::vector<std::string>> {
        std::vector<std::string> seen;
        auto ws = co_await net::WsClient::connect(config(), request);
        if (!ws) {
            seen.push_back(ws.error().display());
            co_return seen;
        }
        for (int i = 0; i < 3; ++i) {
            if (i == 1) co_await ws->write_text("ping");
            auto message = co_await ws->read();
            if (!message) co_return seen;
            seen.push_back(std::string(message->is_text() ? "text:" : "binary:") + std::to_string(message->data.size()));
        }
        EXPECT_TRUE(service_.act(WsAction::close(4001, "bye")));
        auto end = co_await ws->read();
        if (!end) seen.push_back(end.error().display());
        co_return seen;
    }());
    const std::vector<std::string> expected{"text:7", "binary:2", "text:4",
                                            "WebSocket closed by the peer (code 4001): bye"};
    EXPECT_EQ(outcome, expected);
    ASSERT_TRUE(service_.wait_for_end(0, 30s));
    ASSERT_EQ(service_.received().size(), 1u);
    EXPECT_EQ(service_.received()[0].message.data, "ping");
    EXPECT_EQ(service_.received()[0].connection, 0u);
}

// A reset ends the client's read with the connection's reset, never a close of the peer.
TEST_F(FakeWsServiceTest, AResetEndsTheConnectionWithoutAClose) {
    service_.set_greeting({WsAction::text("welcome")});
    const net::WsConnectRequest request{server_.url("wss", "/svc", "localhost"), {}};
    auto end = run_blocking([&]() -> asio::awaitable<std::string> {
        auto ws = co_await net::WsClient::connect(config(), request);
        if (!ws) co_return ws.error().display();
        auto greeting = co_await ws->read();
        if (!greeting) co_return "no greeting: " + greeting.error().display();
        EXPECT_TRUE(service_.act(WsAction::reset()));
        auto after = co_await ws->read();
        if (after) co_return "a message after the reset";
        co_return after.error().display();
    }());
    EXPECT_NE(end.find("Connection reset by peer"), std::string::npos) << end;
    EXPECT_TRUE(service_.wait_for_end(0, 30s));
    EXPECT_FALSE(service_.act(WsAction::reset())) << "the connection is gone";
}

TEST_F(FakeWsServiceTest, RefusesUpgradesWithStatusAndBody) {
    service_.refuse_upgrades(402, R"({"code":"INSUFFICIENT_BALANCE"})");
    auto ws = run_blocking(net::WsClient::connect(config(), net::WsConnectRequest{server_.url("wss", "/svc", "localhost"), {}}));
    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().http_status, 402u);
    EXPECT_EQ(ws.error().body, R"({"code":"INSUFFICIENT_BALANCE"})");
    EXPECT_EQ(service_.connections(), 0u);
}

}  // namespace
}  // namespace orvane::fakes
