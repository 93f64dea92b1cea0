// Node discovery, probing, choice and their caches against the account service and the
// Shanghai node on their official host names.
#include "nodes/node_resolution.hpp"

#include <optional>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "node_test_support.hpp"

namespace orvane {
namespace {

using fakes::FakeResponse;
using test::kNodesRoute;
using test::kProbeRoute;
using test::nodes_json;
using ::testing::HasSubstr;

class NodeResolution : public test::NodeFixture {
protected:
    std::shared_ptr<NodeRoute> route(NodePreference preference = NodePreference::Auto,
                                     ProviderKind provider = ProviderKind::QwenLiveTranslate,
                                     std::string mode = "meeting") {
        return make_node_route(snapshot_, std::move(mode), preference, provider);
    }
    Result<ServiceNodes, std::string> fetch() { return fakes::run_blocking(fetch_service_nodes(client_, route())); }
    Result<ServiceNode, std::string> resolve(std::shared_ptr<NodeRoute> r) {
        return fakes::run_blocking(resolve_translation_node(client_, std::move(r)));
    }
    std::size_t probes_at(const fakes::FakeAccountService& node) { return node.requests(kProbeRoute).size(); }
    void clear_discovery_cache() {
        read_state([](AccountState& s) { s.node_discovery_cache.reset(); return 0; });
    }

