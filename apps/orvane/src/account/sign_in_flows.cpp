// Capabilities, SMS sign-in and phone binding.
#include "account/sign_in_flows.hpp"

#include <utility>

#include "account/account_texts.hpp"

namespace orvane {
namespace {

using boost::asio::awaitable;

AccountError cancelled_sign_in() { return account_text::owned(account_text::kSignInCancelled); }
AccountError cancelled_binding() { return account_text::owned(account_text::kBindingCancelled); }

// Sends `request` against `cancel` and reads the success answer with `read`; a cancel gives
// `cancel_text`.
template <class Read>
auto send_and_read(const AccountClient& client, CancelReceiver cancel, AccountResult<PreparedRequest> request,
                   Read read, std::string_view cancel_text)
    -> awaitable<AccountResult<typename decltype(read(std::string_view()))::value_type>> {
    if (!request) co_return fail(std::move(request.error()));
    auto sent = co_await send_unless_cancelled(client.transport(), std::move(cancel), *request);
    if (std::holds_alternative<SendCancelled>(sent)) co_return fail(std::string(cancel_text));
    auto& answer = std::get<1>(sent);
    if (!answer) co_return fail(std::move(answer.error()));
    co_return read_json_response(*answer, read);
}

// A usable access token for the sign-in `snapshot`: the sign-in is checked again after the token
// was had (a refresh may have waited behind a sign-in or a sign-out).
awaitable<AccountResult<std::string>> token_for(const AccountClient& client, const SignInSnapshot& snapshot) {
    if (auto same = client.ensure_same_sign_in(snapshot); !same) co_return fail(std::move(same.error()));
    auto token = co_await client.refresh_tokens();
    if (!token) co_return token;
    if (auto same = client.ensure_same_sign_in(snapshot); !same) co_return fail(std::move(same.error()));
    co_return token;
}

// After adopting a sign-in that is not to stay: forget it whatever the service says, unless it was
// already replaced by another.
awaitable<void> withdraw(const AccountClient& client, std::optional<std::uint64_t> adopted) {
    (void)co_await client.withdraw_sign_in(adopted);
}

const auto read_sms_receipt = [](std::string_view body) { return read_sms_send_response_json(body); };

}  // namespace

awaitable<AccountResult<AuthCapabilities>> fetch_auth_capabilities(AccountClient client) {
    auto request = prepare_request(client.base_url(), "GET", "/v1/auth/capabilities", {});
    if (!request) co_return fail(std::move(request.error()));
    auto answer = co_await client.transport().send_once(*request);
    if (!answer) co_return fail(account_text::owned(account_text::kServerUnreachable));
    co_return read_json_response(*answer, [](std::string_view body) { return read_auth_capabilities_json(body); });
}

awaitable<AccountResult<SmsSendResponse>> send_sms_code(AccountClient client, std::string phone, CancelReceiver cancel) {
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/sms/send",
                                   {{"Idempotency-Key", new_idempotency_key()}}, JsonTextMembers{{"phone", phone}});
    co_return co_await send_and_read(client, std::move(cancel), std::move(request), read_sms_receipt,
                                     account_text::kSignInCancelled);
}

awaitable<AccountResult<TokenResponse>> verify_sms_code(AccountClient client, std::string challenge_id,
                                                        std::string code, CancelReceiver cancel) {
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/sms/verify",
                                   {{"Idempotency-Key", new_idempotency_key()}},
                                   JsonTextMembers{{"challenge_id", challenge_id}, {"code", code}});
    co_return co_await send_and_read(
        client, std::move(cancel), std::move(request),
        [](std::string_view body) { return read_token_response_json(body); }, account_text::kSignInCancelled);
}

awaitable<AccountResult<SmsSendResponse>> run_sms_code_request(AccountClient client, std::string phone,
                                                               CancelReceiver cancel) {
    if (cancel_requested(cancel)) co_return fail(cancelled_sign_in());
    co_return co_await send_sms_code(std::move(client), std::move(phone), std::move(cancel));
}

awaitable<AccountResult<Profile>> run_sms_sign_in(AccountClient client, std::string challenge_id, std::string code,
                                                  CancelReceiver cancel) {
    if (cancel_requested(cancel)) co_return fail(cancelled_sign_in());
    auto tokens = co_await verify_sms_code(client, std::move(challenge_id), std::move(code), cancel);
    if (!tokens) co_return fail(std::move(tokens.error()));

    auto adopted = co_await client.adopt_sign_in_tokens(std::move(*tokens));
    const std::optional<std::uint64_t> generation = client.session_generation();
    if (!adopted) {
        co_await withdraw(client, generation);
        co_return fail(std::move(adopted.error()));
    }
    // A cancel that came while the answer was on its way or the tokens were stored: the sign-in
    // is not wanted, so it does not stay.
    if (cancel_requested(cancel)) {
        co_await withdraw(client, generation);
        co_return fail(cancelled_sign_in());
    }
    // A failed profile load leaves the new sign-in in place: the code was used and the tokens are
    // stored, so the caller has the profile loaded again rather than asking for a new code.
    co_return co_await load_account_profile(client);
}

awaitable<AccountResult<SmsSendResponse>> run_phone_binding_code_request(AccountClient client, std::string phone,
                                                                         CancelReceiver cancel) {
    if (cancel_requested(cancel)) co_return fail(cancelled_binding());
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) co_return fail(std::move(snapshot.error()));
    auto token = co_await token_for(client, *snapshot);
    if (!token) co_return fail(std::move(token.error()));
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/bind/sms/send",
                                   {{"Idempotency-Key", new_idempotency_key()}, {"authorization", "Bearer " + *token}},
                                   JsonTextMembers{{"phone", phone}});
    co_return co_await send_and_read(client, std::move(cancel), std::move(request), read_sms_receipt,
                                     account_text::kBindingCancelled);
}

awaitable<AccountResult<Profile>> run_phone_binding(AccountClient client, std::string challenge_id, std::string code,
                                                    CancelReceiver cancel) {
    if (cancel_requested(cancel)) co_return fail(cancelled_binding());
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) co_return fail(std::move(snapshot.error()));
    auto token = co_await token_for(client, *snapshot);
    if (!token) co_return fail(std::move(token.error()));
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/bind/sms/verify",
                                   {{"Idempotency-Key", new_idempotency_key()}, {"authorization", "Bearer " + *token}},
                                   JsonTextMembers{{"challenge_id", challenge_id}, {"code", code}});
    auto bound = co_await send_and_read(
        client, std::move(cancel), std::move(request),
        [](std::string_view body) { return read_bound_response_json(body); }, account_text::kBindingCancelled);
    if (!bound) co_return fail(std::move(bound.error()));
    if (!bound->bound) co_return fail(account_text::owned(account_text::kPhoneBindingUnconfirmed));
    co_return co_await client.reload_profile_after_binding(false, *snapshot);
}

}  // namespace orvane
