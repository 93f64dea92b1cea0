// The WebSocket client against fake servers on 127.0.0.1, over real TLS (and plain ws on loopback).
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "net_test_support.hpp"
#include "orvane/core/net/ws_client.hpp"

namespace orvane::net {
namespace {

namespace asio = boost::asio;
using fakes::FakeServer;
using fakes::FakeServerOptions;
using fakes::run_blocking;
using fakes::WsPeer;
using namespace test;

// Sends every message back with the same kind until the client closes.
asio::awaitable<void> echo(WsPeer& peer) {
    // An empty result from read() ends the loop. Each reply is awaited before the next read, so
    // the echoes come back in the order the messages arrived.
    while (auto message = co_await peer.read()) {
        if (message->is_text()) {
            co_await peer.write_text(message->data);
        } else {
            co_await peer.write_binary(message->data);
        }
    }
}

WsConnectRequest to(std::string url, HeaderList headers = {}) {
    return WsConnectRequest{.url = std::move(url), .headers = std::move(headers)};
}

// Tests on this fixture work with its server_ and client(). Those that need another kind of server
// use plain TEST and build their own.
class WsClientTest : public TlsPeerTest {};

TEST_F(WsClientTest, EchoesTextAndBinaryOverTlsAndClosesCleanly) {
    // std::promise can only be moved, so it sits behind a shared_ptr that the handler lambda can
    // capture by copy. A promise takes one value, so this route is meant for a single connection.
    auto client_close_code = std::make_shared<std::promise<int>>();
    std::future<int> close_code = client_close_code->get_future();
    server_.on_websocket("/echo", [client_close_code](WsPeer& peer) -> asio::awaitable<void> {
        HeaderList headers;
        headers.emplace_back("X-Session", "s-42");
        // The explicit accept is here to add a response header to the upgrade. Handlers such as
        // the one for "/big" start writing without it.
        co_await peer.accept(std::move(headers));
        co_await echo(peer);
        // Runs once the echo loop has ended, when the client's close code is known. With no code
        // the promise gets -1, so the check at the end fails with a visible value instead of
        // waiting in vain.
        client_close_code->set_value(peer.peer_close_code().value_or(-1));
    });
    const TlsClientConfig config = client({to_fake("svc.test", server_.port())});
    const WsConnectRequest request =
        to(server_.url("wss", "/echo?model=m1", "svc.test"), {{"Authorization", "Bearer k-1"}});
    // Brace lists stay outside the coroutine bodies: GCC 12 cannot place their arrays in a frame.
    const std::vector<std::uint8_t> bytes{0, 1, 2, 0x7F, 0x80, 0xFF};

    // The coroutine reaches its captures through the lambda object, a temporary that lives until
    // the end of this statement. That is long enough because run_blocking hands back the finished
    // result within it.
    auto outcome = run_blocking([&]() -> asio::awaitable<Status<std::string>> {
        auto ws = co_await WsClient::connect(config, request);
        // The ASSERT macros contain a plain return, which a coroutine may not have. Failures that
        // must stop the test therefore travel out as the Status error and are asserted after
        // run_blocking; EXPECT works in both places.
        if (!ws) co_return fail(ws.error().display());
        // The lookup uses lower case while the server sent "X-Session", so this also checks that
        // header names match without regard to case.
        EXPECT_EQ(find_header(ws->upgrade_headers(), "x-session"), "s-42");

        if (auto sent = co_await ws->write_text("hello"); !sent) co_return fail(sent.error().display());
        auto text = co_await ws->read();
        if (!text) co_return fail(text.error().display());
        EXPECT_TRUE(text->is_text());
        EXPECT_EQ(text->data, "hello");

        if (auto sent = co_await ws->write_binary(bytes); !sent) co_return fail(sent.error().display());
        auto binary = co_await ws->read();
        if (!binary) co_return fail(binary.error().display());
        EXPECT_FALSE(binary->is_text());
        EXPECT_EQ(std::vector<std::uint8_t>(binary->bytes().begin(), binary->bytes().end()), bytes);

        // This close ends the server's echo loop, which in turn fulfils the promise that the test
        // waits for below.
        if (auto closed = co_await ws->close(1000, "done"); !closed) co_return fail(closed.error().display());
        co_return Status<std::string>{};
    }());

    // GoogleTest evaluates the streamed operands only when the check fails, so error() is not
    // called on a successful outcome.
    ASSERT_TRUE(outcome) << outcome.error();
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].websocket_upgrade);
    EXPECT_EQ(requests[0].target, "/echo?model=m1");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer k-1");
    EXPECT_EQ(requests[0].header("user-agent"), "Orvane");
    EXPECT_EQ(requests[0].header("host"), "svc.test:" + std::to_string(server_.port()));
    // The server's handler may still be finishing when the client's close returns, so the code is
    // waited for. The limit turns a handler that never gets there into a failure instead of a
    // hang.
    ASSERT_EQ(close_code.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(close_code.get(), 1000);
}

// A server that answers the upgrade with an ordinary HTTP status gives a Refused error at the
// Upgrade stage. The status and the unparsed body stay available as fields, and display() joins
// both into one line.
TEST_F(WsClientTest, RefusedUpgradeCarriesStatusAndBody) {
    server_.on_websocket("/ws", [](WsPeer& peer) -> asio::awaitable<void> {
        co_await peer.refuse(401, R"({"error":{"code":"invalid_api_key"}})");
    });
    auto ws = run_blocking(WsClient::connect(client(), to(server_.url("wss", "/ws", "localhost"))));

    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().stage, NetStage::Upgrade);
    EXPECT_EQ(ws.error().kind, NetErrorKind::Refused);
    EXPECT_EQ(ws.error().http_status, 401u);
    EXPECT_EQ(ws.error().body, R"({"error":{"code":"invalid_api_key"}})");
    EXPECT_EQ(ws.error().display(), R"(WebSocket upgrade refused (status 401): {"error":{"code":"invalid_api_key"}})");
}