    SignInSnapshot snapshot_ = sign_in();
};

TEST_F(NodeResolution, DiscoversProbesBothNodesAndChoosesThePreferredOnATie) {
    ::testing::internal::CaptureStderr();
    const auto node = resolve(route());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(node) << node.error();
    EXPECT_EQ(node->node_id, "sg-1");

    const auto discovery = service_.requests(kNodesRoute);
    ASSERT_EQ(discovery.size(), 1u);
    EXPECT_EQ(discovery[0].target, "/v1/service-nodes?provider=qwen&mode=meeting");
    EXPECT_EQ(discovery[0].header("authorization").value_or(""), "Bearer access-u1");
    // Two probe requests at each node, each asking about this service and mode.
    EXPECT_EQ(probes_at(service_), 2u);
    ASSERT_EQ(probes_at(shanghai_), 2u);
    EXPECT_EQ(shanghai_.requests(kProbeRoute)[0].target, "/v1/node-probe?provider=qwen&mode=meeting");
    EXPECT_THAT(log, HasSubstr("ORVANE_START phase=node cached=false elapsed_ms="));
    EXPECT_THAT(log, HasSubstr("ORVANE_NODE sg-1 reason=\"default\"\n"));
}

TEST_F(NodeResolution, AnswersThatAreRefused) {
    const std::string big_field(16384, 'x');
    FakeResponse declared_too_large = FakeResponse::json(200, std::string(16385, ' '));
    FakeResponse chunked_too_large = declared_too_large;
    chunked_too_large.headers.emplace_back("Transfer-Encoding", "chunked");
    const struct Case {
        const char* name;
        FakeResponse answer;
        const char* text;
    } cases[] = {
        {"three nodes", FakeResponse::json(200, nodes_json(fmt::format("[{},{},{}]", test::kSingaporeNode,
                                                                       test::kShanghaiNode, test::kSingaporeNode))),
         "翻译节点协议不兼容，请更新客户端"},
        {"ttl 301", FakeResponse::json(200, nodes_json(test::both_nodes(), 301)), "翻译节点协议不兼容，请更新客户端"},
        {"api version 2", FakeResponse::json(200, nodes_json(test::both_nodes(), 60, 2)),
         "翻译节点协议不兼容，请更新客户端"},
        {"duplicated id", FakeResponse::json(200, nodes_json(fmt::format("[{0},{0}]", test::kSingaporeNode))),
         "翻译节点响应重复"},
        {"declared length 16385", declared_too_large, "翻译节点响应过大"},
        {"chunked body of 16385", chunked_too_large, "翻译节点响应过大"},
        {"not a node list", FakeResponse::json(200, R"({"nodes":[]})"), "翻译节点响应无效"},
        {"401", FakeResponse::json(401, "{}"), "登录或节点使用授权已失效，请刷新账户后重试"},
        {"403", FakeResponse::json(403, "{}"), "登录或节点使用授权已失效，请刷新账户后重试"},
        {"400", FakeResponse::json(400, "{}"), "翻译节点发现请求被拒绝"},
        {"405", FakeResponse::json(405, "{}"), "翻译节点发现请求被拒绝"},
        {"501", FakeResponse::json(501, "{}"), "翻译节点发现请求被拒绝"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_.set_answers(kNodesRoute, {c.answer});
        const auto answer = fetch();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.text);
    }
}

TEST_F(NodeResolution, AnAnswerOfExactly16384BytesIsRead) {
    std::string body = nodes_json(test::both_nodes());
    body.insert(body.size() - 1, std::string(16384 - body.size(), ' '));
    ASSERT_EQ(body.size(), 16384u);
    FakeResponse chunked = FakeResponse::json(200, body);
    chunked.headers.emplace_back("Transfer-Encoding", "chunked");
    for (const FakeResponse& answer : {FakeResponse::json(200, body), chunked}) {
        clear_discovery_cache();
        service_.set_answers(kNodesRoute, {answer});
        const auto nodes = fetch();
        ASSERT_TRUE(nodes) << nodes.error();
        EXPECT_EQ(nodes->nodes.size(), 2u);
    }
}

TEST_F(NodeResolution, OnlyOfficialOriginsAreProbed) {
    const struct Case {
        const char* origin;
        const char* text;  // empty: accepted
    } cases[] = {
        {"http://cn-shanghai-1.orvane.example", "翻译节点不在官方允许列表中"},
        {"https://cn-shanghai-1.orvane.example:8443", "翻译节点不在官方允许列表中"},
        {"https://cn-shanghai-1.orvane.example/v1", "翻译节点不在官方允许列表中"},
        {"https://cn-shanghai-1.orvane.example/?", "翻译节点不在官方允许列表中"},
        {"https://cn-shanghai-1.orvane.example/#", "翻译节点不在官方允许列表中"},
        {"https://ops@cn-shanghai-1.orvane.example", "翻译节点不在官方允许列表中"},
        {"https://account.orvane.example", "翻译节点不在官方允许列表中"},
        {"HTTPS://CN-SHANGHAI-1.ORVANE.EXAMPLE", ""},
        {"https://cn-shanghai-1.orvane.example:443", ""},
        {"https://cn-shanghai-1.orvane.example/", ""},
    };
    std::size_t probes_before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        clear_discovery_cache();
        read_state([](AccountState& s) { s.node_probe_cache.reset(); return 0; });
        service_.set_answers(kNodesRoute, {FakeResponse::json(
                                              200, nodes_json(fmt::format(R"([{},{{"node_id":"cn-shanghai-1","origin":"{}"}}])",
                                                                          test::kSingaporeNode, c.origin)))});
        const auto node = resolve(route());
        if (*c.text != '\0') {
            ASSERT_FALSE(node);
            EXPECT_EQ(node.error(), c.text);
            EXPECT_EQ(probes_at(shanghai_), probes_before);  // that node receives nothing
        } else {
            EXPECT_TRUE(node) << node.error();
            EXPECT_EQ(probes_at(shanghai_), probes_before + 2);
            probes_before = probes_at(shanghai_);
        }
    }
    clear_discovery_cache();
    service_.set_answers(kNodesRoute, {FakeResponse::json(200, nodes_json(R"([{"node_id":"SG-1","origin":"https://account.orvane.example"}])"))});
    const auto unknown = resolve(route());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "未知翻译节点");
}

TEST_F(NodeResolution, A404ProbesTheReadinessPathOfTheAccountNode) {
    service_.set_answers(kNodesRoute, {FakeResponse::json(404, "{}")});
    ::testing::internal::CaptureStderr();
    const auto node = resolve(route());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(node) << node.error();
    EXPECT_EQ(node->node_id, "sg-1");
    EXPECT_EQ(service_.requests("GET /health/ready").size(), 2u);
    EXPECT_EQ(probes_at(service_), 0u);
    EXPECT_EQ(probes_at(shanghai_), 0u);
    EXPECT_THAT(log, HasSubstr("ORVANE_NODE sg-1 reason=\"legacy_account_node\"\n"));
}

TEST_F(NodeResolution, AStalledDiscoveryWithNothingCachedFallsBackToTheAccountNode) {
    FakeResponse stall = FakeResponse::json(200, nodes_json(test::both_nodes()));
    stall.delay = std::chrono::milliseconds(4000);
    service_.set_answers(kNodesRoute, {stall});
    ::testing::internal::CaptureStderr();
    const auto node = resolve(route());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(node) << node.error();
    EXPECT_EQ(node->node_id, "sg-1");
    EXPECT_EQ(probes_at(shanghai_), 0u);
    EXPECT_THAT(log, HasSubstr("ORVANE_NODE sg-1 reason=\"discovery_unavailable\"\n"));
}

TEST_F(NodeResolution, PassingServerTroubleUsesAnEntryUpToTenMinutesOld) {
    service_.set_answers(kNodesRoute, {FakeResponse::json(200, nodes_json(fmt::format("[{}]", test::kShanghaiNode),
                                                                          60, 1, "cached", "cn-shanghai-1")),
                                       FakeResponse::json(503, "{}")});
    ASSERT_TRUE(fetch());
    clock_->advance(std::chrono::minutes(5));
    auto answer = fetch();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->reason, "cached");

    // A 404 never uses the entry.
    service_.set_answers(kNodesRoute, {FakeResponse::json(404, "{}")});
    answer = fetch();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->reason, "legacy_account_node");

    // From 600 s on the made-up list stands in.
    clock_->advance(std::chrono::minutes(5));
    service_.set_answers(kNodesRoute, {FakeResponse::json(503, "{}")});
    answer = fetch();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->reason, "discovery_unavailable");
    EXPECT_EQ(service_.requests(kNodesRoute).size(), 4u);
}

TEST_F(NodeResolution, AFreshAnswerAndProbeListServeTheNextRouteWithoutNetwork) {
    ASSERT_TRUE(resolve(route()));
    ::testing::internal::CaptureStderr();
    const auto again = resolve(route(NodePreference::Shanghai));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->node_id, "cn-shanghai-1");  // the automatic list serves an explicit choice
    EXPECT_THAT(log, HasSubstr("ORVANE_START phase=node cached=true elapsed_ms="));
    EXPECT_EQ(service_.requests(kNodesRoute).size(), 1u);
    EXPECT_EQ(probes_at(shanghai_), 2u);

