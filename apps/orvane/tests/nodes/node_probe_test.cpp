// The node probe against a local node: two requests, their mean time on the test clock, and the
// failures that make a node no candidate.
#include "nodes/node_probe.hpp"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/run.hpp"

namespace orvane {
namespace {

using std::chrono::milliseconds;

const std::string kGoodProbe = R"({"api_version":1,"node_id":"sg-1","provider":"qwen","mode":"meeting"})";

// A node whose answers each take the listed time on the test clock (and, for a real delay,
// on the wall clock).
struct ProbedNode {
    std::atomic<std::int64_t> clock_ns{0};
    std::vector<fakes::FakeResponse> answers;
    std::vector<int> clock_steps_ms;
    std::atomic<std::size_t> served{0};
    // Last, so it stops before what its handler reads goes: an answer the probe gave up on
    // may still be served.
    fakes::FakeServer server;

    ProbedNode(std::vector<fakes::FakeResponse> scripted, std::vector<int> steps)
        : answers(std::move(scripted)), clock_steps_ms(std::move(steps)) {
        server.on_http("/v1/node-probe", [this](const fakes::RecordedRequest&) {
            const std::size_t index = served.fetch_add(1);
            clock_ns += std::int64_t{clock_steps_ms.at(index)} * 1'000'000;
            return answers.at(index);
        });
    }

    std::optional<NodeCandidate> probe() {
        auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {}, .resolve_overrides = {}});
        EXPECT_TRUE(tls.has_value());
        NodeProbeTarget target{ServiceNode{"sg-1", "https://account.orvane.example"}, "qwen", "meeting", false};
        ProbeClock clock = [this] { return std::chrono::nanoseconds(clock_ns.load()); };
        return fakes::run_blocking(
            probe_node(*tls, server.url("http", "/v1/node-probe?provider=qwen&mode=meeting"), target, clock));
    }
};

TEST(NodeProbeRequests, LatencyIsTheMeanOfTwoRequests) {
    ProbedNode node({fakes::FakeResponse::json(200, kGoodProbe), fakes::FakeResponse::json(200, kGoodProbe)},
                    {100, 300});
    const auto candidate = node.probe();
    ASSERT_TRUE(candidate.has_value());
    EXPECT_EQ(candidate->node.node_id, "sg-1");
    EXPECT_EQ(candidate->latency, milliseconds(200));
    const auto requests = node.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/node-probe?provider=qwen&mode=meeting");
    EXPECT_EQ(requests[0].method, "GET");
    // The probe used to carry the HTTP client's "User-Agent: Orvane" and "Connection: close".
    for (const auto& request : requests) {
        std::vector<std::string> names;
        for (const auto& [name, value] : request.headers) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"Host"})) << "no header of the program's own";
    }
}

TEST(NodeProbeRequests, OddWholeSecondsHalveExactly) {
    ProbedNode node({fakes::FakeResponse::json(200, kGoodProbe), fakes::FakeResponse::json(200, kGoodProbe)},
                    {700, 800});
    const auto candidate = node.probe();
    ASSERT_TRUE(candidate.has_value());
    EXPECT_EQ(candidate->latency, milliseconds(750));
}

TEST(NodeProbeRequests, AFailedFirstAnswerEndsTheProbe) {
    ProbedNode node({fakes::FakeResponse::json(503, kGoodProbe), fakes::FakeResponse::json(200, kGoodProbe)},
                    {10, 10});
    EXPECT_FALSE(node.probe().has_value());
    EXPECT_EQ(node.server.requests().size(), 1u);
}

TEST(NodeProbeRequests, ASecondAnswerPastTheLimitGivesNoCandidate) {
    fakes::FakeResponse slow = fakes::FakeResponse::json(200, kGoodProbe);
    slow.delay = milliseconds(2000);
    ProbedNode node({fakes::FakeResponse::json(200, kGoodProbe), slow}, {10, 10});
    EXPECT_FALSE(node.probe().has_value());
}

}  // namespace
}  // namespace orvane