TEST_F(WsClientTest, WrongHostNameFailsTheTlsStep) {
    // The route exists and the echo test connects under "svc.test" with the same kind of setup, so
    // the host name is what makes this connection fail.
    server_.on_websocket("/echo", echo);
    auto ws = run_blocking(WsClient::connect(client({to_fake("other.test", server_.port())}),
                                             to(server_.url("wss", "/echo", "other.test"))));

    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().stage, NetStage::Tls);
    EXPECT_EQ(ws.error().kind, NetErrorKind::Certificate);
    // No request was recorded, so the client gave up during the handshake, before sending any
    // HTTP, headers included.
    EXPECT_TRUE(server_.requests().empty());
}

// The cap is inclusive: with read_message_max at 1024, the message of 1024 bytes arrives whole and
// the one of 1025 bytes gives TooLarge.
TEST_F(WsClientTest, MessageOverTheCapIsRefused) {
    server_.on_websocket("/big", [](WsPeer& peer) -> asio::awaitable<void> {
        co_await peer.write_text(std::string(1024, 'a'));
        co_await peer.write_text(std::string(1025, 'b'));
        // Keeps the handler from returning while the client is still reading, so the second read
        // meets the cap and not the end of the connection.
        co_await peer.read();  // until the client's close frame
    });
    WsOptions options;
    options.read_message_max = 1024;

    auto outcome = run_blocking([&]() -> asio::awaitable<std::vector<Result<WsMessage, NetError>>> {
        std::vector<Result<WsMessage, NetError>> reads;
        auto ws = co_await WsClient::connect(client(), to(server_.url("wss", "/big", "localhost")), options);
        if (!ws) {
            // A failed connect leaves a single entry, so the size check after the run stops the
            // test before entries 1 and 2 are indexed.
            reads.push_back(fail(ws.error()));
            co_return reads;
        }
        for (int i = 0; i < 3; ++i) reads.push_back(co_await ws->read(20s));
        co_return reads;
    }());

    ASSERT_EQ(outcome.size(), 3u);
    ASSERT_TRUE(outcome[0]) << outcome[0].error().display();
    EXPECT_EQ(outcome[0]->data.size(), 1024u);
    ASSERT_FALSE(outcome[1]);
    EXPECT_EQ(outcome[1].error().stage, NetStage::Read);
    EXPECT_EQ(outcome[1].error().kind, NetErrorKind::TooLarge) << outcome[1].error().display();
    // The connection is finished; later reads repeat the error instead of touching the stream.
    ASSERT_FALSE(outcome[2]);
    EXPECT_EQ(outcome[2].error().kind, NetErrorKind::TooLarge);
}

