#include "orvane/providers/qwen_workspace.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace orvane {
namespace {

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Length in bytes of the Unicode white space character at the start of `text`, or 0.
std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
    if (text.size() >= 2 && b0 == 0xc2) {
        const auto b1 = static_cast<unsigned char>(text[1]);
        if (b1 == 0x85 || b1 == 0xa0) return 2;  // NEL, NO-BREAK SPACE
    }
    if (text.size() >= 3) {
        const auto b1 = static_cast<unsigned char>(text[1]);
        const auto b2 = static_cast<unsigned char>(text[2]);
        if (b0 == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;  // OGHAM SPACE MARK
        if (b0 == 0xe2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf)) {
            return 3;  // EN QUAD..HAIR SPACE, LINE and PARAGRAPH SEPARATOR, NARROW NO-BREAK SPACE
        }
        if (b0 == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;  // MEDIUM MATHEMATICAL SPACE
        if (b0 == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;  // IDEOGRAPHIC SPACE
    }
    return 0;
}

// Length in bytes of the Unicode white space character at the end of `text`, or 0.
std::size_t trailing_space_length(std::string_view text) {
    for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
        if (leading_space_length(text.substr(text.size() - len)) == len) return len;
    }
    return 0;
}

std::string_view trim_unicode_space(std::string_view text) {
    while (const std::size_t n = leading_space_length(text)) text.remove_prefix(n);
    while (const std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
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
    const std::string_view trimmed = trim_unicode_space(text);
    if (qwen_workspace_label_ok(trimmed)) return std::string(trimmed);

    const std::string address =
        trimmed.find("://") == std::string_view::npos ? "https://" + std::string(trimmed) : std::string(trimmed);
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
    if (host.size() <= suffix.size() || !host.ends_with(suffix)) return std::nullopt;
    std::string label = host.substr(0, host.size() - suffix.size());
    if (!qwen_workspace_label_ok(label)) return std::nullopt;
    return label;
}

}  // namespace orvane
