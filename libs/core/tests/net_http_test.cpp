// The HTTP client against fake servers on 127.0.0.1, over real TLS.
#include <cstdlib>
#include <string>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "net_test_support.hpp"
#include "orvane/core/net/http_client.hpp"

namespace orvane::net {
namespace {

namespace asio = boost::asio;
using fakes::FakeResponse;
using fakes::FakeServer;
using fakes::FakeServerOptions;
using fakes::RecordedRequest;
using fakes::run_blocking;
using namespace test;

// A GET with an empty body. The URL and the headers are taken by value and moved into the request,
// so callers can pass temporaries.
HttpRequest get(std::string url, HeaderList headers = {}) {
    return HttpRequest{.method = "GET", .url = std::move(url), .headers = std::move(headers), .body = {}};
}

// Adds nothing to its base, which provides server_; it only gives these tests a suite name of
// their own. Tests that need another certificate or peer behaviour use plain TEST and build their
// own FakeServer.
class HttpClientTest : public TlsPeerTest {};

// Checks both ends of one exchange: what the client returns and what the server recorded.
TEST_F(HttpClientTest, HttpsGetWithTrustedCertificateReturnsTheResponse) {
    // Registered without the query, yet it answers "/hello?lang=en"; the recorded target below
    // keeps the query.
    server_.on_http("/hello", [](const RecordedRequest&) {
        FakeResponse response = FakeResponse::json(200, R"({"ok":true})");
        response.headers.emplace_back("X-Request-Id", "r-1");
        return response;
    });
    auto response = run_blocking(http_request(
        client(), get(server_.url("https", "/hello?lang=en", "localhost"), {{"Authorization", "Bearer t0k"}})));

    ASSERT_TRUE(response) << response.error().display();
    EXPECT_EQ(response->status, 200u);
    EXPECT_EQ(response->body, R"({"ok":true})");
    // Looked up in lower case although it was sent as "X-Request-Id": header names do not depend
    // on case.
    EXPECT_EQ(response->header("x-request-id"), "r-1");
    const auto requests = server_.requests();
    // Exactly one request, so the client did not repeat it. Fatal, because the next lines index
    // the first entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/hello?lang=en");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer t0k");
    // The port belongs in Host because the fake does not listen on the default port for https.
    EXPECT_EQ(requests[0].header("host"), "localhost:" + std::to_string(server_.port()));
}

// An HTTP error status is not a NetError: the result holds a response, and callers must look at
// the status themselves.
TEST_F(HttpClientTest, PostSendsTheBodyAndAnErrorStatusIsStillAResponse) {
    server_.on_http("/v1/items", [](const RecordedRequest& request) {
        return FakeResponse::json(422, R"({"echo":)" + request.body + "}");
    });
    HttpRequest request{.method = "POST",
                        .url = server_.url("https", "/v1/items", "svc.test"),
                        .headers = {{"Content-Type", "application/json"}},
                        .body = R"({"name":"x"})"};
    // The override sends connections for svc.test to the fake server, while the URL keeps the
    // name, which is what the certificate is checked against.
    auto response = run_blocking(http_request(client({test::to_fake("svc.test", server_.port())}), request));

    ASSERT_TRUE(response) << response.error().display();
    EXPECT_EQ(response->status, 422u);
    EXPECT_EQ(response->body, R"({"echo":{"name":"x"}})");
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"name":"x"})");
    // The body {"name":"x"} is 12 bytes long.
    EXPECT_EQ(requests[0].header("content-length"), "12");
}

