// The account request pipeline against the fake account service: resends, answers and texts.
#include <regex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "account/account_http.hpp"
#include "account_test_support.hpp"
#include "orvane/fakes/fake_connect_proxy.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

// Shares one path among the tests: a request is prepared against the fixture client's base URL,
// then run to its end through the retrying sender. Tests that need another transport, a
// per-request limit or a cancel signal build the request themselves and skip send().
class AccountPipeline : public AccountFixture {
protected:
    // The JSON body is the same for whatever path is given, a refresh_token of "r", so a test
    // varies just the method, path, headers and the service's answers.
    AccountResult<AccountResponse> send(std::string method, std::string_view path, net::HeaderList headers = {}) {
        auto request = prepare_request(client().base_url(), std::move(method), path, std::move(headers),
                                       JsonTextMembers{{"refresh_token", "r"}});
        // A preparation error leaves through the same result type as a failed send, so a test
        // reads answer.error() without knowing which stage gave up.
        if (!request) return fail(request.error());
        return run_blocking(send_with_retry(client().transport(), *request));
    }
};

bool is_v4_key(const std::string& key) {
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant bits 10. Upper-case hex fails. The groups give 8+4+4+4+12 = 32 digits, and four
    // hyphens make the 36 characters checked below.
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(key, pattern);
}

TEST(IdempotencyKeys, AreFreshLowerCaseVersionFourUuids) {
    const std::string a = new_idempotency_key(), b = new_idempotency_key();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_TRUE(is_v4_key(a)) << a;
    // A constant key would pass the shape check; this comparison is what catches it.
    EXPECT_NE(a, b);
}

TEST_F(AccountPipeline, RefusedConnectionsGiveTheUnreachableText) {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), because a
    // closed acceptor has no local endpoint to ask. After the close nothing listens there, so
    // connecting is refused.
    boost::asio::ip::tcp::acceptor closed(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const auto port = closed.local_endpoint().port();
    closed.close();
    client_.emplace(make_client(fmt::format("https://127.0.0.1:{}", port)));

    auto answer = send("POST", "/v1/auth/refresh");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Orvane 服务端不可达");
}

TEST(AccountPipelineAttempts, ATransportFailureIsSentExactlyTwiceBackToBack) {
    fakes::TestPki pki = fakes::TestPki::make();
    fakes::FakeServer server(fakes::FakeServerOptions{.tls = pki.server, .behaviour = fakes::ConnectionBehaviour::DropOnAccept});
    // With system roots off, the test CA is the sole trust anchor, so the machine's own
    // certificate store has no influence on the result.
    auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {pki.ca.cert_file()}, .resolve_overrides = {}});
    ASSERT_TRUE(tls);
    AccountTransport transport(*tls, {});
    auto request = prepare_request(server.url("https", "/", "127.0.0.1"), "POST", "/v1/auth/logout", {});
    ASSERT_TRUE(request);

    auto answer = run_blocking(send_with_retry(transport, *request));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Orvane 服务端不可达");
    // One accept per attempt: 2 means the first send plus a single resend. A third try would show
    // here as 3.
    EXPECT_EQ(server.connections_accepted(), 2u);
}

// Behind a proxy that asks for credentials, the account's request tells the proxy's refusal (in
// the words the interface localizes), not an unreachable service; both attempts went to it.
TEST(AccountPipelineAttempts, AProxysRefusalIsToldInItsOwnWords) {
    fakes::TestPki pki = fakes::TestPki::make();
    fakes::FakeConnectProxy proxy;
    proxy.set_script(fakes::ProxyScript::refuse(407));
    auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {pki.ca.cert_file()}, .resolve_overrides = {}});
    ASSERT_TRUE(tls);
    const net::HttpProxy tunnel{.host = "127.0.0.1", .port = proxy.port(), .authorization = std::nullopt};
    // The lookup ignores its argument and hands out the same proxy for whatever it is asked about.
    // It captures tunnel by value, so it does not depend on the local variable.
    AccountTransport transport(
        tls->with_proxy_lookup([tunnel](std::string_view) -> Result<std::optional<net::HttpProxy>, net::NetError> {
            return std::optional<net::HttpProxy>(tunnel);
        }),
        {});
    // The .test domain is reserved and has no public hosts. The request can end with the proxy's
    // words only if the name is left to the proxy instead of being resolved here.
    auto request = prepare_request("https://account.proxy.test", "POST", "/v1/auth/logout", {});
    ASSERT_TRUE(request);

    auto answer = run_blocking(send_with_retry(transport, *request));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "HTTP proxy refused CONNECT (status 407)");
    // A refused CONNECT is treated like a dropped connection: it uses up an attempt and is resent
    // once.
    EXPECT_EQ(proxy.request_heads().size(), 2u);
}