    // An explicit choice's list never serves the automatic one.
    clock_->advance(std::chrono::seconds(30));
    ASSERT_TRUE(resolve(route(NodePreference::Shanghai)));
    EXPECT_EQ(probes_at(service_), 2u);
    ASSERT_TRUE(resolve(route()));
    EXPECT_EQ(probes_at(service_), 4u);
}

TEST_F(NodeResolution, AStoredNodeOutlivesTheCachesUntilTheRouteCloses) {
    auto shared = route();
    ASSERT_TRUE(resolve(shared));
    clock_->advance(std::chrono::hours(1));
    read_state([](AccountState& s) { s.node_discovery_cache.reset(); s.node_probe_cache.reset(); return 0; });
    ASSERT_TRUE(resolve(shared));
    EXPECT_EQ(service_.requests(kNodesRoute).size(), 1u);
    shared->closed = true;
    const auto closed = resolve(shared);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "本场翻译连接失败，请停止后重试");
}

TEST_F(NodeResolution, NoAnsweringNodeLeavesTheProbeListAlone) {
    ASSERT_TRUE(resolve(route()));
    const auto before = read_state([](AccountState& s) { return s.node_probe_cache; });
    clock_->advance(std::chrono::seconds(61));
    service_.set_answers(kProbeRoute, {FakeResponse::json(503, "{{probe}}")});
    shanghai_.set_answers(kProbeRoute, {FakeResponse::json(503, "{{probe}}")});
    const auto node = resolve(route());
    ASSERT_FALSE(node);
    EXPECT_EQ(node.error(), "翻译节点暂不可达，请检查网络后重试");
    EXPECT_EQ(read_state([](AccountState& s) { return s.node_probe_cache; }), before);
}

