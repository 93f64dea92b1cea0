// The node list, node and probe records: the reading rules as table rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/api/service_nodes.hpp"

namespace orvane {
namespace {

// One input and its expected outcome. error has a default, so a row can leave it out; an empty
// error means that only success or failure is checked.
struct NodeRow {
    std::string name;
    std::string body;
    bool reads;
    std::string error = {};  // the whole error text, when it is pinned
};

// Works for any reader that takes the text and returns a result with has_value() and an error()
// that offers display(). This lets the node list and the probe share one loop.
template <class Reader>
void run_node_rows(Reader reader, const std::vector<NodeRow>& rows) {
    for (const NodeRow& row : rows) {
        // The trace includes the body, so a failed row can be reproduced from the log alone.
        SCOPED_TRACE(row.name + ": " + row.body);
        const auto result = reader(row.body);
        EXPECT_EQ(result.has_value(), row.reads);
        // error() is read only when there is no value. If a row that should fail reads
        // successfully, the expectation above has reported it already and the text check is
        // skipped.
        if (!result && !row.error.empty()) {
            EXPECT_EQ(result.error().display(), row.error);
        }
    }
}

// Holds every required key and leaves out preferred_node, the one key that may be absent. The rows
// below vary this text one point at a time.
constexpr char kMinimal[] = R"({"api_version":1,"ttl_seconds":60,"reason":"x","nodes":[],"geoip_attribution":""})";

TEST(ServiceNodesReader, ReadsByTheRules) {
    // A null preferred_node reads like an absent one, but a number there is refused. ttl_seconds
    // has to be a whole number that fits 32 unsigned bits: 4294967296 is 2^32, one past the
    // largest, and 60.0 is refused for its form although its value is whole. Unknown keys are
    // skipped at the top level and inside a node. One bad node fails the whole list, even after a
    // good one, and a known key given twice is an error rather than last one wins.
    run_node_rows(read_service_nodes_json,
             {
                 {"minimal", kMinimal, true},
                 {"null preferred node",
                  R"({"api_version":1,"ttl_seconds":60,"preferred_node":null,"reason":"x","nodes":[],"geoip_attribution":""})",
                  true},
                 {"numeric preferred node",
                  R"({"api_version":1,"ttl_seconds":60,"preferred_node":5,"reason":"x","nodes":[],"geoip_attribution":""})",
                  false},
                 {"ttl past 32 bits",
                  R"({"api_version":1,"ttl_seconds":4294967296,"reason":"x","nodes":[],"geoip_attribution":""})", false},
                 {"ttl negative", R"({"api_version":1,"ttl_seconds":-1,"reason":"x","nodes":[],"geoip_attribution":""})",
                  false},
                 {"ttl fraction", R"({"api_version":1,"ttl_seconds":60.0,"reason":"x","nodes":[],"geoip_attribution":""})",
                  false},
                 {"node without origin",
                  R"({"api_version":1,"ttl_seconds":60,"reason":"x","nodes":[{"node_id":"sg-1","origin":"https://sg"},{"node_id":"a"}],"geoip_attribution":""})",
                  false, "missing field `origin`"},
                 {"node with an unknown key",
                  R"({"api_version":1,"ttl_seconds":60,"reason":"x","nodes":[{"node_id":"sg-1","origin":"https://sg","region":"x"}],"geoip_attribution":""})",
                  true},
                 {"null nodes", R"({"api_version":1,"ttl_seconds":60,"reason":"x","nodes":null,"geoip_attribution":""})",
                  false},
                 {"missing nodes", R"({"api_version":1,"ttl_seconds":60,"reason":"x","geoip_attribution":""})", false,
                  "missing field `nodes`"},
                 {"node that is a string",
                  R"({"api_version":1,"ttl_seconds":60,"reason":"x","nodes":["sg-1"],"geoip_attribution":""})", false,
                  R"(invalid type: string "sg-1", expected struct ServiceNode)"},
                 {"future field", R"({"future":{"a":[1]},"api_version":1,"ttl_seconds":60,"reason":"x","nodes":[],"geoip_attribution":""})",
                  true},
                 {"reason twice",
                  R"({"api_version":1,"ttl_seconds":60,"reason":"x","reason":"y","nodes":[],"geoip_attribution":""})",
                  false, "duplicate field `reason`"},
                 {"array", "[]", false, "invalid type: sequence, expected struct ServiceNodes"},
                 {"trailing junk", std::string(kMinimal) + "x", false},
             });
    const auto nodes = read_service_nodes_json(
        R"({"api_version":1,"ttl_seconds":60,"preferred_node":"sg-1","reason":"geoip","nodes":[{"node_id":"cn-shanghai-1","origin":"https://sh"},{"node_id":"sg-1","origin":"https://sg"}],"geoip_attribution":"db"})");
    // Stops the test before nodes is dereferenced below, and prints the reader's own message.
    ASSERT_TRUE(nodes) << nodes.error().display();
    EXPECT_EQ(nodes->preferred_node, "sg-1");
    // The nodes keep the order of the input, and the preferred one is not moved to the front. The
    // extra parentheses keep the commas in the braces from being taken as separators between macro
    // arguments.
    EXPECT_EQ(nodes->nodes, (std::vector<ServiceNode>{{"cn-shanghai-1", "https://sh"}, {"sg-1", "https://sg"}}));
    const auto minimal = read_service_nodes_json(kMinimal);
    ASSERT_TRUE(minimal);
    // The absent key gives an empty optional, not an empty string.
    EXPECT_FALSE(minimal->preferred_node);
    EXPECT_TRUE(minimal->nodes.empty());
}

TEST(NodeProbeReader, ReadsByTheRules) {
    // Key order does not matter and extra keys are skipped. The reader does not judge api_version,
    // so version 2 reads like version 1 and any version check is left to the caller. Unlike the
    // node list's preferred_node, a missing mode is an error.
    run_node_rows(read_node_probe_json,
             {
                 {"any order with extras", R"({"mode":"meeting","extra":[1],"provider":"qwen","node_id":"sg-1","api_version":1})",
                  true},
                 {"version 2 reads", R"({"api_version":2,"node_id":"sg-1","provider":"qwen","mode":"meeting"})", true},
                 {"second mode", R"({"api_version":1,"node_id":"sg-1","provider":"qwen","mode":"a","mode":"b"})", false,
                  "duplicate field `mode`"},
                 {"missing mode", R"({"api_version":1,"node_id":"sg-1","provider":"qwen"})", false,
                  "missing field `mode`"},
                 {"number", "5", false, "invalid type: integer `5`, expected struct NodeProbe"},
             });
}

TEST(ServiceNodesKeys, AreMatchedExactly) {
    EXPECT_EQ(service_nodes_field_id("api_version"), ServiceNodesField::ApiVersion);
    EXPECT_EQ(service_nodes_field_id("ttl_seconds"), ServiceNodesField::TtlSeconds);
    EXPECT_EQ(service_nodes_field_id("preferred_node"), ServiceNodesField::PreferredNode);
    EXPECT_EQ(service_nodes_field_id("reason"), ServiceNodesField::Reason);
    EXPECT_EQ(service_nodes_field_id("nodes"), ServiceNodesField::Nodes);
    EXPECT_EQ(service_nodes_field_id("geoip_attribution"), ServiceNodesField::GeoipAttribution);
    // Case counts, so "Nodes" is not the nodes key. It gets the same Other value as a key nobody
    // knows, and the reader passes over such keys. A misspelt required key therefore surfaces as a
    // missing field.
    EXPECT_EQ(service_nodes_field_id("Nodes"), ServiceNodesField::Other);
    EXPECT_EQ(service_nodes_field_id("future_field"), ServiceNodesField::Other);
}

}  // namespace
}  // namespace orvane
