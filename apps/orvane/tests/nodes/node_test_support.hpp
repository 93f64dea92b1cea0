// Shared pieces of the node, relay and admission tests: the account service (also node "sg-1")
// and the Shanghai node as two fakes on their official host names, each with a certificate of
// the same test CA, reached through resolve overrides; a client on a manual clock; a sign-in
// written straight into the account state.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "account/account_client.hpp"
#include "account_test_support.hpp"
#include "nodes/node_route.hpp"
#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/user_seal.hpp"
#include "orvane/providers/session.hpp"
#include "key_file_sealer.hpp"

namespace orvane::test {

constexpr char kNodesRoute[] = "GET /v1/service-nodes";
constexpr char kProbeRoute[] = "GET /v1/node-probe";
constexpr char kMeRoute[] = "GET /v1/me";

// A node list answer with `nodes` (a JSON array text) and the given fields.
inline std::string nodes_json(std::string_view nodes, unsigned ttl = 60, unsigned api_version = 1,
                              std::string_view reason = "geo", std::string_view preferred = "sg-1") {
    return fmt::format(
        R"({{"api_version":{},"ttl_seconds":{},"preferred_node":"{}","reason":"{}","nodes":{},"geoip_attribution":""}})",
        api_version, ttl, preferred, reason, nodes);
}
inline constexpr std::string_view kSingaporeNode = R"({"node_id":"sg-1","origin":"https://account.orvane.example"})";
inline constexpr std::string_view kShanghaiNode =
    R"({"node_id":"cn-shanghai-1","origin":"https://cn-shanghai-1.orvane.example"})";
inline std::string both_nodes() { return fmt::format("[{},{}]", kSingaporeNode, kShanghaiNode); }

// A profile of `user_id` with a Qwen price of 1000 CNY micro-units a minute and plenty of money.
inline std::string priced_profile_json(std::string_view user_id) {
    return fmt::format(
        R"({{"api_version":1,"minimum_client_version":"0.1.0","reserve_window_ms":60000,"billing_unit":"per_minute",)"
        R"("session_reserved_micro":0,"user":{{"id":"{}","display_name":"Ada","login_methods":["sms"]}},)"
        R"("device_session_id":"ds","wallet":{{"currency":"CNY","balance_micro":100000000,"reserved_micro":0,)"
        R"("debt_micro":0,"available_micro":100000000}},"service_price":{{"version":"p","currency":"CNY",)"
        R"("micro_per_minute_per_stream":1000}},"model_prices":{{"qwen":{{"version":"p1","currency":"CNY",)"
        R"("micro_per_minute_per_stream":1000}},"doubao":{{"version":"p1","currency":"CNY","micro_per_minute_per_stream":1000}}}}}})",
        user_id);
}

// Polls `condition` until it holds or `limit` passes.
template <class Condition>
bool eventually_true(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(15'000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class NodeFixture : public ::testing::Test {
protected:
    static fakes::FakeAccountServiceOptions node_options(const std::filesystem::path& folder, std::string host,
                                                         std::string node_id) {
        std::filesystem::create_directories(folder);
        return fakes::FakeAccountServiceOptions{folder, {std::move(host)}, std::move(node_id)};
    }

    // The Shanghai fake gets its own folder holding a copy of the service's CA, so each issues
    // its own certificate under one trusted CA.
    std::filesystem::path shanghai_folder() {
        const auto folder = dir_.path() / "shanghai";
        std::filesystem::create_directories(folder);
        for (const char* name : {"ca.pem", "ca-key.pem"}) {
            std::filesystem::copy_file(dir_.path() / "pki" / name, folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return folder;
    }

    // Trusts the test CA and reaches both official hosts at their fakes.
    net::TlsClientConfig node_tls() const {
        auto tls = net::TlsClientConfig::create(
            {.system_roots = false,
             .extra_ca_files = {service_.ca_file()},
             .resolve_overrides = {{"account.orvane.example", 443, "127.0.0.1", service_.port()},
                                   {"cn-shanghai-1.orvane.example", 443, "127.0.0.1", shanghai_.port()}}});
        if (!tls) panic(tls.error().display());
        return std::move(*tls);
    }

    // The network service sessions use, over node_tls().
    SessionNetwork session_network() const { return SessionNetwork{node_tls(), nullptr, {}}; }

    AccountClient make_node_client(std::string base_url = "https://account.orvane.example") {
        AccountClientOptions options;
        options.clock = clock_;
        options.store = LoginStoreLocation{dir_.path() / "config" / "auth.dpapi",
                                           std::make_shared<platform::KeyFileSealer>(dir_.path() / "seal" / "key")};
        return AccountClient::create(std::move(base_url), node_tls(), std::move(options));
    }

    // Signs `user` in (a new generation, a profile, an access token valid for an hour).
    SignInSnapshot sign_in(AccountClient& client, std::string user = "u1") {
        auto state = client.state()->lock();
        EXPECT_TRUE(state.has_value());
        AccountState& s = **state;
        Profile profile;
        profile.user.id = user;
        s.generation += 1;
        s.profile = profile;
        s.profile_generation = s.generation;
        s.store_load_pending = false;
        s.access_token = "access-" + user;
        s.access_expires_at = clock_->now() + std::chrono::hours(1);
        return SignInSnapshot{user, s.generation};
    }
    SignInSnapshot sign_in(std::string user = "u1") { return sign_in(client_, std::move(user)); }

    void sign_out() {
        auto state = client_.state()->lock();
        AccountState fresh = AccountState::fresh((**state).generation + 1);
        **state = std::move(fresh);
    }

    template <class Read>
    auto read_state(Read&& read) {
        auto state = client_.state()->lock();
        EXPECT_TRUE(state.has_value());
        return read(**state);
    }

    fakes::TempDir dir_;
    fakes::FakeAccountService service_{node_options(dir_.path() / "pki", "account.orvane.example", "sg-1")};
    fakes::FakeAccountService shanghai_{node_options(shanghai_folder(), "cn-shanghai-1.orvane.example", "cn-shanghai-1")};
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    AccountClient client_ = make_node_client();
};

}  // namespace orvane::test
