// Node origin validation against the official origins, the node choice, and the probe's
// answer checks and latency.
#include "nodes/node_choice.hpp"

#include <gtest/gtest.h>

#include "account/official_origins.hpp"
#include "nodes/node_probe.hpp"

namespace orvane {
namespace {

using std::chrono::milliseconds;

TEST(NodeOrigin, OnlyTheOfficialOriginOfTheIdIsTrusted) {
    struct Case {
        const char* id;
        const char* origin;
        const char* result;  // the base URL, or the refusal
    };
    const Case cases[] = {
        {"sg-1", "https://account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://ACCOUNT.Orvane.Example", "https://account.orvane.example/"},
        {"sg-1", "HTTPS://account.orvane.example:443", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/", "https://account.orvane.example/"},
        {"cn-shanghai-1", "https://cn-shanghai-1.orvane.example", "https://cn-shanghai-1.orvane.example/"},
        {"sg-1", "http://account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example:8443", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example/v1", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example//", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example/?", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example/#", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://user@account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://:secret@account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://cn-shanghai-1.orvane.example", "翻译节点不在官方允许列表中"},
        {"cn-shanghai-1", "https://account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example.evil.example", "翻译节点不在官方允许列表中"},
        {"SG-1", "https://account.orvane.example", "未知翻译节点"},
        {"sg-1", "not a url", "翻译节点地址无效"},
        {"eu-1", "not a url", "未知翻译节点"},
        // Other spellings of the official origin, read as a browser reads them.
        {"sg-1", "https:account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https:/account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https:\\\\account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https:///account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://@account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://:@account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://%61ccount.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://%41CCOUNT%2Eorvane.example", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example\\", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/.", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/./", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/..", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/v1/..", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example/%2E", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example:", "https://account.orvane.example/"},
        {"sg-1", "https://account.orvane.example:0443", "https://account.orvane.example/"},
        {"sg-1", " https://account.orvane.example", "https://account.orvane.example/"},
        {"sg-1", "\t\nhttps://account.orvane.example/ \x01", "https://account.orvane.example/"},
        {"sg-1", "https://acc\tount.orvane\n.example", "https://account.orvane.example/"},
        // Still refused: credentials, another scheme, port, host, path, query or fragment.
        {"sg-1", "https://user:secret@account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://a@b@account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example@evil.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https:\\\\evil.example\\@account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "wss://account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "http:account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "mailto:account.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example:80", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example.", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example/%2e%2e/v1", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example?", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://account.orvane.example#", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://\xC3\xA1" "ccount.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://%C3%A1ccount.orvane.example", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://127.0.0.1", "翻译节点不在官方允许列表中"},
        {"sg-1", "https://[::1]", "翻译节点不在官方允许列表中"},
        // No URL by the rules.
        {"sg-1", "https://", "翻译节点地址无效"},
        {"sg-1", "https://user@", "翻译节点地址无效"},
        {"sg-1", "https://account.orvane.example:99999", "翻译节点地址无效"},
        {"sg-1", "https://account.orvane.example:44x", "翻译节点地址无效"},
        {"sg-1", "https://acc ount.orvane.example", "翻译节点地址无效"},
        {"sg-1", "https://account%00.orvane.example", "翻译节点地址无效"},
        {"sg-1", "https://account%25.orvane.example", "翻译节点地址无效"},
        {"sg-1", "https://256.0.0.1", "翻译节点地址无效"},
        {"sg-1", "https://[::1", "翻译节点地址无效"},
        {"sg-1", "://account.orvane.example", "翻译节点地址无效"},
        {"sg-1", "1https://account.orvane.example", "翻译节点地址无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.origin);
        const auto base = validate_node_origin(ServiceNode{c.id, c.origin});
        EXPECT_EQ(base ? *base : base.error(), c.result);
    }
    EXPECT_EQ(official_node_origin("sg-1"), kOfficialAccountOrigin);
    EXPECT_EQ(official_node_origin("x"), std::nullopt);
}

NodeCandidate candidate(const char* id, int ms) {
    return NodeCandidate{ServiceNode{id, std::string("https://") + id + ".example"}, milliseconds(ms)};
}

TEST(NodeChoice, PreferenceThenPreferredNodeThenFastest) {
    struct Case {
        const char* name;
        std::vector<NodeCandidate> candidates;
        std::optional<std::string> preferred;
        NodePreference preference;
        const char* result;  // node id or refusal
    };
    const Case cases[] = {
        {"preferred within 120 ms", {candidate("sg-1", 100), candidate("cn-shanghai-1", 220)}, "cn-shanghai-1",
         NodePreference::Auto, "cn-shanghai-1"},
        {"preferred past both bounds", {candidate("sg-1", 100), candidate("cn-shanghai-1", 221)}, "cn-shanghai-1",
         NodePreference::Auto, "sg-1"},
        {"preferred within half again", {candidate("cn-shanghai-1", 600), candidate("sg-1", 400)}, "cn-shanghai-1",
         NodePreference::Auto, "cn-shanghai-1"},
        {"preferred just past half again", {candidate("cn-shanghai-1", 601), candidate("sg-1", 400)},
         "cn-shanghai-1", NodePreference::Auto, "sg-1"},
        {"one candidate", {candidate("sg-1", 900)}, "cn-shanghai-1", NodePreference::Auto, "sg-1"},
        {"preferred not probed", {candidate("cn-shanghai-1", 50), candidate("sg-1", 40)}, "eu-1",
         NodePreference::Auto, "sg-1"},
        {"empty preferred", {candidate("cn-shanghai-1", 50), candidate("sg-1", 40)}, "", NodePreference::Auto, "sg-1"},
        {"equal latency keeps probe order", {candidate("cn-shanghai-1", 50), candidate("sg-1", 50)}, std::nullopt,
         NodePreference::Auto, "cn-shanghai-1"},
        {"no candidates", {}, "sg-1", NodePreference::Auto, "翻译节点暂不可达，请检查网络后重试"},
        {"explicit singapore", {candidate("cn-shanghai-1", 10), candidate("sg-1", 900)}, "cn-shanghai-1",
         NodePreference::Singapore, "sg-1"},
        {"explicit shanghai", {candidate("sg-1", 10), candidate("cn-shanghai-1", 900)}, std::nullopt,
         NodePreference::Shanghai, "cn-shanghai-1"},
        {"explicit node missing", {candidate("cn-shanghai-1", 10)}, std::nullopt, NodePreference::Singapore,
         "所选翻译节点不可用，请选择自动或稍后重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = select_service_node(c.candidates, c.preferred, c.preference);
        EXPECT_EQ(chosen ? chosen->node_id : chosen.error(), c.result);
    }
}

TEST(NodeProbe, AnswersConfirmTheNodeServiceAndMode) {
    const NodeProbeTarget probe{ServiceNode{"sg-1", "https://account.orvane.example"}, "qwen", "meeting", false};
    NodeProbeTarget legacy = probe;
    legacy.legacy = true;
    const std::string good = R"({"api_version":1,"node_id":"sg-1","provider":"qwen","mode":"meeting"})";
    struct Case {
        const char* name;
        const NodeProbeTarget& target;
        unsigned status;
        std::string body;
        bool accepted;
    };
    const Case cases[] = {
        {"200", probe, 200, good, true},
        {"204 with a valid body", probe, 204, good, true},
        {"503 whatever the body", probe, 503, good, false},
        {"300", probe, 300, good, false},
        {"extra keys, other order",
         probe, 200, R"({"mode":"meeting","extra":[1],"provider":"qwen","node_id":"sg-1","api_version":1})", true},
        {"version 2", probe, 200, R"({"api_version":2,"node_id":"sg-1","provider":"qwen","mode":"meeting"})", false},
        {"other node", probe, 200,
         R"({"api_version":1,"node_id":"cn-shanghai-1","provider":"qwen","mode":"meeting"})", false},
        {"mode differs in case", probe, 200,
         R"({"api_version":1,"node_id":"sg-1","provider":"qwen","mode":"Meeting"})", false},
        {"other service", probe, 200, R"({"api_version":1,"node_id":"sg-1","provider":"doubao","mode":"meeting"})",
         false},
        {"not JSON", probe, 200, "ok", false},
        {"legacy ok", legacy, 200, "ok", true},
        {"legacy leading space", legacy, 200, " ok", true},
        {"legacy line feed", legacy, 200, "ok\n", true},
        {"legacy no-break spaces", legacy, 200, "\u3000ok\u00a0", true},
        {"legacy capitals", legacy, 200, "OK", false},
        {"legacy full stop", legacy, 200, "ok.", false},
        {"legacy empty", legacy, 200, "", false},
        {"legacy bad byte", legacy, 200, "ok\xff", false},
        {"legacy 503", legacy, 503, "ok", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node_probe_answer_accepted(c.target, c.status, c.body), c.accepted);
    }
}

TEST(NodeProbe, LatencyIsTheMeanExactToTheNanosecond) {
    EXPECT_EQ(mean_probe_latency(milliseconds(100) + milliseconds(300)), milliseconds(200));
    EXPECT_EQ(mean_probe_latency(milliseconds(700) + milliseconds(800)), milliseconds(750));
    EXPECT_EQ(mean_probe_latency(std::chrono::nanoseconds(1'000'000'001)), std::chrono::nanoseconds(500'000'000));
}

}  // namespace
}  // namespace orvane
