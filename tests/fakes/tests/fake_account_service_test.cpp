// The fake account service's routing, answer queues, origin substitution, routes file and log.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/core/net/http_client.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/run.hpp"

namespace orvane::fakes {
namespace {

// Each test gets a fresh fixture and so its own service, with no answers or recorded requests from
// another test.
class FakeAccountServiceTest : public ::testing::Test {
protected:
    // Sends a real HTTPS request and waits for the answer. The client trusts the service's CA and
    // no system roots, so a completed request also shows that the service's certificate chains to
    // that CA. The override sends "account.test" to loopback without DNS. A transport failure
    // panics, while an HTTP error status is returned for the test to look at.
    net::HttpResponse request(std::string method, std::string target, std::string host = "127.0.0.1") {
        auto config = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false,
            .extra_ca_files = {service_.ca_file()},
            .resolve_overrides = {{"account.test", service_.port(), "127.0.0.1", service_.port()}}});
        if (!config) panic(config.error().display());
        const std::string url = fmt::format("https://{}:{}{}", host, service_.port(), target);
        auto answer = run_blocking(net::http_request(
            *config, net::HttpRequest{.method = std::move(method), .url = url, .headers = {}, .body = "{}"}));
        if (!answer) panic(answer.error().display());
        return *answer;
    }

    // The extra host is the name that request() maps to loopback; the two have to agree.
    FakeAccountService service_{FakeAccountServiceOptions{.folder = {}, .extra_hosts = {"account.test"}}};
};

TEST_F(FakeAccountServiceTest, RoutesByMethodAndPathAndRepeatsTheLastAnswer) {
    // Answers are used in order and the last one stays: three requests get "first", "last",
    // "last". The first request carries `?x=1` and still finds the route, so the query plays no
    // part in matching.
    service_.set_answers("POST /v1/auth/refresh", {FakeAnswer::json(500, "first"), FakeAnswer::json(200, "last")});
    EXPECT_EQ(request("POST", "/v1/auth/refresh?x=1").body, "first");
    EXPECT_EQ(request("POST", "/v1/auth/refresh").body, "last");
    EXPECT_EQ(request("POST", "/v1/auth/refresh").body, "last");
    // The path is known but only for POST, and the key includes the method, so this is a 404 like
    // the unknown path below.
    const auto unknown_method = request("GET", "/v1/auth/refresh");
    EXPECT_EQ(unknown_method.status, 404u);
    EXPECT_EQ(unknown_method.body, "");
    EXPECT_EQ(request("GET", "/nowhere").status, 404u);
    EXPECT_EQ(service_.requests("POST /v1/auth/refresh").size(), 3u);
    // Three POSTs to the route plus two unmatched GETs make five: requests that got a 404 are
    // recorded too.
    EXPECT_EQ(service_.requests().size(), 5u);
}

