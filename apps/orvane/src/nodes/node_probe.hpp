// A translation node's readiness probe: two GET requests one after the other, each within
// 900 ms, each answered with a success status and a body that confirms the node, the service
// and the access mode (or, on the legacy readiness path, the text "ok"). The node's latency is
// the mean of the two request times.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "nodes/node_choice.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/core/net/tls_client_config.hpp"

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

// A monotonic clock reading; tests drive their own.
using ProbeClock = std::function<std::chrono::nanoseconds()>;
// The steady clock.
ProbeClock steady_probe_clock();

// Probes one node at `url` (the probe address, built by the caller): the candidate with its mean
// latency, or none at the first failed request or answer. Logs nothing. Runs on the calling
// coroutine's executor (a single-threaded io_context); dropping it cancels the request.
boost::asio::awaitable<std::optional<NodeCandidate>> probe_node(net::TlsClientConfig tls, std::string url,
                                                                NodeProbeTarget target,
                                                                ProbeClock clock = steady_probe_clock());

}  // namespace orvane