TEST_F(AccountPipeline, ARefreshWhoseFirstAttemptStallsIsResentWithTheSameIdempotencyKey) {
    seal_login("r0");
    // The stalled answer has tokens of its own. Were it accepted after all, refresh() would return
    // "late" and the sealed login would hold "late", not a1 and r1.
    FakeAnswer stalled = FakeAnswer::json(200, token_json("late", "late", 3600));
    // One second past the 15 s limit of an attempt, so the first attempt has given up before this
    // answer is due.
    stalled.delay = 16s;
    service_.set_answers(kRefreshRoute, {stalled, FakeAnswer::json(200, token_json("a1", "r1", 3600))});

    EXPECT_EQ(refresh(), "a1");
    const auto requests = service_.requests(kRefreshRoute);
    ASSERT_EQ(requests.size(), 2u);
    const auto key = requests[0].header("idempotency-key");
    // Without this check two requests that both lack the header would compare equal below, and the
    // dereference would have no value to read.
    ASSERT_TRUE(key);
    EXPECT_TRUE(is_v4_key(std::string(*key))) << *key;
    // The repeated key marks the resend as the same operation, which matters because a refresh
    // replaces the refresh token: r0 becomes r1.
    EXPECT_EQ(requests[1].header("idempotency-key"), key);
    EXPECT_EQ(requests[0].body, requests[1].body);
    EXPECT_EQ(sealed_login(), "r1");
}

TEST_F(AccountPipeline, ARequestsOwnLimitReplacesTheTransportsForBothAttempts) {
    FakeAnswer slow = FakeAnswer::json(200, "{}");
    slow.delay = 30s;
    service_.set_answers("GET /v1/service-nodes", {slow});
    auto request = prepare_request(client().base_url(), "GET", "/v1/service-nodes?provider=qwen&mode=meeting", {});
    ASSERT_TRUE(request);
    // The query is split off from path, and the fake's route above is likewise written without it.
    EXPECT_EQ(request->path, "/v1/service-nodes");
    // The limit must be set between preparing and sending. It applies per attempt, so two attempts
    // take about 0.6 s, far under the 10 s bound, which a single 15 s attempt would already break.
    request->attempt_limit = 300ms;

    const auto started = std::chrono::steady_clock::now();
    auto answer = run_blocking(send_with_retry(client().transport(), *request));
    EXPECT_EQ(answer.error(), "Orvane 服务端不可达");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "well before one 15 s attempt";
    // The client can give up before the fake has recorded the second request, so the test waits
    // for it first and then checks that the count is exactly 2.
    EXPECT_TRUE(service_.wait_for_requests(2, 20s));
    EXPECT_EQ(service_.requests().size(), 2u);
}

TEST_F(AccountPipeline, AnErrorStatusIsNeverResent) {
    service_.set_answers(kRefreshRoute, {FakeAnswer::json(500, R"({"code":"E_X","message":"m"})")});
    auto answer = send("POST", "/v1/auth/refresh");
    // A status of 500 is still an answer, so the send itself succeeds. The error side of the
    // result is kept for requests that got no answer, and those are what the resend is for.
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 500u);
    EXPECT_EQ(service_.requests().size(), 1u);
}

TEST_F(AccountPipeline, ADroppedFirstAttemptWhoseResendGetsA500ReturnsThe500) {
    service_.set_answers(kRefreshRoute, {FakeAnswer::dropped(), FakeAnswer::json(500, "{}")});
    auto answer = send("POST", "/v1/auth/refresh");
    ASSERT_TRUE(answer) << answer.error();
    // The resend's answer is final whatever its status; the earlier drop leaves no trace in the
    // result.
    EXPECT_EQ(answer->status, 500u);
    EXPECT_EQ(service_.requests().size(), 2u);
}

