#include "nodes/node_probe.hpp"

#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

// The text between the first and last character that is not Unicode white space.
std::string trim_unicode_space(const std::string& text) {
    std::size_t first = text.size();
    std::size_t last = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        if (!utf8::is_whitespace(utf8::decode_at(text, at))) {
            if (first == text.size()) first = start;
            last = at;
        }
    }
    if (first == text.size()) return {};
    return text.substr(first, last - first);
}

}  // namespace

bool node_probe_answer_accepted(const NodeProbeTarget& target, unsigned status, std::string_view body) {
    if (status < 200 || status > 299) return false;
    if (target.legacy) return trim_unicode_space(utf8::to_lossy(body)) == "ok";
    const auto probe = read_node_probe_json(body);
    if (!probe) return false;
    return probe->api_version == 1 && probe->node_id == target.node.node_id && probe->provider == target.provider &&
           probe->mode == target.mode;
}

std::chrono::nanoseconds mean_probe_latency(std::chrono::nanoseconds total, int requests) {
    return total / requests;
}

}  // namespace orvane