// Runs the four combinations of TLS or plain ws with a close frame or a dropped connection. Each
// case needs its own server, since TLS is chosen when the server is built.
TEST(WsClientEnd, PeerCloseFrameIsDistinguishedFromAnAbruptEnd) {
    fakes::TestPki pki = fakes::TestPki::make();
    struct Case {
        const char* name;
        bool tls;
        bool close_frame;
    };
    const Case cases[] = {
        {"wss close frame", true, true},
        {"wss dropped", true, false},
        {"ws close frame", false, true},
        {"ws dropped", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServerOptions server_options;
        if (c.tls) server_options.tls = pki.server;
        FakeServer server(server_options);
        // Copied into a local so that the handler captures a plain bool by value and holds no
        // reference to the loop's case.
        const bool close_frame = c.close_frame;
        server.on_websocket("/end", [close_frame](WsPeer& peer) -> asio::awaitable<void> {
            co_await peer.write_text("last words");
            if (close_frame) {
                co_await peer.close(4000, "bye");
            } else {
                peer.drop();
            }
        });
        const std::string url = server.url(c.tls ? "wss" : "ws", "/end", "localhost");

        auto reads = run_blocking([&]() -> asio::awaitable<std::vector<Result<WsMessage, NetError>>> {
            std::vector<Result<WsMessage, NetError>> out;
            auto ws = co_await WsClient::connect(trusting(pki.ca.cert_file()), to(url));
            if (!ws) {
                out.push_back(fail(ws.error()));
                co_return out;
            }
            // The first read delivers the message sent before the end. The second meets the end,
            // and the third must report the same end again.
            for (int i = 0; i < 3; ++i) out.push_back(co_await ws->read(20s));
            // Closing a connection that the peer has already ended counts as success, so callers
            // can close without first checking how the reads finished.
            auto closed = co_await ws->close(1000, "");
            EXPECT_TRUE(closed) << closed.error().display();
            co_return out;
        }());

        ASSERT_EQ(reads.size(), 3u);
        ASSERT_TRUE(reads[0]) << reads[0].error().display();
        EXPECT_EQ(reads[0]->data, "last words");
        for (int i = 1; i < 3; ++i) {
            ASSERT_FALSE(reads[i]);
            EXPECT_EQ(reads[i].error().stage, NetStage::Read);
            // A close frame brings the peer's code and reason along, here 4000 and "bye". A drop
            // has neither and must show as end_of_stream, over TLS as well as over plain ws.
            if (c.close_frame) {
                EXPECT_TRUE(reads[i].error().peer_closed()) << reads[i].error().display();
                EXPECT_EQ(reads[i].error().close_code, 4000);
                EXPECT_EQ(reads[i].error().detail, "bye");
            } else {
                EXPECT_TRUE(reads[i].error().end_of_stream()) << reads[i].error().display();
            }
        }
    }
}

TEST_F(WsClientTest, ReadIdleLimitEndsAQuietConnection) {
    server_.on_websocket("/quiet", [](WsPeer& peer) -> asio::awaitable<void> {
        co_await peer.accept();
        co_await peer.read();  // never gets a message; ends when the client goes away
    });
    WsOptions options;
    // Applies to the read() below, which is called without a limit of its own.
    options.read_idle = kShortLimit;

    auto [reads, elapsed] = run_timed([&]() -> asio::awaitable<std::vector<NetError>> {
        std::vector<NetError> errors;
        auto ws = co_await WsClient::connect(client(), to(server_.url("wss", "/quiet", "localhost")), options);
        if (!ws) {
            errors.push_back(ws.error());
            co_return errors;
        }
        auto read = co_await ws->read();
        if (!read) errors.push_back(read.error());
        // The write itself has nothing to wait for, but the idle timeout has already finished the
        // connection, so it must fail with that same timeout.
        auto write = co_await ws->write_text("too late");
        if (!write) errors.push_back(write.error());
        co_return errors;
    }());

    // One entry comes from the read and one from the write. A failed connect, or either call
    // succeeding, would leave fewer than two.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].stage, NetStage::Read);
    EXPECT_TRUE(reads[0].timed_out()) << reads[0].display();
    EXPECT_TRUE(reads[1].timed_out()) << reads[1].display();  // the connection is over
    EXPECT_LT(elapsed, kGenerousBound);
}

TEST_F(WsClientTest, UnansweredUpgradeTimesOut) {
    // The handler sleeps without accepting, so the TLS connection stands but the upgrade gets no
    // answer. The test relies on the 30 seconds being longer than the upgrade limit.
    server_.on_websocket("/stall", [](WsPeer& peer) -> asio::awaitable<void> { co_await peer.sleep(30s); });
    WsOptions options;
    options.upgrade = kShortLimit;

    auto [ws, elapsed] = run_timed(WsClient::connect(client(), to(server_.url("wss", "/stall", "localhost")), options));

    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().stage, NetStage::Upgrade);
    EXPECT_TRUE(ws.error().timed_out()) << ws.error().display();
    EXPECT_LT(elapsed, kGenerousBound);
}