TEST_F(AccountPipeline, AnswersBecomeRecordsOrFixedTexts) {
    const std::string token = token_json("a", "r", 60);
    // Spaces are legal JSON padding, so the 2 MiB cases can fail only by size. The "white space
    // after" case shows that a short tail is accepted.
    const std::string big(2 * 1024 * 1024, ' ');
    struct Case {
        std::string name;
        std::string path;
        FakeAnswer answer;
        std::string expected;  // empty: the record reads
    };
    FakeAnswer redirect = FakeAnswer::html(302, "<a href=/elsewhere>moved</a>");
    redirect.headers.emplace_back("Location", "{{origin}}/v1/elsewhere");
    // An error with both code and message reads "code: message"; if either is missing, the text
    // falls back to the status number, as for {"code":"E"} with 400. IDENTITY_CONFLICT gets its
    // fixed text on the two phone-binding paths, while sign-in keeps the plain form.
    const std::vector<Case> cases = {
        {"service error", "/v1/auth/refresh", FakeAnswer::json(500, R"({"code":"E_X","message":"m"})"), "E_X: m"},
        {"html error", "/v1/auth/refresh", FakeAnswer::html(502, "<html>Bad gateway</html>"),
         "服务请求失败：服务错误 502"},
        {"redirect not followed", "/v1/auth/refresh", redirect, "服务请求失败：服务错误 302"},
        {"unregistered status", "/v1/auth/refresh", FakeAnswer::json(599, "{}"), "服务请求失败：服务错误 599"},
        {"secret in the message", "/v1/auth/refresh",
         FakeAnswer::json(401, R"({"code":"E_KEY","message":"bad key=sk-123 given"})"), "E_KEY: bad key=<redacted> given"},
        {"error without message", "/v1/auth/refresh", FakeAnswer::json(400, R"({"code":"E"})"),
         "服务请求失败：服务错误 400"},
        {"conflict on phone binding", "/v1/auth/bind/sms/verify",
         FakeAnswer::json(409, R"({"code":"IDENTITY_CONFLICT","message":"taken"})"),
         "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。"},
        {"conflict on phone binding send", "/v1/auth/bind/sms/send",
         FakeAnswer::json(409, R"({"code":"IDENTITY_CONFLICT","message":"taken"})"),
         "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。"},
        {"conflict on sign-in", "/v1/auth/sms/verify",
         FakeAnswer::json(409, R"({"code":"IDENTITY_CONFLICT","message":"taken"})"), "IDENTITY_CONFLICT: taken"},
        {"trailing junk", "/v1/auth/refresh", FakeAnswer::json(200, token + "x"), "服务返回的数据无效"},
        {"second value", "/v1/auth/refresh", FakeAnswer::json(200, token + token), "服务返回的数据无效"},
        {"empty body", "/v1/auth/refresh", FakeAnswer::json(200, ""), "服务返回的数据无效"},
        {"white space after", "/v1/auth/refresh", FakeAnswer::json(200, token + " \r\n\t"), ""},
        {"2 MiB success", "/v1/auth/refresh", FakeAnswer::json(200, token + big), "服务返回的数据无效"},
        {"2 MiB error", "/v1/auth/refresh", FakeAnswer::json(500, R"({"code":"E","message":"m"})" + big),
         "服务请求失败：服务错误 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's record grows over the whole loop, so each case is counted from its own
        // starting point.
        const std::size_t before = service_.requests().size();
        service_.set_answers("POST " + c.path, {c.answer});
        auto answer = send("POST", c.path);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(service_.requests().size(), before + 1) << "never resent, never followed";
        // Judging the answer happens here, not in send(), which succeeded even for the 5xx and
        // oversized cases. The path reaches this step inside the answer, and the conflict text
        // depends on it.
        auto tokens = read_json_response(*answer, read_token_response_json);
        if (c.expected.empty()) {
            EXPECT_TRUE(tokens) << tokens.error();
        } else {
            ASSERT_FALSE(tokens);
            EXPECT_EQ(tokens.error(), c.expected);
        }
    }
}

TEST_F(AccountPipeline, ARequestThatCannotBeEncodedIsNeverSent) {
    // CR LF would end the header line and start a second one. The request is refused with a text
    // different from the unreachable one, and the empty record proves that nothing went out.
    auto answer = send("POST", "/v1/auth/refresh", {{"Idempotency-Key", "a\r\nX-Injected: 1"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "登录请求无法重试");
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AccountPipeline, ACancelWinsOverAnAttemptInFlightAndNothingIsResent) {
    FakeAnswer slow = FakeAnswer::json(200, "{}");
    slow.delay = 30s;
    service_.set_answers("POST /v1/auth/bind/sms/send", {slow});
    auto request = prepare_request(client().base_url(), "POST", "/v1/auth/bind/sms/send", {});
    ASSERT_TRUE(request);

    // A cancel can arrive as a changed value or as the loss of the sender; both must end the wait,
    // and sender_gone tells them apart.
    for (const bool drop_sender : {false, true}) {
        SCOPED_TRACE(drop_sender ? "sender dropped" : "value changed");
        auto cancel = std::make_optional(make_watch(false));
        const std::size_t before = service_.requests().size();
        orvane::test::BoundedThread canceller([&] {
            // Waiting until the fake holds the request guarantees that the cancel hits an attempt
            // in flight. The 30 s delay keeps the answer from getting there first.
            ASSERT_TRUE(service_.wait_for_requests(before + 1, 20s));
            if (drop_sender) {
                cancel.reset();
            } else {
                cancel->sender.send(true);
            }
        });
        auto outcome = run_blocking(send_unless_cancelled(client().transport(), cancel->receiver, *request));
        // The thread works on this round's locals by reference, so it has to finish before they go
        // out of scope.
        canceller.join();
        ASSERT_EQ(outcome.index(), 0u);
        EXPECT_EQ(std::get<0>(outcome).sender_gone, drop_sender);
        EXPECT_EQ(service_.requests().size(), before + 1);
    }
}

TEST_F(AccountPipeline, AnAlreadySignalledCancelSendsNothing) {
    auto cancel = make_watch(false);
    // The signal is set before the send begins. A sender that merely waited for the next change
    // would miss it and let the request out.
    cancel.sender.send(true);
    auto request = prepare_request(client().base_url(), "POST", "/v1/auth/bind/sms/verify", {});
    ASSERT_TRUE(request);
    auto outcome = run_blocking(send_unless_cancelled(client().transport(), cancel.receiver, *request));
    ASSERT_EQ(outcome.index(), 0u);
    EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace orvane::test
