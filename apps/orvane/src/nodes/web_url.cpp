/*
 * Turns typed text into the parts of a URL and writes such parts back as text. The parser works
 * from left to right on a cleaned copy, cutting off the scheme, the authority, the path, the query
 * and the fragment in turn, and gives up with no result at the first part that breaks a rule.
 * Hosts are decoded before they are judged, and a host that ends in a number must then be a valid
 * IPv4 address. User info, path, query and fragment each pass through one encoder with their own
 * set of characters to escape.
 */
#include "nodes/web_url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

namespace orvane {
namespace {

struct SpecialScheme {
    std::string_view name;
    int default_port;
};

// A URL whose scheme stands here is read in full, ftp included. The names are in lower case
// because they are compared with the lowered scheme, and the port is the one left out of the
// result.
constexpr std::array<SpecialScheme, 5> kSpecialSchemes{{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21},
}};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_slash(char c) { return c == '/' || c == '\\'; }

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 sequence pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

// Expects a character that is_hex accepts; for others the result means nothing. "B" gives 'b' -
// 'a' + 10 = 11.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    return lower(c) - 'a' + 10;
}

// The text with every byte `encode` picks written as %XX; "%" itself is kept.
template <typename Pick>
std::string percent_encoded(std::string_view text, Pick encode) {
    std::string out;
    for (const char c : text) {
        // Plain char may be signed, so the byte is compared as unsigned; otherwise bytes from 0x80
        // up would be negative and print wrongly. "é" in UTF-8 becomes %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || encode(c)) {
            out += fmt::format("%{:02X}", byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool in_path_set(char c) {
    return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}';
}
// Includes the characters that delimit an authority, so a user name holding "@" or ":" cannot be
// taken for a separator when the serialized URL is read again.
bool in_userinfo_set(char c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
           c == ']' || c == '^' || c == '|';
}
bool in_query_set(char c) { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\''; }
bool in_fragment_set(char c) { return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`'; }

// Decodes in a single pass: "%41" gives "A", while "%2541" gives "%41" and is not decoded again. A
// "%" without two hex digits after it stays as it is.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// "%" is in the list, so a host that still holds one after decoding is refused. Bytes from 0x80 up
// are not listed because parse_host returns before this test when it meets one.
bool forbidden_in_domain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
    for (const char forbidden : std::string_view("#%/:<>?@[\\]^|")) {
        if (c == forbidden) return true;
    }
    return false;
}

// Gives at least one part, an empty one for empty text, so callers may use back() without a check.
// "1.2." gives "1", "2" and an empty part. The parts are views into `text` and must not outlive
// it.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// One number of an IPv4 address: decimal, octal after a leading "0", hex after "0x".
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int radix = 10;
    // A bare "0x" leaves no digits and counts as 0. A lone "0" is too short for either prefix and
    // stays decimal.
    if (text.size() >= 2 && text[0] == '0' && lower(text[1]) == 'x') {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const bool ok = radix == 16 ? is_hex(c) : radix == 8 ? (c >= '0' && c <= '7') : is_digit(c);
        if (!ok) return std::nullopt;
        // With the cap below, the value before this step is at most 2^32, so multiplying by 16
        // stays far within 64 bits however many digits follow.
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(hex_value(c));
        if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // past any address; keeps the sum bounded
    }
    return value;
}

// Whether the last label (before an empty one) is a number, which makes the host an IPv4 address.
bool ends_in_a_number(std::string_view host) {
    std::vector<std::string_view> parts = split_dots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        // Digits alone are enough here, even when they are no valid octal number. "1.09" therefore
        // counts as an address, ipv4_number then refuses the "09", and the whole host fails
        // instead of passing as a name.
        bool digits = true;
        for (const char c : last) digits = digits && is_digit(c);
        if (digits) return true;
    }
    if (last.size() >= 2 && last[0] == '0' && lower(last[1]) == 'x') {
        for (const char c : last.substr(2)) {
            if (!is_hex(c)) return false;
        }
        return true;
    }
    return false;
}

std::optional<std::string> ipv4_host(std::string_view host) {
    std::vector<std::string_view> parts = split_dots(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    const std::uint64_t room = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= room) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return fmt::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                       address & 0xFF);
}

// The host of a special URL, or none when it is no host by the rules.
bool parse_host(std::string_view text, WebUrl& url) {
    if (text.empty()) return false;
    if (text.front() == '[') {
        if (text.size() < 3 || text.back() != ']') return false;
        const std::string_view inside = text.substr(1, text.size() - 2);
        bool colon = false;
        for (const char c : inside) {
            if (!is_hex(c) && c != ':' && c != '.') return false;
            colon = colon || c == ':';
        }
        if (!colon) return false;
        url.host = "[" + lower_text(inside) + "]";
        return true;
    }
    // Decoding comes before every check, so an escaped character is judged as what it stands for:
    // "ex%41mple.com" becomes "example.com", and "a%2Fb" is refused for its slash.
    const std::string decoded = percent_decoded(text);
    for (const char c : decoded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The first byte outside ASCII ends the reading, so neither the forbidden characters
            // nor the IPv4 form are checked for such a host. A caller must look at `ascii_host`
            // before relying on `host`.
            url.ascii_host = false;
            url.host = lower_text(decoded);
            return true;
        }
    }
    const std::string host = lower_text(decoded);
    for (const char c : host) {
        if (forbidden_in_domain(c)) return false;
    }
    if (ends_in_a_number(host)) {
        auto address = ipv4_host(host);
        if (!address) return false;
        url.host = std::move(*address);
        return true;
    }
    url.host = host;
    return true;
}

// The dot tests run on the raw segment, before it is encoded, and so have to know the escaped
// spellings too.
bool single_dot(std::string_view segment) { return segment == "." || lower_text(segment) == "%2e"; }
bool double_dot(std::string_view segment) {
    const std::string s = lower_text(segment);
    return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The path of a special URL: backslashes are slashes, "." and ".." segments resolved.
std::string parse_path(std::string_view text) {
    std::vector<std::string> segments;
    if (!text.empty() && is_slash(text.front())) text.remove_prefix(1);
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < text.size() && !is_slash(text[end])) ++end;
        const std::string_view segment = text.substr(start, end - start);
        const bool slash_follows = end < text.size();
        // A dot segment at the very end leaves an empty segment, which keeps the closing slash:
        // "/a/b/.." gives "/a/" and "/a/." gives "/a/". With nothing left to remove, ".." stays at
        // the root.
        if (double_dot(segment)) {
            if (!segments.empty()) segments.pop_back();
            if (!slash_follows) segments.emplace_back();
        } else if (single_dot(segment)) {
            if (!slash_follows) segments.emplace_back();
        } else {
            segments.push_back(percent_encoded(segment, in_path_set));
        }
        if (!slash_follows) break;
        start = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments) path += "/" + segment;
    return path.empty() ? "/" : path;
}

}  // namespace

std::string WebUrl::serialized() const {
    std::string out = scheme + "://";
    // A password without a user name still needs its colon, as in ":secret@host"; a user name
    // alone is written without one.
    if (!username.empty() || !password.empty()) {
        out += username;
        if (!password.empty()) out += ":" + password;
        out += "@";
    }
    out += host;
    if (port) out += ":" + std::to_string(*port);
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<WebUrl> parse_web_url(std::string_view text) {
    // Leading and trailing C0 controls and spaces go; tabs and line breaks go everywhere.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    // The views below point into this copy, so it has to live until the parts have been copied
    // into the result.
    std::string input;
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
    }
    std::string_view rest(input);

    const std::size_t colon = rest.find(':');
    // A scheme is required, so "example.com/a" gives none. "localhost:3000" passes, though, with
    // "localhost" as its scheme, and comes back with `special` false.
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(rest[0])) return std::nullopt;
    for (const char c : rest.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    WebUrl url;
    url.scheme = lower_text(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
    const SpecialScheme* special = nullptr;
    for (const SpecialScheme& s : kSpecialSchemes) {
        if (s.name == url.scheme) special = &s;
    }
    if (special == nullptr) {
        url.special = false;
        return url;
    }

    // The slashes before the authority are optional, and any number of either kind is one.
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    std::size_t authority_end = 0;
    while (authority_end < rest.size() && !is_slash(rest[authority_end]) && rest[authority_end] != '?' &&
           rest[authority_end] != '#') {
        ++authority_end;
    }
    std::string_view authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);

    // User name and password: everything before the last "@", split at the first ":".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        // In "u@v:p:q@host" the user name becomes "u%40v" and the password "p%3Aq", since only the
        // last "@" and the first ":" separate. Nothing after the last "@" means there is no host,
        // and so no URL.
        const std::string_view userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        if (authority.empty()) return std::nullopt;
        const std::size_t split = userinfo.find(':');
        url.username = percent_encoded(userinfo.substr(0, split), in_userinfo_set);
        if (split != std::string_view::npos) url.password = percent_encoded(userinfo.substr(split + 1), in_userinfo_set);
    }

    // Host and port: the port follows the first ":" outside brackets.
    std::size_t port_colon = std::string_view::npos;
    bool in_brackets = false;
    // Colons inside brackets belong to an IPv6 address: "[::1]:8080" is split at the colon after
    // "]".
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] == ':' && !in_brackets) {
            port_colon = i;
            break;
        }
    }
    if (!parse_host(authority.substr(0, port_colon), url)) return std::nullopt;
    if (port_colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(port_colon + 1);
        std::uint64_t port = 0;
        for (const char c : digits) {
            if (!is_digit(c)) return std::nullopt;
            // The limit is tested after each digit, so a long run of digits is refused before the
            // number can overflow. Leading zeros do no harm: "00080" is 80.
            port = port * 10 + static_cast<std::uint64_t>(c - '0');
            if (port > 65535) return std::nullopt;
        }
        // A colon with no digits after it means no port, just as the scheme's own port does.
        if (!digits.empty() && static_cast<int>(port) != special->default_port) url.port = static_cast<int>(port);
    }

    // find gives npos, the largest value, for a missing mark, so the minimum is the earlier of the
    // two or npos for neither. A "?" after the "#" belongs to the fragment: "/a#b?c" has no query.
    const std::size_t path_end = std::min(rest.find('?'), rest.find('#'));
    url.path = parse_path(rest.substr(0, path_end));
    rest.remove_prefix(path_end == std::string_view::npos ? rest.size() : path_end);
    if (!rest.empty() && rest.front() == '?') {
        rest.remove_prefix(1);
        const std::size_t hash = rest.find('#');
        url.query = percent_encoded(rest.substr(0, hash), in_query_set);
        rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
    }
    if (!rest.empty() && rest.front() == '#') url.fragment = percent_encoded(rest.substr(1), in_fragment_set);
    return url;
}

}  // namespace orvane