// The peer takes the connection and then says nothing. The Tls stage in the error shows that
// connecting had succeeded and that the handshake's own limit ended the attempt.
TEST(WsClientLimits, SilentPeerFailsAtTheTlsHandshakeWithinItsLimit) {
    fakes::TestPki pki = fakes::TestPki::make();
    FakeServer server(FakeServerOptions{.tls = pki.server, .behaviour = fakes::ConnectionBehaviour::Silent});
    WsOptions options;
    options.connect.tls_handshake = kShortLimit;

    auto [ws, elapsed] =
        run_timed(WsClient::connect(trusting(pki.ca.cert_file()), to(server.url("wss", "/", "localhost")), options));

    ASSERT_FALSE(ws);
    EXPECT_EQ(ws.error().stage, NetStage::Tls);
    EXPECT_TRUE(ws.error().timed_out()) << ws.error().display();
    EXPECT_LT(elapsed, kGenerousBound);
}

// For a plain ws URL with a host that is not loopback, the client must refuse at the Url stage.
// The server's count of 0 accepted connections shows that nothing was dialled there.
TEST(WsClientPlainText, PlainWsGoesOnlyToLoopbackHosts) {
    FakeServer server;
    server.on_websocket("/echo", echo);
    const TlsClientConfig config = trusting(fakes::TestPki::make().ca.cert_file());

    auto remote = run_blocking(WsClient::connect(config, to(server.url("ws", "/echo", "example.com"))));
    ASSERT_FALSE(remote);
    EXPECT_EQ(remote.error().stage, NetStage::Url);
    EXPECT_EQ(remote.error().kind, NetErrorKind::NotAllowed);
    EXPECT_EQ(server.connections_accepted(), 0u);

    auto reply = run_blocking([&]() -> asio::awaitable<Result<WsMessage, NetError>> {
        auto ws = co_await WsClient::connect(config, to(server.url("ws", "/echo")));
        if (!ws) co_return fail(ws.error());
        if (auto sent = co_await ws->write_text("over loopback"); !sent) co_return fail(sent.error());
        auto message = co_await ws->read(20s);
        // The reply is already held in message, so the outcome of this close is not checked and
        // cannot change the result.
        co_await ws->close(1000, "");
        co_return message;
    }());
    ASSERT_TRUE(reply) << reply.error().display();
    EXPECT_EQ(reply->data, "over loopback");
}

