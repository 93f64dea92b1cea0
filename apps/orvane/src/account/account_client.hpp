// The client of the Orvane account service. Built once at start-up and copied into every place
// that talks to the service; every copy shares the HTTP transport, the account state, the token
// lock and the profile lock.
//
// Locks, always in this order and never the other way: token_lock (refresh, adopting a sign-in's
// tokens, sign-out), profile_lock (profile fetch), a state's node lock, the account-state mutex.
// The state mutex is never held across a request, a store operation or a wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "account/account_clock.hpp"
#include "account/account_http.hpp"
#include "account/account_state.hpp"
#include "account/login_store.hpp"
#include "orvane/api/account_records.hpp"
#include "orvane/core/async_mutex.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/watch.hpp"

namespace orvane {

// The client version compared with the profile's minimum_client_version.
inline constexpr std::string_view kAccountClientVersion = "0.1.0";

struct AccountClientOptions {
    AccountHttpLimits limits;
    // Default: steady_account_clock().
    std::shared_ptr<const AccountClock> clock;
    // Default: default_login_store(base URL).
    std::optional<LoginStoreLocation> store;
};

class AccountClient {
public:
    // The client of the address ORVANE_SERVER_URL selects for this build (select_server_url),
    // with the process's TLS configuration (system roots; ORVANE_EXTRA_CA_FILE in the development
    // build). Fails with the address texts, or the TLS set-up's text.
    static AccountResult<AccountClient> from_environment(AccountClientOptions options = {});

    // A client of `base_url` (already accepted) over `tls`. Starts signed out with the sealed
    // store not yet read.
    static AccountClient create(std::string base_url, net::TlsClientConfig tls, AccountClientOptions options = {});

    const std::string& base_url() const noexcept { return base_url_; }
    const LoginStoreLocation& login_store() const noexcept;
    const AccountStateHandle& state() const noexcept;
    const AccountTransport& transport() const noexcept;
    const AccountClock& clock() const noexcept;
    AccountClock::TimePoint now() const;

    // ---- state accessors (copies; the mutex is held only inside) ----
    AccountResult<SignInSnapshot> sign_in_snapshot() const;
    AccountStatus ensure_same_sign_in(const SignInSnapshot& snapshot) const;
    std::optional<std::string> usable_access_token() const;
    AccountStatus discard_access_token(std::string_view token) const;

    // ---- the sealed store, with the 30 s memo of its last failure ----
    // Reads the store into refresh_token while store_load_pending is set. A damaged store
    // (account_text::kStoreDamaged) counts as read and empty, so the user is signed out and a
    // new sign-in replaces it; that one call fails with "账户令牌存储损坏；登录已失效，请重新登录".
    AccountStatus ensure_login_loaded() const;
    // Writes the held refresh token while persist_pending is set ("账户状态不可用" without one);
    // clears persist_pending only when the token is still the one written.
    AccountStatus persist_login() const;
    // The store must hold exactly `refresh_token`; a missing store or another token gives
    // "账户状态不可用" (replayed for 30 s like any store failure).
    AccountStatus check_login_store(std::string_view refresh_token) const;
    AccountStatus clear_stored_login() const;

    // ---- tokens ----
    // A usable access token: the held one, else one refresh (single-flight under token_lock) with
    // POST /v1/auth/refresh through send_with_retry. A refused refresh changes nothing locally.
    boost::asio::awaitable<AccountResult<std::string>> refresh_tokens() const;
    // The same, telling a service that did not answer usably apart from every other failure.
    boost::asio::awaitable<CheckedAccountResult<std::string>> refresh_tokens_checked() const;
    // Stores a new pair (expiry 30 s early, persist pending) and persists it. The caller holds
    // token_lock. A failed write keeps the pair for this run (login_in_memory_only, logged as
    // "ORVANE_ACCOUNT login kept in memory only: ERROR"): the service has already spent the
    // refresh token the store holds, so dropping the pair would sign the user out. Fails only on
    // a poisoned state.
    AccountStatus store_tokens(const TokenResponse& tokens) const;
    // The sign-in could not be written to the sealed store and lasts for this run only.
    bool login_in_memory_only() const;
    // A completed sign-in's pair: under token_lock, moves the generation on and drops the
    // profile, then store_tokens.
    boost::asio::awaitable<AccountStatus> adopt_sign_in_tokens(TokenResponse tokens) const;