// Each case gives the client one reason to refuse the server, and all of them must end in the TLS
// step with the Certificate kind.
TEST(HttpClientCertificates, RejectedCertificatesFailTheTlsStep) {
    fakes::TempDir dir;
    const fakes::TestCa ca = fakes::TestCa::create(dir.path(), "main");
    // A second authority that the client is not told to trust. It issues a certificate for the
    // right name, so the issuer is the only thing wrong with it.
    const fakes::TestCa stranger = fakes::TestCa::create(dir.path(), "stranger", "Unknown Test CA");
    fakes::CertRequest svc;
    svc.dns_names = {"svc.test"};
    // Copied from the valid request, so that it differs in its validity period alone.
    fakes::CertRequest expired = svc;
    expired.expired = true;
    const fakes::CertFiles svc_cert = ca.issue("svc", svc);
    const fakes::CertFiles expired_cert = ca.issue("expired", expired);
    const fakes::CertFiles stranger_cert = stranger.issue("stranger", svc);

    struct Case {
        const char* name;
        fakes::CertFiles server_cert;
        const char* host;  // the name the client connects as
        // A fragment of OpenSSL's verification text, searched for within the error detail, so the
        // words around it may vary.
        const char* detail;
    };
    const Case cases[] = {
        {"unknown CA", stranger_cert, "svc.test", "unable to get local issuer certificate"},
        {"wrong host name", svc_cert, "other.test", "hostname mismatch"},
        {"expired", expired_cert, "svc.test", "certificate has expired"},
        {"IP address not in the certificate", svc_cert, "127.0.0.1", "IP address mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server takes its certificate at construction, so every case needs a new one.
        FakeServer server(FakeServerOptions{.tls = c.server_cert, .behaviour = {}});
        server.on_http("/", [](const RecordedRequest&) { return FakeResponse::text(200, "should not be reached"); });
        // The client trusts only the main CA here, and the override leads the case's host name to
        // this server whatever the name is.
        const auto config = trusting(ca.cert_file(), {to_fake(c.host, server.port())});
        auto response = run_blocking(http_request(config, get(server.url("https", "/", c.host))));

        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().stage, NetStage::Tls);
        EXPECT_EQ(response.error().kind, NetErrorKind::Certificate);
        EXPECT_NE(response.error().detail.find(c.detail), std::string::npos) << response.error().display();
        // The handshake failed before any HTTP was sent, so headers and body did not reach a
        // server that was not verified.
        EXPECT_TRUE(server.requests().empty());
    }
}

// The peer accepts the connection but does not take part in the handshake, so only the client's
// own timer can end the wait.
TEST(HttpClientLimits, SilentPeerFailsAtTheTlsHandshakeWithinItsLimit) {
    fakes::TestPki pki = fakes::TestPki::make();
    FakeServer server(FakeServerOptions{.tls = pki.server, .behaviour = fakes::ConnectionBehaviour::Silent});
    HttpOptions options;
    // Only this limit is shortened, so a timeout that names the TLS handshake must come from it.
    options.connect.tls_handshake = kShortLimit;

    auto [response, elapsed] =
        run_timed(http_request(trusting(pki.ca.cert_file()), get(server.url("https", "/", "localhost")), options));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().stage, NetStage::Tls);
    EXPECT_TRUE(response.error().timed_out()) << response.error().display();
    // The limit appears in the message, which ties this text to the value of kShortLimit.
    EXPECT_EQ(response.error().display(), "TLS handshake timed out (limit 300 ms)");
    // Shows that the call really returned early; the error alone could also come after a long
    // wait.
    EXPECT_LT(elapsed, kGenerousBound);
}

// The handshake succeeds and the request is sent, so the time runs out in the Response stage
// rather than in an earlier one.
TEST_F(HttpClientTest, SlowResponseFailsWithinTheExchangeLimit) {
    server_.on_http("/slow", [](const RecordedRequest&) {
        FakeResponse response = FakeResponse::text(200, "late");
        // Far longer than the limit, so the answer cannot win the race even on a slow machine.
        response.delay = 30s;
        return response;
    });
    HttpOptions options;
    options.exchange = kShortLimit;
    auto [response, elapsed] =
        run_timed(http_request(client(), get(server_.url("https", "/slow", "localhost")), options));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().stage, NetStage::Response);
    EXPECT_TRUE(response.error().timed_out()) << response.error().display();
    // The server held back the whole response, status line included, so the caller cannot know
    // whether the request was answered.
    EXPECT_FALSE(response.error().head_received());
    EXPECT_LT(elapsed, kGenerousBound);
}

// The total limit must cut in even when the limit of the current step has plenty of time left.
TEST_F(HttpClientTest, TotalLimitBoundsTheWholeRequest) {
    server_.on_http("/slow", [](const RecordedRequest&) {
        FakeResponse response = FakeResponse::text(200, "late");
        response.delay = 30s;
        return response;
    });
    HttpOptions options;
    // Set as long as the server's delay, so that only the total limit can end the request early.
    // The stage is not checked, because this limit is not tied to one step.
    options.exchange = 30s;
    options.total = kShortLimit;
    auto [response, elapsed] =
        run_timed(http_request(client(), get(server_.url("https", "/slow", "localhost")), options));

    ASSERT_FALSE(response);
    EXPECT_TRUE(response.error().timed_out()) << response.error().display();
    EXPECT_LT(elapsed, kGenerousBound);
}

