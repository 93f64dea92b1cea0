/*
 * Builds the TLS client configuration that connections are made from, and parses the text form of
 * host overrides. create sets up one OpenSSL context with its minimum version, peer verification
 * and trusted roots, then stores it with the overrides in a shared Impl. from_environment fills
 * the options from environment variables in builds without ORVANE_RELEASE and passes them to
 * create. Host names are lower-cased both when stored and when looked up, which is what lets
 * resolve_override compare them with plain equality.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <openssl/ssl.h>

#include <fmt/format.h>

#include "net_internal.hpp"
#include "net_text.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::net {

namespace {

using detail::is_dns_name;
using detail::is_ipv4_literal;
using detail::is_ipv6_literal;
using detail::to_lower;

// Accepts 1 to 65535 in decimal digits and nothing else. "443" gives 443; "0", "65536", "+80" and
// "80a" give nullopt. The five-character cap keeps the value far from overflowing, so "99999"
// parses and is then refused by the range check.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The host is kept without brackets, so ipv6 records that it came from the bracketed form and
// passed the IPv6 check. When it is false the host text is still unchecked.
struct HostPort {
    std::string host;  // brackets removed
    bool ipv6 = false;
    std::uint16_t port = 0;
};

// "name:port", "1.2.3.4:port" or "[v6]:port".
std::optional<HostPort> split_host_port(std::string_view text) {
    HostPort out;
    std::string_view port_text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // For "[::1]:8443" the bracket closes at index 4, index 5 must be the colon, the host is
        // the three characters from index 1, and the port text starts at index 6.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        out.host = std::string(text.substr(1, close - 1));
        out.ipv6 = true;
        if (!is_ipv6_literal(out.host)) return std::nullopt;
        port_text = text.substr(close + 2);
    } else {
        const size_t colon = text.find(':');
        // Exactly one colon is allowed, so an IPv6 address without brackets is refused instead of
        // being split at a guess.
        if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
        out.host = std::string(text.substr(0, colon));
        port_text = text.substr(colon + 1);
    }
    const auto port = parse_port(port_text);
    if (!port) return std::nullopt;
    out.port = *port;
    return out;
}

NetError setup_error(std::string text) {
    return detail::make_error(NetStage::Setup, NetErrorKind::Failed, std::move(text));
}

}  // namespace

// Reads a comma-separated list of host:port=address:port entries. A bad entry is recorded with its
// reason and skipped, and the others still take effect. Empty text means no overrides and is not
// an error.
ResolveOverrideList parse_resolve_overrides(std::string_view text) {
    ResolveOverrideList out;
    if (text.empty()) return out;
    size_t start = 0;
    // The test is <= so that a trailing comma yields a last, empty entry that gets reported.
    // Without a further comma, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view entry = text.substr(start, comma - start);
        start = comma + 1;

        auto reject = [&](std::string reason) {
            out.rejected.push_back(RejectedOverride{std::string(entry), std::move(reason)});
        };
        if (entry.empty()) {
            reject("empty entry");
            continue;
        }
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos || entry.find('=', equals + 1) != std::string_view::npos) {
            reject("expected host:port=address:port");
            continue;
        }
        const auto from = split_host_port(entry.substr(0, equals));
        // The left side may be a name or an address, as it is matched against the host of a URL.
        // split_host_port leaves unbracketed hosts unchecked, so an empty one, as in ":80", is
        // caught here.
        if (!from || !(from->ipv6 || is_ipv4_literal(from->host) || is_dns_name(from->host))) {
            reject("invalid host:port before '='");
            continue;
        }
        const auto to = split_host_port(entry.substr(equals + 1));
        // The target must be an IP address, so applying an override needs no name lookup.
        if (!to || !(to->ipv6 || is_ipv4_literal(to->host))) {
            reject("invalid address:port after '=' (an IP address is required)");
            continue;
        }
        ResolveOverride item{to_lower(from->host), from->port, to->host, to->port};
        // The first entry for a host and port wins. item.host is already lower-cased, so "HOST:1"
        // and "host:1" count as the same key.
        const bool repeated = std::any_of(out.entries.begin(), out.entries.end(), [&](const ResolveOverride& e) {
            return e.host == item.host && e.port == item.port;
        });
        if (repeated) {
            reject("repeated host:port");
            continue;
        }
        out.entries.push_back(std::move(item));
    }
    return out;
}

Result<TlsClientConfig, NetError> TlsClientConfig::create(TlsClientOptions options) {
    namespace ssl = boost::asio::ssl;
    // The context is configured in full before the Impl is handed to the returned object, and
    // copies of that object share it.
    auto impl = std::make_shared<Impl>(Impl{ssl::context(ssl::context::tls_client), {}});
    SSL_CTX* ctx = impl->context.native_handle();
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return fail(setup_error("cannot require TLS 1.2"));
    // Verification is part of the context every connection is made from; nothing offers a way
    // to switch it off.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);

    boost::system::error_code ec;
    // With the system roots off and no extra CA files there is no trusted root, so certificate
    // verification fails for every server.
    if (options.system_roots) {
        impl->context.set_default_verify_paths(ec);
        if (ec) return fail(setup_error(fmt::format("cannot load the system root certificates: {}", ec.message())));
    }
    // Each file adds to the roots already loaded. The first one that cannot be loaded fails the
    // whole set-up, so no configuration with missing roots is returned.
    for (const auto& file : options.extra_ca_files) {
        impl->context.load_verify_file(platform::path_text(file), ec);
        if (ec) return fail(setup_error(fmt::format("cannot load CA file {}: {}", platform::path_text(file), ec.message())));
    }
    // Options may be filled in without parse_resolve_overrides, so the names are lower-cased here
    // as well; a mixed-case one would otherwise never match a lookup.
    for (auto& entry : options.resolve_overrides) entry.host = to_lower(entry.host);
    impl->resolve_overrides = std::move(options.resolve_overrides);
    return TlsClientConfig(std::move(impl));
}

// With ORVANE_RELEASE defined, neither variable is read and the default options are used.
// Otherwise an empty CA variable counts as unset, and rejected overrides are logged while the
// valid ones are kept.
Result<TlsClientConfig, NetError> TlsClientConfig::from_environment() {
    TlsClientOptions options;
#ifndef ORVANE_RELEASE
    if (const char* file = std::getenv("ORVANE_EXTRA_CA_FILE"); file != nullptr && *file != '\0') {
        options.extra_ca_files.emplace_back(file);
    }
    if (const char* text = std::getenv("ORVANE_TEST_RESOLVE"); text != nullptr) {
        ResolveOverrideList list = parse_resolve_overrides(text);
        for (const auto& rejected : list.rejected) {
            log_linef(LogStream::Err, "ORVANE_NET", "resolve_override_ignored entry=\"{}\" reason=\"{}\"",
                      rejected.entry, rejected.reason);
        }
        options.resolve_overrides = std::move(list.entries);
    }
#endif
    return create(std::move(options));
}

// Leaves this object as it was and returns a copy that shares its TLS context and overrides. An
// empty lookup clears one the copy would have inherited.
TlsClientConfig TlsClientConfig::with_proxy_lookup(HttpProxyLookup lookup) const {
    TlsClientConfig copy = *this;
    copy.proxy_lookup_ = lookup ? std::make_shared<const HttpProxyLookup>(std::move(lookup)) : nullptr;
    return copy;
}

// Both host and port must match, so an override for port 443 leaves port 8443 of the same host
// alone. The result is a copy of the entry.
std::optional<ResolveOverride> TlsClientConfig::resolve_override(std::string_view host, std::uint16_t port) const {
    const std::string key = to_lower(host);
    for (const auto& entry : impl_->resolve_overrides) {
        if (entry.host == key && entry.port == port) return entry;
    }
    return std::nullopt;
}

}  // namespace orvane::net