    // ---- profile ----
    // GET /v1/me under profile_lock, version check, stored unless the sign-in changed meanwhile.
    // With `binding` the result must belong to that sign-in. With `allow_recent` a profile stored
    // for this generation less than 2 whole seconds ago is returned without a request.
    boost::asio::awaitable<AccountResult<Profile>> fetch_profile(std::optional<SignInSnapshot> binding,
                                                                 bool allow_recent) const;
    // The same, telling a service that did not answer usably (for the token refresh or the
    // profile) apart from every other failure.
    boost::asio::awaitable<CheckedAccountResult<Profile>> fetch_profile_checked(std::optional<SignInSnapshot> binding,
                                                                                bool allow_recent) const;
    // The profile as load_account_profile loads it (with `binding`: as fetch_profile checks it
    // against that sign-in); with `require_google` its user's login_methods must hold "google"
    // ("Google 绑定尚未生效，请刷新账户后确认").
    boost::asio::awaitable<AccountResult<Profile>> reload_profile_after_binding(
        bool require_google, std::optional<SignInSnapshot> binding = std::nullopt) const;

    // ---- sign-out ----
    // Revokes the refresh token on the service (POST /v1/auth/logout; 2xx or 401 confirm it), and
    // only then forgets it: access token dropped, store deleted, a fresh state with the next
    // generation. Nothing local changes when the revocation is not confirmed.
    boost::asio::awaitable<AccountStatus> sign_out() const;
    // Withdraws a sign-in the user no longer wants (a cancelled or superseded sign-in): asks the
    // service to revoke it as sign_out does, and forgets it locally whether or not the service
    // confirmed that (access token dropped, store deleted, a fresh state with the next
    // generation). Fails only when the local forgetting fails (the store could not be deleted,
    // or the state is unavailable). With `only_generation`, does nothing once the session
    // generation has moved past it (that sign-in was already replaced or ended).
    boost::asio::awaitable<AccountStatus> withdraw_sign_in(std::optional<std::uint64_t> only_generation = std::nullopt) const;
    // The current session generation (none when the state is unavailable).
    std::optional<std::uint64_t> session_generation() const;

    // The lock serialising refresh, sign-in adoption and sign-out (for flows that install tokens).
    const AsyncMutex<>& token_lock() const noexcept;
    // Held for the whole of a profile fetch, so fetches never overlap.
    const AsyncMutex<>& profile_lock() const noexcept;

private:
    struct Shared;
    AccountClient(std::string base_url, std::shared_ptr<Shared> shared)
        : base_url_(std::move(base_url)), shared_(std::move(shared)) {}

    // Runs `work` on the store unless a remembered failure is still fresh, then remembers its
    // failure for 30 s (or forgets the old one on success). Store work never holds the mutex.
    template <class Work>
    auto with_store_memo(Work&& work) const -> decltype(work());
    // sign_out and withdraw_sign_in: with `forget_unconfirmed` the local sign-in goes even when
    // the revocation was not confirmed.
    boost::asio::awaitable<AccountStatus> end_sign_in(bool forget_unconfirmed,
                                                      std::optional<std::uint64_t> only_generation) const;

    std::string base_url_;
    std::shared_ptr<Shared> shared_;
};

// fetch_profile with no binding snapshot and allow_recent clear, on a client copy it owns.
boost::asio::awaitable<AccountResult<Profile>> load_account_profile(AccountClient client);
// The same with fetch_profile_checked.
boost::asio::awaitable<CheckedAccountResult<Profile>> load_account_profile_checked(AccountClient client);

// "0.1.0" against a minimum: "服务版本信息无效" when the minimum is not MAJOR.MINOR.PATCH with
// optional pre-release and build parts, "客户端版本与 Orvane 服务不兼容，请更新客户端" when the
// api version is not 1 or the client ranks below the minimum (a pre-release ranks below its
// release, and any build metadata above none).
AccountStatus check_service_compatibility(std::uint32_t api_version, std::string_view minimum_client_version,
                                          std::string_view client_version = kAccountClientVersion);

// What stops a session whose sign-in check failed: given the detail text (the engine loop passes
// one that posts the session-start failure to the UI while the session generation is unchanged).
using SessionFailureReport = std::function<void(std::string detail)>;

// Runs beside a started managed session: every 60 s (on the client's clock) fetches the profile;
// ends silently when `stop` says stop or the shared session generation has moved from `started`,
// and after reporting the first failed fetch.
boost::asio::awaitable<void> watch_session_account(AccountClient client, WatchReceiver<bool> stop,
                                                   std::shared_ptr<const std::atomic<std::uint64_t>> session_generation,
                                                   std::uint64_t started, SessionFailureReport report);

}  // namespace orvane
