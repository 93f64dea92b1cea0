// The one shared record of the current sign-in to the Orvane service, and its accessors.
//
// The record sits behind one blocking mutex (Guarded). No operation holds it across a request, a
// file operation or any other wait; the accessors hand out copies. A panic inside a critical
// section poisons it for the rest of the run: every later accessor answers "账户状态不可用" (a
// usable token: none) and nothing ever takes the lock over.
//
// Lock order: the client's token lock, its profile lock, a state's node lock, then this mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_clock.hpp"
#include "orvane/api/account_records.hpp"
#include "orvane/core/async_mutex.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// Errors of the account client are whole user texts (account_texts.hpp), handed up unchanged.
using AccountError = std::string;
template <class T>
using AccountResult = Result<T, AccountError>;
using AccountStatus = Status<AccountError>;

// A failed account operation, with what the UI needs to know of its cause: whether the account
// service itself failed to answer usably (no answer at all, a 5xx answer, or a success answer
// that could not be read). Such a failure says nothing about the sign-in, which stays as it was;
// any other failure (a refusal, the sealed store, the state) has `service_unavailable` clear.
struct AccountFailure {
    AccountError text;
    bool service_unavailable = false;
};
template <class T>
using CheckedAccountResult = Result<T, AccountFailure>;

// Per-sign-in slots of the translation-node resolution. Only that code defines and fills them;
// here they exist so that a fresh state starts without any.
struct NodeDiscoveryCache;
struct NodeProbeCache;
struct CurrentNodeRoute;
struct PrefetchedNode;
class NodeRoute;

struct SignInSnapshot {
    std::string account_key;  // the profile user's id
    std::uint64_t generation = 0;

    friend bool operator==(const SignInSnapshot&, const SignInSnapshot&) = default;
};

struct AccountState {
    using TimePoint = AccountClock::TimePoint;

    // Present means signed in; the user's id is the account key.
    std::optional<Profile> profile;
    std::optional<TimePoint> profile_fetched_at;
    // The generation the stored profile was fetched under.
    std::uint64_t profile_generation = 0;
    // The session generation: every new sign-in and every completed sign-out moves it on (wrapping).
    std::uint64_t generation = 0;

    std::optional<std::string> access_token;
    // The access token is usable strictly before this instant (30 s before its announced end).
    std::optional<TimePoint> access_expires_at;
    std::optional<std::string> refresh_token;
    // The Idempotency-Key of a refresh still waiting for a token pair; reused by every attempt.
    std::optional<std::string> refresh_idempotency_key;

    // The last failure of the sealed login store, replayed until `until` without touching it.
    struct StoreFailure {
        std::string text;
        TimePoint until;
    };
    std::optional<StoreFailure> store_failure;

    // A stored token pair whose refresh token is not in the sealed store yet: no access token is
    // handed out meanwhile, unless login_in_memory_only says the write failed.
    bool persist_pending = false;
    // Writing the newest pair to the sealed store failed (a full disk, a read-only folder): the
    // service has already spent the stored refresh token, so the pair in memory is the only
    // sign-in left. It is used for this run, and every refresh tries the write again.
    bool login_in_memory_only = false;
    // The sealed store has not been read into refresh_token yet.
    bool store_load_pending = false;
    // The service confirmed a sign-out's revocation but the sealed store still holds the login:
    // no access token is handed out and the refresh refuses.
    bool store_clear_pending = false;

    std::shared_ptr<const NodeDiscoveryCache> node_discovery_cache;
    std::shared_ptr<const NodeProbeCache> node_probe_cache;
    std::shared_ptr<const CurrentNodeRoute> current_route;
    std::shared_ptr<const PrefetchedNode> prefetched_node;
    // The route of the running managed session; the start admission builder empties it.
    std::weak_ptr<NodeRoute> current_node_route;

    // The signed-out state with nothing loaded or pending (a completed sign-out installs it with
    // the next generation).
    static AccountState fresh(std::uint64_t generation = 0);
    // The state a client starts with: signed out, the sealed store not read yet.
    static AccountState initial();
};

using AccountStateCell = Guarded<AccountState>;
using AccountStateHandle = std::shared_ptr<AccountStateCell>;

// The guard, or "账户状态不可用" when a panic poisoned the mutex (the mutex stays poisoned).
AccountResult<AccountStateCell::Guard> lock_account_state(AccountStateCell& state);

// The current sign-in: "请先登录 Orvane" while no profile is held.
AccountResult<SignInSnapshot> sign_in_snapshot(AccountStateCell& state);

// Succeeds while the same account is signed in under the same generation; otherwise
// "账号已切换，绑定已停止" (a sign-out in between counts as a change).
AccountStatus ensure_same_sign_in(AccountStateCell& state, const SignInSnapshot& snapshot);

// A copy of the access token when it may be used at `now`; none when poisoned, pending
// persistence or clearing, expired (an expiry equal to now included) or absent.
std::optional<std::string> usable_access_token(AccountStateCell& state, AccountClock::TimePoint now);

// Drops the access token (and its expiry) only when it is still `token`: a newer one stays.
AccountStatus discard_access_token(AccountStateCell& state, std::string_view token);

// The token, or "请先登录 Orvane".
AccountResult<std::string> require_token(std::optional<std::string> token);

}  // namespace orvane
