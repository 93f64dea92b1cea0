// Node discovery's rules: status classes, answer checks, cache ages, the made-up list, probe
// addresses and the choice's log line.
#include "nodes/node_discovery.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const ServiceNode kSingapore{"sg-1", "https://account.orvane.example"};
const ServiceNode kShanghai{"cn-shanghai-1", "https://cn-shanghai-1.orvane.example"};

TEST(NodeDiscoveryRules, StatusClasses) {
    struct Case {
        std::optional<unsigned> status;
        DiscoveryOutcome outcome;
    };
    const Case cases[] = {
        {std::nullopt, DiscoveryOutcome::Fallback},           {200, DiscoveryOutcome::Answer},
        {204, DiscoveryOutcome::Answer},                      {401, DiscoveryOutcome::AuthorizationExpired},
        {403, DiscoveryOutcome::AuthorizationExpired},        {404, DiscoveryOutcome::LegacyFallback},
        {429, DiscoveryOutcome::Fallback},                    {500, DiscoveryOutcome::Fallback},
        {502, DiscoveryOutcome::Fallback},                    {503, DiscoveryOutcome::Fallback},
        {504, DiscoveryOutcome::Fallback},                    {400, DiscoveryOutcome::Refused},
        {405, DiscoveryOutcome::Refused},                     {501, DiscoveryOutcome::Refused},
        {302, DiscoveryOutcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? *c.status : 0u);
        EXPECT_EQ(classify_discovery_status(c.status), c.outcome);
    }
}

TEST(NodeDiscoveryRules, AnswerChecksInOrder) {
    const auto answer = [](std::vector<ServiceNode> nodes, std::uint32_t version = 1, std::uint32_t ttl = 60) {
        return ServiceNodes{version, ttl, std::nullopt, "geo", std::move(nodes), ""};
    };
    const ServiceNode bad_singapore{"sg-1", "http://account.orvane.example"};
    struct Case {
        const char* name;
        ServiceNodes answer;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"two nodes", answer({kShanghai, kSingapore}), std::nullopt},
        {"no nodes", answer({}), std::nullopt},
        {"ttl 300", answer({kSingapore}, 1, 300), std::nullopt},
        {"ttl 301", answer({kSingapore}, 1, 301), "翻译节点协议不兼容，请更新客户端"},
        {"version 2", answer({kSingapore}, 2), "翻译节点协议不兼容，请更新客户端"},
        {"three valid nodes", answer({kShanghai, kSingapore, kSingapore}), "翻译节点协议不兼容，请更新客户端"},
        {"two sg-1", answer({kSingapore, kSingapore}), "翻译节点响应重复"},
        {"origin before duplicate", answer({kSingapore, bad_singapore}), "翻译节点不在官方允许列表中"},
        {"unknown id", answer({ServiceNode{"SG-1", kSingapore.origin}}), "未知翻译节点"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service_nodes_answer_refusal(c.answer), c.refusal);
    }
}

TEST(NodeDiscoveryRules, CacheAgesInWholeSeconds) {
    EXPECT_FALSE(discovery_entry_fresh(seconds(0), 0));
    EXPECT_TRUE(discovery_entry_fresh(milliseconds(59'999), 300));
    EXPECT_FALSE(discovery_entry_fresh(seconds(60), 300));
    EXPECT_TRUE(discovery_entry_fresh(milliseconds(9'999), 10));
    EXPECT_FALSE(discovery_entry_fresh(seconds(10), 10));
    EXPECT_TRUE(discovery_entry_serves_fallback(seconds(300), false));
    EXPECT_TRUE(discovery_entry_serves_fallback(milliseconds(599'999), false));
    EXPECT_FALSE(discovery_entry_serves_fallback(seconds(600), false));
    EXPECT_FALSE(discovery_entry_serves_fallback(seconds(30), true));
    EXPECT_TRUE(probe_list_reusable(milliseconds(29'999)));
    EXPECT_FALSE(probe_list_reusable(seconds(30)));
}

TEST(NodeDiscoveryRules, MadeUpListNamesTheAccountOrigin) {
    EXPECT_EQ(account_node_origin("https://Account.orvane.example:443/api/"), "https://account.orvane.example");
    const ServiceNodes legacy = fallback_service_nodes(true, "https://account.orvane.example");
    EXPECT_EQ(legacy.reason, "legacy_account_node");
    EXPECT_EQ(legacy.preferred_node, "sg-1");
    EXPECT_EQ(legacy.ttl_seconds, 0u);
    ASSERT_EQ(legacy.nodes.size(), 1u);
    EXPECT_EQ(legacy.nodes[0], kSingapore);
    EXPECT_EQ(fallback_service_nodes(false, "x").reason, "discovery_unavailable");
}

TEST(NodeDiscoveryRules, ProbeAddresses) {
    const char* account = "https://account.orvane.example/";
    EXPECT_EQ(node_probe_url("https://account.orvane.example/", "sg-1", false, account, "qwen", "meeting").value(),
              "https://account.orvane.example/v1/node-probe?provider=qwen&mode=meeting");
    EXPECT_EQ(node_probe_url("https://account.orvane.example/", "sg-1", true, account, "qwen", "meeting").value(),
              "https://account.orvane.example/health/ready");
    // The legacy path only for sg-1 on the account service's own origin.
    EXPECT_EQ(node_probe_url("https://cn-shanghai-1.orvane.example/", "cn-shanghai-1", true, account, "doubao",
                             "venue")
                  .value(),
              "https://cn-shanghai-1.orvane.example/v1/node-probe?provider=doubao&mode=venue");
    EXPECT_EQ(node_probe_url("https://account.orvane.example/", "sg-1", true, "https://other.example", "qwen",
                             "meeting")
                  .value(),
              "https://account.orvane.example/v1/node-probe?provider=qwen&mode=meeting");
    EXPECT_EQ(node_probe_url("::", "sg-1", false, account, "qwen", "meeting").error(), "节点探测地址无效");
}

TEST(NodeDiscoveryRules, ChoiceLogLineEscapesTheReason) {
    EXPECT_EQ(node_choice_log_line("sg-1", "legacy_account_node"), "ORVANE_NODE sg-1 reason=\"legacy_account_node\"");
    EXPECT_EQ(node_choice_log_line("sg-1", "a\"b\\c\nd\x01"), "ORVANE_NODE sg-1 reason=\"a\\\"b\\\\c\\nd\\u{1}\"");
}

}  // namespace
}  // namespace orvane