// Cancels a request from outside by racing it against a timer, with no short limit set in the
// options.
TEST_F(HttpClientTest, CancelledRequestEndsPromptly) {
    server_.on_http("/slow", [](const RecordedRequest&) {
        FakeResponse response = FakeResponse::text(200, "late");
        response.delay = 30s;
        return response;
    });
    // Kept in named variables because the coroutine below refers to them while it runs.
    const TlsClientConfig config = client();
    const HttpRequest request = get(server_.url("https", "/slow", "localhost"));

    // The lambda is called at once and its temporary lives until the end of this statement. That
    // is long enough, since run_timed finishes the coroutine before it returns, and it matters
    // because the coroutine reaches its captures through the lambda object.
    auto [winner, elapsed] = run_timed([&]() -> asio::awaitable<std::size_t> {
        using namespace asio::experimental::awaitable_operators;
        asio::steady_timer timer(co_await asio::this_coro::executor, 100ms);
        // The operator cancels the loser once one side completes, but waits for it to finish
        // before resuming. A request that ignored cancellation would therefore hold this line for
        // the server's 30 seconds and break the time bound below.
        auto result = co_await (http_request(config, request) || timer.async_wait(asio::use_awaitable));
        // Index 0 stands for the request and 1 for the timer, in the order of the operands.
        co_return result.index();
    }());

    EXPECT_EQ(winner, 1u);
    EXPECT_LT(elapsed, kGenerousBound);
}

// The cap is inclusive and applies to the body alone: 1024 bytes pass, and one more is refused.
TEST_F(HttpClientTest, BodyOverTheCapIsRefused) {
    server_.on_http("/body", [](const RecordedRequest& request) {
        // The test chooses the size through the query: for "/body?size=1025" the text after '=' is
        // 1025.
        const auto size = std::stoul(request.target.substr(request.target.find('=') + 1));
        return FakeResponse::text(200, std::string(size, 'x'));
    });
    struct Case {
        std::size_t body_bytes;
        bool fits;
    };
    // One size at the cap, one just over it, and one far over it.
    const Case cases[] = {{1024, true}, {1025, false}, {64 * 1024, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body_bytes);
        HttpOptions options;
        options.body_limit = 1024;
        const std::string url = server_.url("https", "/body?size=" + std::to_string(c.body_bytes), "localhost");
        auto response = run_blocking(http_request(client(), get(url), options));

        if (c.fits) {
            ASSERT_TRUE(response) << response.error().display();
            EXPECT_EQ(response->body.size(), c.body_bytes);
        } else {
            ASSERT_FALSE(response);
            EXPECT_EQ(response.error().stage, NetStage::Response);
            EXPECT_EQ(response.error().kind, NetErrorKind::TooLarge);
            EXPECT_EQ(response.error().display(),
                      "HTTP response failed: response body exceeds the limit of 1024 bytes");
            // The head had arrived: callers must see that the server answered, and with what.
            EXPECT_TRUE(response.error().head_received());
            EXPECT_EQ(response.error().http_status, 200u);
        }
    }
}

// The server closes the connection instead of answering. This is told apart from a timeout by
// end_of_stream(), and no head has arrived, unlike in the case of the oversized body.
TEST_F(HttpClientTest, DroppedConnectionBeforeTheResponseIsEndOfStream) {
    server_.on_http("/drop", [](const RecordedRequest&) {
        FakeResponse response;
        response.drop = true;
        return response;
    });
    auto response = run_blocking(http_request(client(), get(server_.url("https", "/drop", "localhost"))));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().stage, NetStage::Response);
    EXPECT_TRUE(response.error().end_of_stream()) << response.error().display();
    EXPECT_FALSE(response.error().head_received());
}

