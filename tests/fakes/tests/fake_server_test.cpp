// The fake server's own defaults and connection behaviours, seen through the real clients.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/net/http_client.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::fakes {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

class FakeServerTest : public ::testing::Test {
protected:
    TestPki pki_ = TestPki::make();
    FakeServer server_{FakeServerOptions{.tls = pki_.server, .behaviour = {}}};

    net::TlsClientConfig config() const {
        auto config = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false, .extra_ca_files = {pki_.ca.cert_file()}, .resolve_overrides = {}});
        if (!config) panic(config.error().display());
        return *config;
    }
};

TEST_F(FakeServerTest, UnknownPathsAnswer404) {
    auto http = run_blocking(net::http_request(
        config(), net::HttpRequest{
                      .method = "GET", .url = server_.url("https", "/nope", "localhost"), .headers = {}, .body = {}}));
    ASSERT_TRUE(http) << http.error().display();
    EXPECT_EQ(http->status, 404u);
    EXPECT_EQ(http->header("content-type"), "application/json");

    auto ws = run_blocking(net::WsClient::connect(
        config(), net::WsConnectRequest{.url = server_.url("wss", "/nope", "localhost"), .headers = {}}));
    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().http_status, 404u);

    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_FALSE(server_.requests()[0].websocket_upgrade);
    EXPECT_TRUE(server_.requests()[1].websocket_upgrade);
}

TEST_F(FakeServerTest, WebSocketHandlerThatNeverAcceptsRefusesWith500) {
    server_.on_websocket("/lazy", [](WsPeer&) -> asio::awaitable<void> { co_return; });
    auto ws = run_blocking(net::WsClient::connect(
        config(), net::WsConnectRequest{.url = server_.url("wss", "/lazy", "localhost"), .headers = {}}));

    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().kind, net::NetErrorKind::Refused);
    EXPECT_EQ(ws.error().http_status, 500u);
}

TEST_F(FakeServerTest, DropOnAcceptClosesBeforeTls) {
    server_.set_behaviour(ConnectionBehaviour::DropOnAccept);
    auto http = run_blocking(net::http_request(
        config(),
        net::HttpRequest{.method = "GET", .url = server_.url("https", "/", "localhost"), .headers = {}, .body = {}}));
    ASSERT_FALSE(http);
    EXPECT_EQ(http.error().stage, net::NetStage::Tls);
    EXPECT_EQ(server_.connections_accepted(), 1u);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(FakeServerTest, WaitingForRequestsThatNeverComeGivesUp) {
    EXPECT_FALSE(server_.wait_for_requests(1, 50ms));
    EXPECT_FALSE(server_.wait_for_connections(1, 50ms));
}

}  // namespace
}  // namespace orvane::fakes