TEST_F(NodeResolution, ANodeListWithoutTheWantedNodeProbesNothing) {
    struct Case {
        const char* name;
        FakeResponse discovery;
        NodePreference preference;
        const char* error;
        bool answer_stored;
    };
    const Case cases[] = {
        {"empty list, automatic", FakeResponse::json(200, nodes_json("[]")), NodePreference::Auto,
         "翻译节点暂不可达，请检查网络后重试", true},
        {"empty list, Singapore", FakeResponse::json(200, nodes_json("[]")), NodePreference::Singapore,
         "所选翻译节点不可用，请选择自动或稍后重试", true},
        {"made-up list, Shanghai", FakeResponse::json(404, "{}"), NodePreference::Shanghai,
         "所选翻译节点不可用，请选择自动或稍后重试", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_discovery_cache();
        read_state([](AccountState& s) { s.node_probe_cache.reset(); return 0; });
        const std::size_t probes_before = probes_at(service_) + probes_at(shanghai_);
        service_.set_answers(kNodesRoute, {c.discovery});
        const auto node = resolve(route(c.preference));
        ASSERT_FALSE(node);
        EXPECT_EQ(node.error(), c.error);
        EXPECT_EQ(probes_at(service_) + probes_at(shanghai_), probes_before);
        // An empty answer is kept like any other; the made-up list never is.
        EXPECT_EQ(read_state([](AccountState& s) { return s.node_discovery_cache != nullptr; }), c.answer_stored);
    }
}

// Two resolutions of one route at once: the second waits for the first, whose discovery
// request meets a sign-out. When the second's turn comes the account has changed, and it says
// so as the first does, rather than asking for a sign-in.
TEST_F(NodeResolution, ASignOutWhileWaitingForTheRoutesOtherResolutionEndsBothAsAnAccountChange) {
    service_.on_request([this](const fakes::RecordedRequest& request) {
        if (request.path() == "/v1/service-nodes") sign_out();
    });
    const auto shared = route();
    std::optional<Result<ServiceNode, std::string>> first;
    std::optional<Result<ServiceNode, std::string>> second;
    const auto resolve_into = [this, shared](std::optional<Result<ServiceNode, std::string>>& out)
        -> boost::asio::awaitable<void> { out.emplace(co_await resolve_translation_node(client_, shared)); };
    fakes::run_blocking([&]() -> boost::asio::awaitable<void> {
        using namespace boost::asio::experimental::awaitable_operators;
        co_await (resolve_into(first) && resolve_into(second));
    }());
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    ASSERT_FALSE(*first);
    EXPECT_EQ(first->error(), "账号已切换，绑定已停止");
    ASSERT_FALSE(*second);
    EXPECT_EQ(second->error(), "账号已切换，绑定已停止");
    EXPECT_EQ(service_.requests(kNodesRoute).size(), 1u) << "the waiting resolution sends nothing";
}

TEST_F(NodeResolution, RouteProbeRecordsTheCurrentRouteOfTheSignIn) {
    const auto probed = fakes::run_blocking(probe_route_task(client_, ProviderKind::QwenLiveTranslate, "meeting"));
    ASSERT_TRUE(probed) << probed.error();
    const auto shown = [&](ProviderKind provider, std::string_view mode) {
        return current_route_node_id(*client_.state(), provider, mode, clock_->now());
    };
    EXPECT_EQ(shown(ProviderKind::QwenLiveTranslate, "meeting"), "sg-1");
    EXPECT_EQ(shown(ProviderKind::QwenLiveTranslate, "venue"), std::nullopt);
    EXPECT_EQ(shown(ProviderKind::DoubaoAst, "meeting"), std::nullopt);

    sign_out();
    const auto signed_out = fakes::run_blocking(probe_route_task(client_, ProviderKind::QwenLiveTranslate, "meeting"));
    ASSERT_FALSE(signed_out);
    EXPECT_EQ(signed_out.error(), "请先登录 Orvane");
    EXPECT_EQ(current_route_key(*client_.state()), std::nullopt);
}

TEST_F(NodeResolution, ASignInChangeDuringTheRouteProbeDropsItsOutcome) {
    FakeResponse slow = FakeResponse::json(200, test::nodes_json(test::both_nodes()));
    slow.delay = std::chrono::milliseconds(300);
    service_.set_answers(kNodesRoute, {slow});
    service_.on_request([this](const fakes::RecordedRequest& request) {
        if (request.path() == "/v1/service-nodes") sign_in("u2");
    });
    const auto probed = fakes::run_blocking(probe_route_task(client_, ProviderKind::QwenLiveTranslate, "meeting"));
    ASSERT_FALSE(probed);
    EXPECT_EQ(probed.error(), "账号已切换，绑定已停止");
    EXPECT_EQ(current_route_node_id(*client_.state(), ProviderKind::QwenLiveTranslate, "meeting", clock_->now()),
              std::nullopt);
}

}  // namespace
}  // namespace orvane
