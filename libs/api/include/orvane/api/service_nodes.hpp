// The records of the Orvane service's regional translation nodes: the node list answer, one
// node, and a node's readiness probe answer, with their strict readers (the rules of
// account_records.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// One node; also the value that names a node everywhere in memory.
struct ServiceNode {
    std::string node_id;
    // Scheme, host and port (path "/"), checked against the node's official origin before use.
    std::string origin;

    friend bool operator==(const ServiceNode&, const ServiceNode&) = default;
};

// Answer of GET /v1/service-nodes.
struct ServiceNodes {
    std::uint32_t api_version = 0;
    std::uint32_t ttl_seconds = 0;
    std::optional<std::string> preferred_node;
    std::string reason;
    std::vector<ServiceNode> nodes;
    std::string geoip_attribution;

    friend bool operator==(const ServiceNodes&, const ServiceNodes&) = default;
};

// Answer of a node's readiness probe.
struct NodeProbe {
    std::uint32_t api_version = 0;
    std::string node_id;
    std::string provider;
    std::string mode;

    friend bool operator==(const NodeProbe&, const NodeProbe&) = default;
};

// The fields of the ServiceNodes answer; keys are matched exactly.
enum class ServiceNodesField : std::uint8_t {
    ApiVersion = 0,
    TtlSeconds = 1,
    PreferredNode = 2,
    Reason = 3,
    Nodes = 4,
    GeoipAttribution = 5,
    Other,  // not one of them: skipped with its value
};
ServiceNodesField service_nodes_field_id(std::string_view key);

// Whole answer bodies. A value of another kind than an object fails with "invalid type: ...,
// expected struct ServiceNodes" (or struct NodeProbe).
Result<ServiceNodes, json::Error> read_service_nodes_json(std::string_view body);
Result<NodeProbe, json::Error> read_node_probe_json(std::string_view body);

// One node object ("expected struct ServiceNode" for another kind), and an array of them
// (null, any other value or one bad element fails the whole array).
Result<ServiceNode, json::Error> read_service_node_json(json::Node node);
Result<std::vector<ServiceNode>, json::Error> read_service_node_array_json(json::Node node);

}  // namespace orvane
