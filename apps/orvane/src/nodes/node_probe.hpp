// A translation node's readiness probe: two GET requests one after the other, each within
// 900 ms, each answered with a success status and a body that confirms the node, the service
// and the access mode (or, on the legacy readiness path, the text "ok"). The node's latency is
// the mean of the two request times.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nodes/node_choice.hpp"
#include "orvane/api/service_nodes.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kNodeProbeRequestLimit{900};
inline constexpr int kNodeProbeRequests = 2;

// What one probe asks of a node.
struct NodeProbeTarget {
    ServiceNode node;
    // The service name and access mode the node must confirm, compared exactly.
    std::string provider;
    std::string mode;
    // The legacy readiness path, which answers plain text.
    bool legacy = false;
};

// Whether one answer confirms the node: a 2xx status and, for the legacy path, "ok" once
// surrounding white space is trimmed, else a node probe answer of version 1 naming this node,
// service and mode.
bool node_probe_answer_accepted(const NodeProbeTarget& target, unsigned status, std::string_view body);

// The mean of the request times, exact to the nanosecond (rounded down).
std::chrono::nanoseconds mean_probe_latency(std::chrono::nanoseconds total, int requests = kNodeProbeRequests);

}  // namespace orvane
