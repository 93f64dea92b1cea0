#include "nodes/node_probe.hpp"

#include "orvane/core/net/http_client.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane {

bool node_probe_answer_accepted(const NodeProbeTarget& target, unsigned status, std::string_view body) {
    if (status < 200 || status > 299) return false;
    if (target.legacy) return utf8::trim(utf8::to_lossy(body)) == "ok";
    const auto probe = read_node_probe_json(body);
    if (!probe) return false;
    return probe->api_version == 1 && probe->node_id == target.node.node_id && probe->provider == target.provider &&
           probe->mode == target.mode;
}

ProbeClock steady_probe_clock() {
    return [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()); };
}

boost::asio::awaitable<std::optional<NodeCandidate>> probe_node(net::TlsClientConfig tls, std::string url,
                                                                NodeProbeTarget target, ProbeClock clock) {
    net::HttpOptions options;
    options.exchange = kNodeProbeRequestLimit;
    options.total = kNodeProbeRequestLimit;
    std::chrono::nanoseconds total{0};
    for (int request = 0; request < kNodeProbeRequests; ++request) {
        const std::chrono::nanoseconds start = clock();
        // Named first: a temporary inside a co_await expression is not safe with this compiler.
        net::HttpRequest request_value;
        request_value.url = url;
        // The probe sends no header of its own: the node answers the bare request.
        request_value.client_headers = false;
        const auto answer = co_await net::http_request(tls, std::move(request_value), options);
        if (!answer || !node_probe_answer_accepted(target, answer->status, answer->body)) co_return std::nullopt;
        total += clock() - start;
    }
    co_return NodeCandidate{std::move(target.node), mean_probe_latency(total)};
}

std::chrono::nanoseconds mean_probe_latency(std::chrono::nanoseconds total, int requests) {
    return total / requests;
}

}  // namespace orvane
