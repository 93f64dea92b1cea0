/*
 * Turns the text given for a Qwen workspace, either the bare id or a full workspace address, into
 * a single lowercase label. Both paths end in qwen_workspace_label_ok, so a returned id always
 * passes that check.
 */
#include "orvane/providers/qwen_workspace.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool qwen_workspace_label_ok(std::string_view text) {
    if (text.empty() || text.size() > 63 || text.front() == '-' || text.back() == '-') return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> parse_qwen_workspace_id(std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    // Case is not folded for a bare id: "abc-1" is taken here, while "Abc-1" goes on as an address
    // and fails for want of the domain.
    if (qwen_workspace_label_ok(trimmed)) return std::string(trimmed);

    const std::string address =
        trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed) : std::string(trimmed);
    // The parsed result is a view into address, which must outlive it.
    const auto parsed = boost::urls::parse_uri(address);
    if (!parsed) return std::nullopt;
    const boost::urls::url_view url = *parsed;

    const std::string scheme = ascii_lowercase(url.scheme());
    if (scheme != "https" && scheme != "wss") return std::nullopt;
    if (!url.user().empty() || !url.password().empty()) return std::nullopt;
    // An explicit 443 is the default port of both schemes and counts as absent.
    if (url.has_port() && !url.port().empty() && url.port_number() != 443) return std::nullopt;
    if (url.host_type() != boost::urls::host_type::name) return std::nullopt;

    const std::string host = ascii_lowercase(url.host());
    const std::string suffix = "." + std::string(kQwenBeijingWorkspaceDomain);
    // The suffix starts with a dot, so the bare domain is refused. A host with "a.b" before the
    // suffix fails below, since a label holds no dot.
    if (host.size() <= suffix.size() || !host.ends_with(suffix)) return std::nullopt;
    std::string label = host.substr(0, host.size() - suffix.size());
    if (!qwen_workspace_label_ok(label)) return std::nullopt;
    return label;
}

}  // namespace orvane
