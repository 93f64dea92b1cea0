// Small helpers shared by the network sources: text checks and error construction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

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

// The longest text form of an address (an IPv6 one with an IPv4 tail), without the terminator.
inline constexpr std::size_t kMaxAddressText = 45;

// Copies a candidate address into a terminated buffer: false for an empty or longer text and
// for one holding a NUL byte, which would end the address early.
inline bool address_text(std::string_view text, char (&buffer)[kMaxAddressText + 1]) noexcept {
    if (text.empty() || text.size() > kMaxAddressText || text.find('\0') != std::string_view::npos) return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return true;
}

// A dotted-quad IPv4 address, the whole text.
inline std::optional<boost::asio::ip::address_v4> parse_ipv4(std::string_view text) noexcept {
    char buffer[kMaxAddressText + 1];
    if (!address_text(text, buffer)) return std::nullopt;
    boost::system::error_code error;
    const boost::asio::ip::address_v4 address = boost::asio::ip::make_address_v4(buffer, error);
    if (error) return std::nullopt;
    return address;
}

// An IPv6 address, the whole text; a zone ("%eth0") is not part of an address literal.
inline std::optional<boost::asio::ip::address_v6> parse_ipv6(std::string_view text) noexcept {
    char buffer[kMaxAddressText + 1];
    if (text.find('%') != std::string_view::npos || !address_text(text, buffer)) return std::nullopt;
    boost::system::error_code error;
    const boost::asio::ip::address_v6 address = boost::asio::ip::make_address_v6(buffer, error);
    if (error) return std::nullopt;
    return address;
}

inline bool is_ipv4_literal(std::string_view text) noexcept { return parse_ipv4(text).has_value(); }

inline bool is_ipv6_literal(std::string_view text) noexcept { return parse_ipv6(text).has_value(); }

}  // namespace orvane::net::detail
