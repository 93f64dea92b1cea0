// Shared pieces of the account tests: a manual clock, a client wired to a FakeAccountService with
// a login store in a temporary folder, and canned answers.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "account/account_client.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/platform/user_seal.hpp"
#include "key_file_sealer.hpp"

namespace orvane::test {

// A clock that moves only when the test says so. Sleepers wake when it reaches their deadline.
class ManualClock final : public AccountClock {
public:
    // Time starts 1000 hours after the epoch, so a default-constructed TimePoint already lies in
    // the past.
    ManualClock() : watch_(make_watch(TimePoint(std::chrono::hours(1000)))) {}

    TimePoint now() const override { return watch_.receiver.get(); }

    // Each call waits on its own receiver copy, taken before the sleeper is counted, so a test
    // that has seen the count can advance at once without the move being missed. A deadline equal
    // to the current time returns immediately but still counts as an entry. If changed() yields
    // false the wait ends early, before the deadline.
    boost::asio::awaitable<void> sleep_until(TimePoint deadline) const override {
        WatchReceiver<TimePoint> receiver = watch_.receiver;
        sleepers_.fetch_add(1);
        while (receiver.get_and_mark_seen() < deadline) {
            if (!co_await receiver.changed()) co_return;
        }
    }

    // The lock makes the read and the send one step: without it, two threads advancing by 1 s and
    // 2 s could both start from the same time and lose one of the steps.
    void advance(std::chrono::steady_clock::duration step) const {
        std::lock_guard lock(mutex_);
        watch_.sender.send(watch_.receiver.get() + step);
    }

    int sleepers() const { return sleepers_.load(); }

    // Waits until sleep_until has been entered `count` times in all (a sleeper set its deadline
    // before the test moves the clock); false when `limit` passed first.
    bool wait_for_sleepers(int count, std::chrono::milliseconds limit) const {
        // The limit runs on real time, because the manual clock stands still while the test waits
        // here.
        const auto end = std::chrono::steady_clock::now() + limit;
        // The count does not drop when a sleeper returns, so waiting for a second sleep after the
        // first has ended needs `count` 2.
        while (sleepers_.load() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    mutable std::atomic<int> sleepers_ = 0;
    Watch<TimePoint> watch_;
};

// The user's seal over a key file, whose sealing can be made to fail (a store that cannot be
// written while it can still be read).
class SwitchableSealer final : public platform::UserDataSealer {
public:
    explicit SwitchableSealer(std::filesystem::path key_file) : inner_(std::move(key_file)) {}

    Result<std::string, platform::SealError> seal(std::string_view plain) const override {
        // The flag is read on every call, so a test can flip it between two refreshes; it is
        // atomic because the client may seal on another thread.
        if (refuse_seal) return fail(platform::SealError{platform::SealError::Kind::Other, "sealing refused"});
        return inner_.seal(plain);
    }
    Result<std::string, platform::SealError> unseal(std::string_view sealed) const override {
        return inner_.unseal(sealed);
    }

    std::atomic<bool> refuse_seal = false;

private:
    platform::KeyFileSealer inner_;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Doubled braces are fmt's escape for literal ones. The tokens go in without JSON escaping, so one
// with a quote or backslash would make the body invalid.
inline std::string token_json(std::string_view access, std::string_view refresh, std::uint64_t expires_in) {
    return fmt::format(R"({{"access_token":"{}","refresh_token":"{}","expires_in_seconds":{}}})", access, refresh,
                       expires_in);
}

// The user id comes first in the parameters but last in the format arguments, which follow the
// order of the placeholders.
inline std::string profile_json(std::string_view user_id, std::string_view minimum = "0.1.0", int api_version = 1) {
    return fmt::format(
        R"({{"api_version":{},"minimum_client_version":"{}","reserve_window_ms":60000,"user":{{"id":"{}","display_name":"Ada","login_methods":["sms"]}},"device_session_id":"ds","wallet":{{"currency":"CNY","balance_micro":1,"reserved_micro":0,"debt_micro":0,"available_micro":1}},"service_price":{{"version":"p","currency":"CNY","micro_per_minute_per_stream":1}}}})",
        api_version, minimum, user_id);
}

// Route keys are the method, one space and the path; they select both the canned answers and the
// recorded requests.
constexpr char kRefreshRoute[] = "POST /v1/auth/refresh";
constexpr char kProfileRoute[] = "GET /v1/me";
constexpr char kLogoutRoute[] = "POST /v1/auth/logout";
constexpr char kSmsSendRoute[] = "POST /v1/auth/sms/send";
constexpr char kSmsVerifyRoute[] = "POST /v1/auth/sms/verify";
constexpr char kBindSendRoute[] = "POST /v1/auth/bind/sms/send";
constexpr char kBindVerifyRoute[] = "POST /v1/auth/bind/sms/verify";
constexpr char kCapabilitiesRoute[] = "GET /v1/auth/capabilities";
constexpr char kRechargeRoute[] = "POST /v1/auth/recharge-intent";
constexpr char kStartRoute[] = "POST /v1/auth/google/start";
constexpr char kExchangeRoute[] = "POST /v1/auth/exchange";
constexpr char kConfirmRoute[] = "POST /v1/auth/bind/google/confirm";

// A client of a FakeAccountService, on a manual clock, with its sealed store in a temporary folder.
class AccountFixture : public ::testing::Test {
protected:
    // The client is built in the body, once every member it needs exists.
    AccountFixture() { client_.emplace(make_client(service_.origin())); }

    // System roots are off, so the fake service's own CA file is the one source of trust. Clients
    // made here share the fixture's clock and store, whatever base URL they get.
    AccountClient make_client(const std::string& base_url, AccountHttpLimits limits = {}) {
        auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {service_.ca_file()}, .resolve_overrides = {}});
        if (!tls) ADD_FAILURE() << tls.error().display();
        AccountClientOptions options;
        options.limits = limits;
        options.clock = clock_;
        options.store = store_;
        return AccountClient::create(base_url, std::move(*tls), std::move(options));
    }

    AccountClient& client() { return *client_; }

    // Writes the file directly, leaving the client's memory as it was. A failed assertion leaves
    // this helper alone, and the calling test carries on.
    void seal_login(std::string_view refresh_token) {
        auto saved = save_login_store(store_, refresh_token);
        ASSERT_TRUE(saved) << saved.error();
    }

    // Reads the file, not the client's memory. Both a missing login and a failed load return
    // nullopt, but the failed load also fails the test.
    std::optional<std::string> sealed_login() {
        auto loaded = load_login_store(store_);
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : std::nullopt;
    }

    AccountResult<std::string> refresh() { return fakes::run_blocking(client().refresh_tokens()); }

    // A state that cannot be locked also reads as 0, so a non-zero result is needed to prove the
    // lock was taken.
    std::uint64_t generation() {
        auto guard = client().state()->lock();
        return guard ? (*guard)->generation : 0;
    }

    // Declaration order matters: the initializer of store_ uses dir_, service_ and sealer_, and
    // destruction runs in reverse, so the client goes before the folder and the service.
    fakes::FakeAccountService service_;
    fakes::TempDir dir_;
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::shared_ptr<SwitchableSealer> sealer_ = std::make_shared<SwitchableSealer>(dir_.path() / "seal" / "key");
    LoginStoreLocation store_{dir_.path() / "config" / login_store_file_name(service_.origin()), sealer_};
    std::optional<AccountClient> client_;
};

}  // namespace orvane::test
