// Helpers shared by the network client tests: a test PKI, client configurations and timing.
#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane::net::test {

using namespace std::chrono_literals;

// A short limit for the step a test wants to see time out, and a generous bound it must beat.
inline constexpr std::chrono::milliseconds kShortLimit{300};
inline constexpr std::chrono::seconds kGenerousBound{5};

// A client configuration that trusts only `ca_file` (no system roots).
inline TlsClientConfig trusting(const std::filesystem::path& ca_file, std::vector<ResolveOverride> overrides = {}) {
    auto config = TlsClientConfig::create(TlsClientOptions{
        .system_roots = false, .extra_ca_files = {ca_file}, .resolve_overrides = std::move(overrides)});
    if (!config) panic(config.error().display());
    return std::move(*config);
}

// Connections to `host`:`port` go to the fake on 127.0.0.1:`port`.
inline ResolveOverride to_fake(std::string host, std::uint16_t port) {
    return ResolveOverride{std::move(host), port, "127.0.0.1", port};
}

// One test PKI and a TLS fake server using its standard certificate.
class TlsPeerTest : public ::testing::Test {
protected:
    fakes::TestPki pki_ = fakes::TestPki::make();
    fakes::FakeServer server_{fakes::FakeServerOptions{.tls = pki_.server, .behaviour = {}}};

    TlsClientConfig client(std::vector<ResolveOverride> overrides = {}) const {
        return trusting(pki_.ca.cert_file(), std::move(overrides));
    }
};

// Runs `task` and reports how long it took.
template <class T>
std::pair<T, std::chrono::steady_clock::duration> run_timed(boost::asio::awaitable<T> task) {
    const auto start = std::chrono::steady_clock::now();
    T value = fakes::run_blocking(std::move(task));
    return {std::move(value), std::chrono::steady_clock::now() - start};
}

}  // namespace orvane::net::test