// One coroutine reads while another writes, as the sessions use a connection.
TEST_F(WsClientTest, ReadAndWriteRunSideBySide) {
    server_.on_websocket("/pingpong", [](WsPeer& peer) -> asio::awaitable<void> {
        while (auto message = co_await peer.read()) {
            // One "ping" earns one "pong" and nothing else is sent, so a second read on the client
            // stays pending until something ends the connection.
            if (message->data == "ping") co_await peer.write_text("pong");
        }
    });

    auto outcome = run_blocking([&]() -> asio::awaitable<Status<std::string>> {
        using namespace asio::experimental::awaitable_operators;
        auto ws = co_await WsClient::connect(client(), to(server_.url("wss", "/pingpong", "localhost")));
        if (!ws) co_return fail(ws.error().display());
        // The lambdas are named because their coroutines refer back to the lambda object while
        // they are suspended, so it must outlive the co_await. This one is also started twice.
        auto reader = [&]() -> asio::awaitable<Result<WsMessage, NetError>> {
            co_return co_await ws->read(20s);
        };
        auto writer = [&]() -> asio::awaitable<Status<NetError>> {
            co_return co_await ws->write_text("ping");
        };
        // The && operator waits for both coroutines and yields both results. Their failures are
        // returned as values, not thrown, so a failed write does not cancel the read; the read's
        // own 20-second limit bounds the wait.
        auto [read, written] = co_await (reader() && writer());
        if (!written) co_return fail(written.error().display());
        if (!read) co_return fail(read.error().display());
        EXPECT_EQ(read->data, "pong");

        // A close while a read is pending ends that read as closed by this side.
        auto closer = [&]() -> asio::awaitable<Status<NetError>> {
            co_return co_await ws->close(1000, "bye");
        };
        // No "pong" is outstanding now, so the read can only end through the close running beside
        // it.
        auto [last, closed] = co_await (reader() && closer());
        if (!closed) co_return fail(closed.error().display());
        EXPECT_FALSE(last);
        if (!last) {
            EXPECT_TRUE(last.error().closed_here()) << last.error().display();
        }
        co_return Status<std::string>{};
    }());
    ASSERT_TRUE(outcome) << outcome.error();
}

// Callers race reads against their own timers and cancel signals: a cancelled read must end
// at once, and it leaves the connection finished.
TEST_F(WsClientTest, CancelledReadEndsPromptlyAndFinishesTheConnection) {
    server_.on_websocket("/quiet", [](WsPeer& peer) -> asio::awaitable<void> {
        co_await peer.accept();
        co_await peer.read();
    });

    auto [after, elapsed] = run_timed([&]() -> asio::awaitable<Result<WsMessage, NetError>> {
        using namespace asio::experimental::awaitable_operators;
        auto ws = co_await WsClient::connect(client(), to(server_.url("wss", "/quiet", "localhost")));
        if (!ws) co_return fail(ws.error());
        asio::steady_timer timer(co_await asio::this_coro::executor, 100ms);
        // The || operator cancels the loser and resumes only when both sides have ended. A read
        // that ignored cancellation would therefore hold up this line. Index 1 in the resulting
        // variant means that the timer won.
        auto winner = co_await (ws->read() || timer.async_wait(asio::use_awaitable));
        EXPECT_EQ(winner.index(), 1u);
        // Must return at once with Cancelled. If the connection were still usable, this read would
        // wait out its 20 seconds on the quiet peer.
        co_return co_await ws->read(20s);
    }());

    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().kind, NetErrorKind::Cancelled) << after.error().display();
    EXPECT_LT(elapsed, kGenerousBound);
}

}  // namespace
}  // namespace orvane::net
