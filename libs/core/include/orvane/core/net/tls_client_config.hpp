// The client configuration every connection shares: trusted roots and name-resolution overrides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/net/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::net {

// One "host:port=address:port" entry of ORVANE_TEST_RESOLVE: connections to `host`:`port` go to
// `address`:`address_port` instead of the resolved addresses. The TLS server name and the
// certificate check still use `host`.
struct ResolveOverride {
    std::string host;  // lower case, without brackets
    std::uint16_t port = 0;
    std::string address;  // an IPv4 or IPv6 literal, without brackets
    std::uint16_t address_port = 0;

    friend bool operator==(const ResolveOverride&, const ResolveOverride&) = default;
};

struct RejectedOverride {
    std::string entry;  // as written
    std::string reason;
};

struct ResolveOverrideList {
    std::vector<ResolveOverride> entries;
    std::vector<RejectedOverride> rejected;
};

// Parses "host:port=address:port,...". Strict: no spaces, decimal ports 1-65535, the address an
// IP literal (IPv6 in brackets), the host a DNS name or IP literal. Empty text gives no entries;
// a malformed entry (an empty one included) is left out and listed in `rejected`; a repeated
// host:port keeps its first entry. Pure: logs nothing.
ResolveOverrideList parse_resolve_overrides(std::string_view text);

struct TlsClientOptions {
    // The system's root certificates (OpenSSL's default paths).
    bool system_roots = true;
    // Further PEM files of trusted certificates.
    std::vector<std::filesystem::path> extra_ca_files;
    std::vector<ResolveOverride> resolve_overrides;
};

// The proxy an HTTP request to `url` takes: none for a direct connection; an error (stage Proxy)
// when the system's setting names a proxy the client cannot use. Any thread.
using HttpProxyLookup = std::function<Result<std::optional<HttpProxy>, NetError>(std::string_view url)>;

// Shared, immutable TLS client configuration. Peer certificate and host-name verification are
// always on and cannot be turned off; SNI is sent for host names. Copies share one OpenSSL
// context, so copying is cheap and a copy may be moved into each connection's coroutine; it may
// be used from any thread.
class TlsClientConfig {
public:
    // The product's configuration: system roots. In the development build also the PEM file named
    // by ORVANE_EXTRA_CA_FILE (when set and not empty) and the overrides of ORVANE_TEST_RESOLVE
    // (a malformed entry is logged as "ORVANE_NET resolve_override_ignored ..."); the release
    // build ignores both variables. Fails (stage Setup) when the CA file cannot be loaded.
    static Result<TlsClientConfig, NetError> from_environment();

    // An explicit configuration (tests trust their own CA this way, without the system roots).
    // Fails (stage Setup) when a CA file cannot be loaded.
    static Result<TlsClientConfig, NetError> create(TlsClientOptions options);

    // A copy whose HTTP requests consult `lookup` at every request that names no proxy of its
    // own (HttpOptions::proxy). WebSocket connections are not affected: their caller decides.
    TlsClientConfig with_proxy_lookup(HttpProxyLookup lookup) const;
    // The lookup given by with_proxy_lookup; none: HTTP requests go direct.
    const std::shared_ptr<const HttpProxyLookup>& proxy_lookup() const noexcept { return proxy_lookup_; }

    // The override for `host`:`port` (host compared without regard to ASCII case), if any.
    std::optional<ResolveOverride> resolve_override(std::string_view host, std::uint16_t port) const;

    struct Impl;
    // For the client implementations.
    const Impl& impl() const noexcept { return *impl_; }

private:
    explicit TlsClientConfig(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
    std::shared_ptr<const HttpProxyLookup> proxy_lookup_;
};

}  // namespace orvane::net