// Without TLS the decision rests on the host as written in the URL, so a name is not made
// acceptable by where it resolves to.
TEST(HttpClientPlainText, PlainHttpGoesOnlyToLoopbackHosts) {
    FakeServer server;  // plain TCP
    server.on_http("/ping", [](const RecordedRequest&) { return FakeResponse::text(200, "pong"); });
    const TlsClientConfig config =
        trusting(fakes::TestPki::make().ca.cert_file(), {to_fake("svc.test", server.port())});

    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {server.url("http", "/ping"), true},
        {server.url("http", "/ping", "localhost"), true},
        {server.url("http", "/ping", "example.com"), false},
        {server.url("http", "/ping", "10.0.0.1"), false},
        // An override to 127.0.0.1 does not make a remote name a loopback host.
        {server.url("http", "/ping", "svc.test"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto response = run_blocking(http_request(config, get(c.url)));
        if (c.allowed) {
            ASSERT_TRUE(response) << response.error().display();
            EXPECT_EQ(response->body, "pong");
        } else {
            ASSERT_FALSE(response);
            // Refused in the Url stage, before any name lookup or connection.
            EXPECT_EQ(response.error().stage, NetStage::Url);
            EXPECT_EQ(response.error().kind, NetErrorKind::NotAllowed);
        }
    }
    // Only the two allowed cases connected. For svc.test this matters most, since its override
    // would have led to this very server.
    EXPECT_EQ(server.connections_accepted(), 2u);
}

// The URL uses plain http to a loopback address, so it passes the host check and gets as far as
// connecting.
TEST(HttpClientConnect, ClosedPortFailsAtConnect) {
    std::uint16_t port = 0;
    {
        // Started only to obtain a free port number. The inner block destroys the server again, so
        // nothing listens on that port when the client tries it.
        FakeServer gone;
        port = gone.port();
    }
    const TlsClientConfig config = trusting(fakes::TestPki::make().ca.cert_file());
    auto response = run_blocking(http_request(config, get("http://127.0.0.1:" + std::to_string(port) + "/")));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().stage, NetStage::Connect);
    // A refused connection is a plain failure, not a timeout.
    EXPECT_EQ(response.error().kind, NetErrorKind::Failed);
}

// A line break in a value would end the header line, and the rest would be sent as a second
// header, here X-Injected.
TEST(HttpClientRequest, HeaderLineBreaksAreRefusedBeforeConnecting) {
    FakeServer server;
    const TlsClientConfig config = trusting(fakes::TestPki::make().ca.cert_file());
    auto response =
        run_blocking(http_request(config, get(server.url("http", "/"), {{"X-Note", "a\r\nX-Injected: 1"}})));

    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, NetErrorKind::NotAllowed);
    // The refusal comes before any traffic, so the server sees no connection at all.
    EXPECT_EQ(server.connections_accepted(), 0u);
}

// The development build reads the extra CA and the overrides from the environment; the
// release build ignores both.
TEST(TlsClientConfigEnvironment, ExtraCaAndResolveOverridesComeFromTheEnvironment) {
    fakes::TestPki pki = fakes::TestPki::make();
    FakeServer server(FakeServerOptions{.tls = pki.server, .behaviour = {}});
    server.on_http("/hello", [](const RecordedRequest&) { return FakeResponse::text(200, "hi"); });
    // The first entry has the full host:port=address:port form; the second lacks its target, to
    // show that a bad entry is skipped without losing the good one.
    const std::string overrides = "svc.test:443=127.0.0.1:" + std::to_string(server.port()) + ",svc.test:80";
    ::setenv("ORVANE_EXTRA_CA_FILE", pki.ca.cert_file().c_str(), 1);
    ::setenv("ORVANE_TEST_RESOLVE", overrides.c_str(), 1);
    // Must start before the configuration is read, because the note about the ignored entry is
    // written to stderr during that call.
    orvane::test::StderrCapture captured;
    auto config = TlsClientConfig::from_environment();
    captured.restore();
    ::unsetenv("ORVANE_EXTRA_CA_FILE");
    ::unsetenv("ORVANE_TEST_RESOLVE");
    // Both variables are already unset here, so the request below works only if the configuration
    // took over their values when it was created.
    ASSERT_TRUE(config) << config.error().display();

#ifndef ORVANE_RELEASE
    EXPECT_EQ(captured.read_line(),
              "ORVANE_NET resolve_override_ignored entry=\"svc.test:80\" reason=\"expected host:port=address:port\"\n");
    // The built-in name and default port reach the fake, and the certificate is checked
    // against svc.test.
    auto response = run_blocking(http_request(*config, get("https://svc.test/hello")));
    ASSERT_TRUE(response) << response.error().display();
    EXPECT_EQ(response->body, "hi");
#else
    // The well-formed entry must have no effect either in a release build.
    EXPECT_FALSE(config->resolve_override("svc.test", 443));
#endif
}

// A CA file that cannot be read is an error of its own and is not skipped, so a wrong path shows
// up when the configuration is created and not as a certificate failure on some later request.
TEST(TlsClientConfigSetup, UnreadableCaFileFailsAtSetup) {
    fakes::TempDir dir;
    auto config = TlsClientConfig::create(TlsClientOptions{
        .system_roots = false, .extra_ca_files = {dir.path() / "missing.pem"}, .resolve_overrides = {}});
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().stage, NetStage::Setup);
}

}  // namespace
}  // namespace orvane::net
