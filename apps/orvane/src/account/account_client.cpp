/*
 * Builds the account client and keeps its in-memory sign-in in step with the login store. The
 * state cell is read and changed under its own lock, which is released before the store is
 * touched, so slow store work doesn't hold up other readers of the state. Loading, saving,
 * checking and clearing the store all go through one wrapper that remembers a recent failure.
 * Since the lock is dropped in between, code that returns from the store has to lock again and
 * can't assume the state is as it left it.
 */
#include "account/account_client.hpp"

#include <cstdlib>

#include "account/account_texts.hpp"
#include "account/service_url.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/system_proxy.hpp"

namespace orvane {

using namespace std::chrono_literals;

namespace {

// How long a failure of the sealed store is replayed without touching the store.
constexpr auto kStoreFailureMemo = 30s;

}  // namespace

// The client reaches all of this through a pointer, which is why its const methods can still
// change the sign-in state.
struct AccountClient::Shared {
    Shared(AccountTransport transport_, std::shared_ptr<const AccountClock> clock_, LoginStoreLocation store_)
        : transport(std::move(transport_)),
          clock(std::move(clock_)),
          store(std::move(store_)),
          state(std::make_shared<AccountStateCell>(AccountState::initial())) {}

    AccountTransport transport;
    std::shared_ptr<const AccountClock> clock;
    LoginStoreLocation store;
    AccountStateHandle state;
    // Separate from the lock inside `state`: the store methods below take only that one, while
    // this and profile_lock are handed out by accessors.
    AsyncMutex<> token_lock;
    AsyncMutex<> profile_lock;
};

AccountResult<AccountClient> AccountClient::from_environment(AccountClientOptions options) {
    std::optional<std::string_view> value;
    const char* raw = std::getenv("ORVANE_SERVER_URL");
    // A value that isn't valid UTF-8 is treated as if the variable were unset.
    if (raw != nullptr && utf8::is_valid(raw)) value = raw;
    std::string base_url = ORVANE_TRY(select_server_url(value, build_server_url_rules()));
    auto tls = net::TlsClientConfig::from_environment();
    if (!tls) return fail(tls.error().display());
    // Sign-in, the account and top-ups take the system's proxy, as the sessions do.
    return create(std::move(base_url), tls->with_proxy_lookup(platform::http_proxy_lookup(platform::system_proxy())),
                  std::move(options));
}

AccountClient AccountClient::create(std::string base_url, net::TlsClientConfig tls, AccountClientOptions options) {
    auto clock = options.clock ? options.clock : steady_account_clock();
    // The default store is chosen from the server URL, so this must run before base_url is moved
    // into the client below.
    LoginStoreLocation store = options.store ? std::move(*options.store) : default_login_store(base_url);
    auto shared = std::make_shared<Shared>(AccountTransport(std::move(tls), options.limits), std::move(clock),
                                           std::move(store));
    return AccountClient(std::move(base_url), std::move(shared));
}

const LoginStoreLocation& AccountClient::login_store() const noexcept { return shared_->store; }
const AccountStateHandle& AccountClient::state() const noexcept { return shared_->state; }
const AccountTransport& AccountClient::transport() const noexcept { return shared_->transport; }
const AccountClock& AccountClient::clock() const noexcept { return *shared_->clock; }
AccountClock::TimePoint AccountClient::now() const { return shared_->clock->now(); }
const AsyncMutex<>& AccountClient::token_lock() const noexcept { return shared_->token_lock; }
const AsyncMutex<>& AccountClient::profile_lock() const noexcept { return shared_->profile_lock; }

AccountResult<SignInSnapshot> AccountClient::sign_in_snapshot() const { return orvane::sign_in_snapshot(*state()); }

AccountStatus AccountClient::ensure_same_sign_in(const SignInSnapshot& snapshot) const {
    return orvane::ensure_same_sign_in(*state(), snapshot);
}

std::optional<std::string> AccountClient::usable_access_token() const {
    return orvane::usable_access_token(*state(), now());
}

AccountStatus AccountClient::discard_access_token(std::string_view token) const {
    return orvane::discard_access_token(*state(), token);
}

// Runs `work` unless a store failure is still remembered, in which case that failure's text is
// returned and `work` isn't called. Success forgets the failure. The memo is shared, so a failed
// save also holds back loads, checks and clears until it expires.
template <class Work>
auto AccountClient::with_store_memo(Work&& work) const -> decltype(work()) {
    {
        // The inner scope frees the state lock before `work` runs.
        auto guard = ORVANE_TRY(lock_account_state(*state()));
        if (guard->store_failure && guard->store_failure->until > now()) return fail(guard->store_failure->text);
    }
    auto outcome = work();
    auto guard = ORVANE_TRY(lock_account_state(*state()));
    if (outcome) {
        guard->store_failure.reset();
    } else {
        // The time counts from the end of the work: a failure at second 100 is replayed until just
        // before 130, and a call at 130 tries the store again.
        guard->store_failure = AccountState::StoreFailure{outcome.error(), now() + kStoreFailureMemo};
    }
    return outcome;
}

// Loads the stored token into the state once; later calls return at the pending check. If the
// store can't be read, the pending mark stays and a later call tries again.
AccountStatus AccountClient::ensure_login_loaded() const {
    {
        auto guard = ORVANE_TRY(lock_account_state(*state()));
        if (!guard->store_load_pending) return {};
    }
    bool damaged = false;
    const std::optional<std::string> token =
        ORVANE_TRY(with_store_memo([&]() -> AccountResult<std::optional<std::string>> {
            auto loaded = load_login_store(login_store());
            // A damaged store holds no sign-in: the user is signed out, nothing is remembered
            // against the store, and the next sign-in replaces the file.
            if (!loaded && loaded.error() == account_text::kStoreDamaged) {
                // Returned as a success with no token, so with_store_memo records no failure; the
                // flag carries the damage past it.
                damaged = true;
                return std::optional<std::string>();
            }
            return loaded;
        }));
    auto guard = ORVANE_TRY(lock_account_state(*state()));
    // The state is settled before the damage is reported, so the caller hears of it once and the
    // next call succeeds with no token.
    guard->refresh_token = token;
    guard->store_load_pending = false;
    if (damaged) return fail(account_text::owned(account_text::kStoreDamagedSignedOut));
    return {};
}

bool AccountClient::login_in_memory_only() const {
    auto guard = state()->lock();
    // A state that can't be locked answers false.
    return guard && (**guard).login_in_memory_only;
}

// Writes the current refresh token if it is marked as unsaved. A failed write leaves the mark set,
// so a later call can try again.
AccountStatus AccountClient::persist_login() const {
    std::string token;
    {
        auto guard = ORVANE_TRY(lock_account_state(*state()));
        if (!guard->persist_pending) return {};
        if (!guard->refresh_token) return fail(account_text::owned(account_text::kStateUnavailable));
        // Copied so that the write runs without the state lock, and so the token can be compared
        // afterwards. If A is written while B replaces it in the state, the comparison fails and B
        // stays marked.
        token = *guard->refresh_token;
    }
    ORVANE_TRY(with_store_memo([&] { return save_login_store(login_store(), token); }));
    auto guard = ORVANE_TRY(lock_account_state(*state()));
    // A newer pair stored while this one was written stays marked until it is written too.
    if (guard->refresh_token == token) {
        guard->persist_pending = false;
        guard->login_in_memory_only = false;
    }
    return {};
}

// Compares the given token with what the store holds now, not with the state. An empty store is a
// mismatch too, as an optional without a value differs from any token.
AccountStatus AccountClient::check_login_store(std::string_view refresh_token) const {
    return with_store_memo([&]() -> AccountStatus {
        const std::optional<std::string> stored = ORVANE_TRY(load_login_store(login_store()));
        // Another instance signed out or in meanwhile: spending this token would fork the sign-in.
        if (stored != refresh_token) return fail(account_text::owned(account_text::kStateUnavailable));
        return {};
    });
}

// Touches only the store and its failure memo; the tokens held in the state stay as they are.
AccountStatus AccountClient::clear_stored_login() const {
    return with_store_memo([&] { return clear_login_store(login_store()); });
}

// The client is taken by value so that the coroutine frame owns it while suspended; a reference
// could dangle once the caller has moved on.
boost::asio::awaitable<AccountResult<Profile>> load_account_profile(AccountClient client) {
    co_return co_await client.fetch_profile(std::nullopt, false);
}

// Same ownership as above, but the result keeps the checked error type.
boost::asio::awaitable<CheckedAccountResult<Profile>> load_account_profile_checked(AccountClient client) {
    co_return co_await client.fetch_profile_checked(std::nullopt, false);
}

}  // namespace orvane
