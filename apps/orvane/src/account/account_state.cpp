#include "account/account_state.hpp"

#include "account/account_texts.hpp"

namespace orvane {

AccountState AccountState::fresh(std::uint64_t generation) {
    AccountState state;
    state.generation = generation;
    return state;
}

AccountState AccountState::initial() {
    AccountState state = fresh();
    state.store_load_pending = true;
    return state;
}

AccountResult<AccountStateCell::Guard> lock_account_state(AccountStateCell& state) {
    auto guard = state.lock();
    if (!guard) return fail(account_text::owned(account_text::kStateUnavailable));
    return std::move(*guard);
}

AccountResult<SignInSnapshot> sign_in_snapshot(AccountStateCell& state) {
    auto guard = ORVANE_TRY(lock_account_state(state));
    if (!guard->profile) return fail(account_text::owned(account_text::kSignInFirst));
    return SignInSnapshot{guard->profile->user.id, guard->generation};
}

AccountStatus ensure_same_sign_in(AccountStateCell& state, const SignInSnapshot& snapshot) {
    auto guard = ORVANE_TRY(lock_account_state(state));
    const bool same = guard->profile && guard->generation == snapshot.generation &&
                      guard->profile->user.id == snapshot.account_key;
    if (!same) return fail(account_text::owned(account_text::kSignInSwitched));
    return {};
}

std::optional<std::string> usable_access_token(AccountStateCell& state, AccountClock::TimePoint now) {
    auto guard = state.lock();
    if (!guard) return std::nullopt;
    const AccountState& s = **guard;
    if (s.store_clear_pending || (s.persist_pending && !s.login_in_memory_only) || !s.access_expires_at) {
        return std::nullopt;
    }
    if (!(*s.access_expires_at > now)) return std::nullopt;
    return s.access_token;
}

AccountStatus discard_access_token(AccountStateCell& state, std::string_view token) {
    auto guard = ORVANE_TRY(lock_account_state(state));
    if (guard->access_token && *guard->access_token == token) {
        guard->access_token.reset();
        guard->access_expires_at.reset();
    }
    return {};
}

AccountResult<std::string> require_token(std::optional<std::string> token) {
    if (!token) return fail(account_text::owned(account_text::kSignInFirst));
    return std::move(*token);
}

}  // namespace orvane
