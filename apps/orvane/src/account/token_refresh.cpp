// Handing out a usable access token, refreshing the pair once for all waiting callers.
#include <algorithm>

#include "account/account_client.hpp"
#include "account/account_texts.hpp"
#include "orvane/core/log.hpp"

namespace orvane {

using namespace std::chrono_literals;

namespace {

// An access token counts as expired this long before the end of its announced lifetime.
constexpr auto kExpiryMargin = 30s;
// Lifetimes beyond this are held as this: the instant must stay representable.
constexpr std::uint64_t kLongestLifetimeSeconds = 100ull * 365 * 24 * 3600;

}  // namespace

AccountStatus AccountClient::store_tokens(const TokenResponse& tokens) const {
    {
        auto guard = ORVANE_TRY(lock_account_state(*state()));
        const std::uint64_t lifetime = std::min(tokens.expires_in_seconds, kLongestLifetimeSeconds);
        const auto usable_for =
            std::max(std::chrono::seconds(static_cast<std::int64_t>(lifetime)) - kExpiryMargin, std::chrono::seconds(0));
        guard->access_token = tokens.access_token;
        guard->access_expires_at = now() + usable_for;
        guard->refresh_token = tokens.refresh_token;
        guard->store_clear_pending = false;
        guard->store_load_pending = false;
        guard->persist_pending = true;
        guard->refresh_idempotency_key.reset();
    }
    if (auto persisted = persist_login(); !persisted) {
        // The service has spent the refresh token the store holds: dropping the new pair would
        // sign the user out. It serves this run; every refresh writes it again.
        log_line(LogStream::Err, "ORVANE_ACCOUNT", "login kept in memory only: " + persisted.error());
        auto guard = ORVANE_TRY(lock_account_state(*state()));
        if (guard->persist_pending) guard->login_in_memory_only = true;
    }
    return {};
}

boost::asio::awaitable<AccountResult<std::string>> AccountClient::refresh_tokens() const {
    auto token = co_await refresh_tokens_checked();
    if (!token) co_return fail(std::move(token.error().text));
    co_return std::move(*token);
}

boost::asio::awaitable<CheckedAccountResult<std::string>> AccountClient::refresh_tokens_checked() const {
    // Failures that say nothing about the service.
    const auto local = [](std::string text) { return fail(AccountFailure{std::move(text), false}); };
    if (auto token = usable_access_token()) co_return std::move(*token);

    auto held = co_await token_lock().lock();
    if (!held) co_return local(account_text::owned(account_text::kStateUnavailable));

    if (auto loaded = ensure_login_loaded(); !loaded) co_return local(std::move(loaded.error()));
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return local(std::move(guard.error()));
        if ((*guard)->store_clear_pending) co_return local(account_text::owned(account_text::kStoreClearFailed));
    }
    bool memory_only = false;
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return local(std::move(guard.error()));
        memory_only = (*guard)->login_in_memory_only;
    }
    if (auto persisted = persist_login(); !persisted && !memory_only) co_return local(std::move(persisted.error()));
    // Another caller refreshed while this one waited, or the persist just made the pair usable.
    if (auto token = usable_access_token()) co_return std::move(*token);

    std::optional<std::string> refresh_token;
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return local(std::move(guard.error()));
        refresh_token = (*guard)->refresh_token;
        memory_only = (*guard)->login_in_memory_only;
    }
    auto token = require_token(std::move(refresh_token));
    if (!token) co_return local(std::move(token.error()));
    // A pair kept in memory only is newer than what the store holds; there is nothing to compare.
    if (!memory_only) {
        if (auto checked = check_login_store(*token); !checked) co_return local(std::move(checked.error()));
    }

    std::string key;
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return local(std::move(guard.error()));
        if (!(*guard)->refresh_idempotency_key) (*guard)->refresh_idempotency_key = new_idempotency_key();
        key = *(*guard)->refresh_idempotency_key;
    }

    auto request = prepare_request(base_url(), "POST", "/v1/auth/refresh", {{"Idempotency-Key", key}},
                                   JsonTextMembers{{"refresh_token", *token}});
    if (!request) co_return local(std::move(request.error()));
    auto answer = co_await send_with_retry(transport(), *request);
    if (!answer) {
        const bool unanswered = answer.error() == account_text::kServerUnreachable;
        co_return fail(AccountFailure{std::move(answer.error()), unanswered});
    }
    auto tokens = read_json_response(*answer, read_token_response_json);
    if (!tokens) co_return fail(AccountFailure{std::move(tokens.error()), service_failed(*answer)});
    if (auto stored = store_tokens(*tokens); !stored) co_return local(std::move(stored.error()));

    auto guard = lock_account_state(*state());
    if (!guard) co_return local(std::move(guard.error()));
    // Handed out even when its lifetime was 30 s or less: this caller asked for it now.
    if (!(*guard)->access_token) co_return local(account_text::owned(account_text::kLoginFailed));
    co_return *(*guard)->access_token;
}

boost::asio::awaitable<AccountStatus> AccountClient::adopt_sign_in_tokens(TokenResponse tokens) const {
    auto held = co_await token_lock().lock();
    if (!held) co_return fail(account_text::owned(account_text::kStateUnavailable));
    {
        auto guard = lock_account_state(*state());
        if (!guard) co_return fail(std::move(guard.error()));
        ++(*guard)->generation;
        (*guard)->profile.reset();
    }
    co_return store_tokens(tokens);
}

}  // namespace orvane
