// Sign-out: revoke on the service first, forget locally only once it is confirmed.
#include "account/account_client.hpp"
#include "account/account_texts.hpp"

namespace orvane {

boost::asio::awaitable<AccountStatus> AccountClient::sign_out() const { return end_sign_in(false, std::nullopt); }

boost::asio::awaitable<AccountStatus> AccountClient::withdraw_sign_in(std::optional<std::uint64_t> only_generation) const {
    return end_sign_in(true, only_generation);
}

std::optional<std::uint64_t> AccountClient::session_generation() const {
    auto guard = lock_account_state(*state());
    if (!guard) return std::nullopt;
    return (*guard)->generation;
}

boost::asio::awaitable<AccountStatus> AccountClient::end_sign_in(bool forget_unconfirmed,
                                                                 std::optional<std::uint64_t> only_generation) const {
    auto held = co_await token_lock().lock();
    if (!held) co_return fail(account_text::owned(account_text::kStateUnavailable));
    if (only_generation) {
        const auto current = session_generation();
        if (!current) co_return fail(account_text::owned(account_text::kStateUnavailable));
        if (*current != *only_generation) co_return AccountStatus{};
    }

    if (auto loaded = ensure_login_loaded(); !loaded) co_return fail(std::move(loaded.error()));
    std::optional<std::string> refresh_token;
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return fail(std::move(guard.error()));
        refresh_token = (*guard)->refresh_token;
    }

    if (refresh_token) {
        auto request = prepare_request(base_url(), "POST", "/v1/auth/logout", {{"Idempotency-Key", new_idempotency_key()}},
                                       JsonTextMembers{{"refresh_token", *refresh_token}});
        bool revoked = false;
        if (request) {
            auto answer = co_await send_with_retry(transport(), *request);
            revoked = answer && (answer->success() || answer->status == 401);
        }
        if (!revoked && !forget_unconfirmed) co_return fail(account_text::owned(account_text::kRevocationUnconfirmed));
    }

    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return fail(std::move(guard.error()));
        (*guard)->access_token.reset();
        (*guard)->access_expires_at.reset();
        (*guard)->store_clear_pending = true;
    }
    if (auto cleared = clear_stored_login(); !cleared) co_return fail(std::move(cleared.error()));
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return fail(std::move(guard.error()));
        **guard = AccountState::fresh((*guard)->generation + 1);
    }
    co_return AccountStatus{};
}

}  // namespace orvane
