// Small helpers shared by the network sources: text checks and error construction.
#pragma once

#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "orvane/core/net/types.hpp"

namespace orvane::net::detail {

inline NetError make_error(NetStage stage, NetErrorKind kind, std::string detail) {
    NetError error;
    error.stage = stage;
    error.kind = kind;
    error.detail = std::move(detail);
    return error;
}

inline char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

inline std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Letters, digits, '-', '.' and '_' (some service hosts use it); no empty label.
inline bool is_dns_name(std::string_view host) noexcept {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    char previous = '.';
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok || (c == '.' && previous == '.')) return false;
        previous = c;
    }
    return true;
}

// An HTTP token (method or header name).
inline bool is_token(std::string_view text) noexcept {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// A header value must not smuggle in a second header line or a second request.
inline bool is_field_value(std::string_view text) noexcept {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// inet_pton on a string_view: false for anything that is not one whole address.
template <int Family, class Address>
bool parse_ip(std::string_view text, Address& address) noexcept {
    char buffer[INET6_ADDRSTRLEN + 1] = {};
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return false;
    text.copy(buffer, text.size());
    return ::inet_pton(Family, buffer, &address) == 1;
}

inline bool is_ipv4_literal(std::string_view text) noexcept {
    in_addr address{};
    return parse_ip<AF_INET>(text, address);
}

inline bool is_ipv6_literal(std::string_view text) noexcept {
    in6_addr address{};
    return parse_ip<AF_INET6>(text, address);
}

}  // namespace orvane::net::detail