TEST_F(FakeAccountServiceTest, OriginPlaceholdersFollowTheHostHeader) {
    // The raw string is sent as it stands, so its doubled braces are the placeholder itself. In
    // the expected text below, doubled braces are fmt's escape for a single one.
    FakeAnswer answer = FakeAnswer::json(200, R"({"url":"{{origin}}/pay"})");
    answer.headers.emplace_back("Location", "{{origin}}/next");
    service_.set_answers("GET /v1/where", {answer});
    const auto response = request("GET", "/v1/where", "account.test");
    EXPECT_EQ(response.body, fmt::format(R"({{"url":"https://account.test:{}/pay"}})", service_.port()));
    EXPECT_EQ(response.header("location"), fmt::format("https://account.test:{}/next", service_.port()));
}

// One fake plays every listed node: a probe answers for the node whose origin host it reached,
// so it can stand in for a second regional node; a fake started for one node answers for it alone.
TEST(FakeNodeProbe, AnswersForTheNodeOfTheHostItReached) {
    const std::vector<std::string> hosts = {"account.orvane.example", "cn-shanghai-1.orvane.example", "other.test"};
    FakeAccountService every_node{FakeAccountServiceOptions{.folder = {}, .extra_hosts = hosts}};
    // Both services list the same hosts; only `node_id` differs, so a difference in their answers
    // comes from that setting.
    FakeAccountService one_node{FakeAccountServiceOptions{.folder = {}, .extra_hosts = hosts, .node_id = "cn-shanghai-1"}};
    struct Case {
        const FakeAccountService* service;
        std::string host;
        std::string node;
    };
    // With no `node_id`, the host picks the node, and "other.test", which belongs to none, falls
    // back to "sg-1". With one set, the host no longer counts: the account host, "sg-1" in the
    // first row, gives "cn-shanghai-1" in the last.
    for (const Case& c : {Case{&every_node, "account.orvane.example", "sg-1"},
                          Case{&every_node, "cn-shanghai-1.orvane.example", "cn-shanghai-1"},
                          Case{&every_node, "other.test", "sg-1"},
                          Case{&one_node, "account.orvane.example", "cn-shanghai-1"}}) {
        // The client is built anew for each row because trust and address override depend on the
        // service and host under test.
        auto config = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false,
            .extra_ca_files = {c.service->ca_file()},
            .resolve_overrides = {{c.host, c.service->port(), "127.0.0.1", c.service->port()}}});
        ASSERT_TRUE(config.has_value()) << config.error().display();
        const std::string url = fmt::format("https://{}:{}/v1/node-probe?provider=qwen&mode=meeting", c.host,
                                            c.service->port());
        auto answer = run_blocking(
            net::http_request(*config, net::HttpRequest{.method = "GET", .url = url, .headers = {}, .body = ""}));
        ASSERT_TRUE(answer.has_value()) << answer.error().display();
        const auto body = nlohmann::json::parse(answer->body);
        EXPECT_EQ(body.at("node_id"), c.node) << c.host;
        // The provider comes back from the query string, the same in each row whatever the node.
        EXPECT_EQ(body.at("provider"), "qwen");
    }
}

TEST(FakeRoutesFile, ReadsAnswersAndRejectsMalformedTables) {
    const auto routes = parse_fake_routes(R"({"POST /v1/auth/refresh": [
        {"status": 200, "json": {"b": 1, "a": "x"}, "headers": {"X-Trace": "t"}},
        {"status": 502, "body": "<html>", "delay_ms": 16000},
        {"status": 200, "drop": true}]})");
    ASSERT_TRUE(routes) << routes.error();
    const auto& answers = routes->at("POST /v1/auth/refresh");
    ASSERT_EQ(answers.size(), 3u);
    // A "json" value is parsed and written out again, compact and with sorted keys, so `b` before
    // `a` in the table comes out as `a` before `b`. It also brings its own content type, next to
    // the headers given in the table.
    EXPECT_EQ(answers[0].body, R"({"a":"x","b":1})");
    EXPECT_EQ(net::find_header(answers[0].headers, "content-type"), "application/json");
    EXPECT_EQ(net::find_header(answers[0].headers, "x-trace"), "t");
    EXPECT_EQ(answers[1].body, "<html>");
    EXPECT_EQ(answers[1].delay, std::chrono::milliseconds(16000));
    EXPECT_TRUE(answers[2].drop);
    // In order: an array instead of an object, a key without a method, a route with an empty
    // answer list, an answer without a status, and text that is not complete JSON.
    for (const char* bad : {"[]", R"({"/v1/me": [{"status": 200}]})", R"({"GET /v1/me": []})",
                            R"({"GET /v1/me": [{"json": {}}]})", "{"}) {
        EXPECT_FALSE(parse_fake_routes(bad)) << bad;
    }
}

TEST(FakeRequestLog, OneJsonObjectPerRequestWithLowerCaseHeaderNames) {
    RecordedRequest request{.method = "POST",
                            .target = "/v1/auth/logout?a=1",
                            .headers = {{"Idempotency-Key", "k"}},
                            .body = R"({"refresh_token":"r"})",
                            .websocket_upgrade = false};
    // The whole line is compared, so the order of the members counts as well. The body is logged
    // as a string with its quotes escaped, not as nested JSON, and the upgrade flag does not
    // appear.
    EXPECT_EQ(fake_request_log_line(request),
              R"({"method":"POST","target":"/v1/auth/logout?a=1","headers":{"idempotency-key":"k"},"body":"{\"refresh_token\":\"r\"}"})");
}

}  // namespace
}  // namespace orvane::fakes
