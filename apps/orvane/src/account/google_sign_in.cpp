// Google sign-in and Google binding through the system browser and the loopback listener.
#include <atomic>
#include <optional>
#include <utility>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "account/account_texts.hpp"
#include "account/login_callback.hpp"
#include "account/loopback_listener.hpp"
#include "account/official_origins.hpp"
#include "account/service_url.hpp"
#include "account/sign_in_flows.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/platform/launcher.hpp"

namespace orvane {
namespace {

using boost::asio::awaitable;

constexpr std::string_view kLoginComplete = "Orvane login complete. Return to the app.";
constexpr std::string_view kLoginFailed = "Orvane login failed. Return to the app.";
constexpr std::string_view kLoginCancelled = "Orvane login cancelled. Return to the app.";
constexpr std::string_view kBindingComplete = "Orvane Google binding complete. Return to the app.";
constexpr std::string_view kBindingCancelledPage = "Orvane Google binding cancelled. Return to the app.";
constexpr std::string_view kBindingFailedPage = "Orvane Google binding failed. Return to the app.";
constexpr std::string_view kIdentityConflictPage = "This Google account is already linked to another Orvane account.";
constexpr std::string_view kReauthenticationPage = "Please sign in to Orvane again before adding a sign-in method.";

// The values of one attempt, made before anything is sent.
struct Attempt {
    LoopbackListener listener;
    std::string state = random_login_value();
    std::string verifier = random_login_value();
    std::string challenge = pkce_code_challenge(verifier);
    std::string redirect_uri = loopback_redirect_uri(listener.port());
};

awaitable<AccountResult<Attempt>> begin_attempt() {
    auto listener = co_await LoopbackListener::bind();
    if (!listener) co_return fail(std::move(listener.error()));
    co_return Attempt{std::move(*listener)};
}

// POST /v1/auth/google/start, then the authorization page checked and opened in the browser.
awaitable<AccountStatus> start_and_open(const AccountClient& client, const Attempt& attempt,
                                        std::optional<std::string> access_token,
                                        const std::shared_ptr<platform::Launcher>& launcher) {
    net::HeaderList headers{{"Idempotency-Key", new_idempotency_key()}};
    JsonTextMembers body{{"state", attempt.state}, {"code_challenge", attempt.challenge},
                         {"loopback_uri", attempt.redirect_uri}};
    if (access_token) {
        headers.emplace_back("authorization", "Bearer " + *access_token);
        body.emplace_back("intent", "bind_confirm");
    }
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/google/start", std::move(headers), std::move(body));
    if (!request) co_return fail(std::move(request.error()));
    auto answer = co_await send_with_retry(client.transport(), *request);
    if (!answer) co_return fail(std::move(answer.error()));
    auto start = read_json_response(*answer, [](std::string_view text) { return read_login_start_json(text); });
    if (!start) co_return fail(std::move(start.error()));
    if (auto allowed = check_authorization_url(start->authorization_url, client.base_url()); !allowed) co_return allowed;
    co_return co_await open_in_browser(launcher, std::move(start->authorization_url));
}

// Exchange, adoption and profile of a handoff code. `adopted` receives the generation of the
// adopted sign-in, so whoever drops the flow knows what to withdraw.
awaitable<AccountResult<Profile>> finish_sign_in(const AccountClient& client, const Attempt& attempt, std::string code,
                                                 const std::shared_ptr<std::optional<std::uint64_t>>& adopted) {
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/exchange",
                                   {{"Idempotency-Key", new_idempotency_key()}},
                                   JsonTextMembers{{"code_verifier", attempt.verifier}, {"handoff_code", code}});
    if (!request) co_return fail(std::move(request.error()));
    auto answer = co_await send_with_retry(client.transport(), *request);
    if (!answer) co_return fail(std::move(answer.error()));
    auto tokens = read_json_response(*answer, [](std::string_view text) { return read_token_response_json(text); });
    if (!tokens) co_return fail(std::move(tokens.error()));

    auto stored = co_await client.adopt_sign_in_tokens(std::move(*tokens));
    *adopted = client.session_generation();
    if (!stored) {
        (void)co_await client.withdraw_sign_in(*adopted);
        co_return fail(std::move(stored.error()));
    }
    auto profile = co_await load_account_profile(client);
    if (!profile) (void)co_await client.withdraw_sign_in(*adopted);
    co_return profile;
}

awaitable<AccountResult<Profile>> google_sign_in_flow(AccountClient client, std::shared_ptr<platform::Launcher> launcher,
                                                      std::shared_ptr<std::optional<std::uint64_t>> adopted) {
    auto attempt = co_await begin_attempt();
    if (!attempt) co_return fail(std::move(attempt.error()));
    if (auto opened = co_await start_and_open(client, *attempt, std::nullopt, launcher); !opened) {
        co_return fail(std::move(opened.error()));
    }
    auto received = co_await await_login_callback(std::move(attempt->listener), attempt->state, false, kLoginCallbackWait);
    if (!received) co_return fail(std::move(received.error()));

    using Kind = LoginCallback::Kind;
    switch (received->callback.kind) {
        case Kind::HandoffCode: {
            auto profile = co_await finish_sign_in(client, *attempt, std::move(received->callback.code), adopted);
            co_await send_login_result_page(std::move(received->connection),
                                            std::string(profile ? kLoginComplete : kLoginFailed));
            co_return profile;
        }
        case Kind::Cancelled:
            co_await send_login_result_page(std::move(received->connection), std::string(kLoginCancelled));
            co_return fail(account_text::owned(account_text::kSignInCancelled));
        case Kind::ProviderError:
            co_await send_login_result_page(std::move(received->connection), std::string(kLoginFailed));
            co_return fail(account_text::owned(account_text::kGoogleAuthorizationFailed));
        default:
            co_await send_login_result_page(std::move(received->connection), std::string(kLoginFailed));
            co_return fail(account_text::owned(account_text::kSignInCallbackInvalid));
    }
}

// A usable access token for the sign-in `snapshot`, with the sign-in checked before and after.
awaitable<AccountResult<std::string>> token_for_binding(const AccountClient& client, const SignInSnapshot& snapshot) {
    if (auto same = client.ensure_same_sign_in(snapshot); !same) co_return fail(std::move(same.error()));
    auto token = co_await client.refresh_tokens();
    if (!token) co_return token;
    if (auto same = client.ensure_same_sign_in(snapshot); !same) co_return fail(std::move(same.error()));
    co_return token;
}

// POST /v1/auth/bind/google/confirm; success only when the answer's `bound` is JSON true.
awaitable<AccountStatus> confirm_binding(const AccountClient& client, const SignInSnapshot& snapshot,
                                         const Attempt& attempt, std::string code) {
    auto token = co_await token_for_binding(client, snapshot);
    if (!token) co_return fail(std::move(token.error()));
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/bind/google/confirm",
                                   {{"Idempotency-Key", new_idempotency_key()}, {"authorization", "Bearer " + *token}},
                                   JsonTextMembers{{"code_verifier", attempt.verifier}, {"handoff_code", code}});
    if (!request) co_return fail(std::move(request.error()));
    auto answer = co_await send_with_retry(client.transport(), *request);
    if (!answer) co_return fail(std::move(answer.error()));
    if (!answer->success()) co_return fail(error_response_text(*answer));
    if (!answer->body) co_return fail(account_text::owned(account_text::kInvalidServiceData));
    auto document = json::parse(*answer->body, service_answer_parse_options());
    if (!document) co_return fail(account_text::owned(account_text::kInvalidServiceData));
    bool bound = false;
    if (auto object = document->root().object()) {
        if (auto member = object->find("bound"); member && *member) {
            auto value = (**member).boolean();
            bound = value && *value;
        }
    }
    if (!bound) co_return fail(account_text::owned(account_text::kGoogleBindingUnconfirmed));
    co_return AccountStatus{};
}

}  // namespace

awaitable<AccountStatus> open_in_browser(std::shared_ptr<platform::Launcher> launcher, std::string url) {
    const auto failed = [] { return std::string(platform::kBrowserOpenFailedText); };
    if (!launcher) co_return fail(failed());
    auto outcome = co_await launcher->open_url(url).wait();
    if (!outcome || !*outcome) co_return fail(failed());
    co_return AccountStatus{};
}

AccountStatus check_authorization_url(std::string_view url, std::string_view service_base_url) {
    const auto invalid = [] { return fail(account_text::owned(account_text::kInvalidServiceData)); };
    const auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || parsed->scheme() != "https" || parsed->has_userinfo()) return invalid();
    const auto origin = url_origin(url);
    if (!origin) return invalid();
    if (origin == url_origin(service_base_url) || origin == url_origin(kGoogleAuthorizationOrigin)) return {};
    return invalid();
}

awaitable<AccountResult<Profile>> start_google_sign_in(AccountClient client, std::shared_ptr<platform::Launcher> launcher) {
    co_return co_await google_sign_in_flow(std::move(client), std::move(launcher),
                                           std::make_shared<std::optional<std::uint64_t>>());
}

awaitable<AccountResult<Profile>> run_google_sign_in(AccountClient client, CancelReceiver cancel,
                                                     std::shared_ptr<platform::Launcher> launcher) {
    if (cancel_requested(cancel)) co_return fail(account_text::owned(account_text::kSignInCancelled));
    auto adopted = std::make_shared<std::optional<std::uint64_t>>();
    auto result = co_await unless_cancelled(cancel, google_sign_in_flow(client, std::move(launcher), adopted));
    if (result) co_return std::move(*result);
    // Cancelled: whatever the flow adopted goes, confirmed by the service or not; without an
    // adoption the sign-out is only asked of the service.
    if (*adopted) {
        (void)co_await client.withdraw_sign_in(*adopted);
    } else {
        (void)co_await client.sign_out();
    }
    co_return fail(account_text::owned(account_text::kSignInCancelled));
}

awaitable<AccountStatus> start_google_binding(AccountClient client, SignInSnapshot snapshot,
                                              std::shared_ptr<platform::Launcher> launcher) {
    auto token = co_await token_for_binding(client, snapshot);
    if (!token) co_return fail(std::move(token.error()));
    auto attempt = co_await begin_attempt();
    if (!attempt) co_return fail(std::move(attempt.error()));
    if (auto opened = co_await start_and_open(client, *attempt, *token, launcher); !opened) co_return opened;
    auto received = co_await await_login_callback(std::move(attempt->listener), attempt->state, true, kLoginCallbackWait);
    if (!received) co_return fail(std::move(received.error()));

    const auto answer = [&](std::string_view page, std::string_view text) -> awaitable<AccountStatus> {
        co_await send_login_result_page(std::move(received->connection), std::string(page));
        co_return fail(std::string(text));
    };
    using Kind = LoginCallback::Kind;
    switch (received->callback.kind) {
        case Kind::BindingCode: break;
        case Kind::IdentityConflict: co_return co_await answer(kIdentityConflictPage, account_text::kGoogleIdentityConflict);
        case Kind::ReauthenticationRequired:
            co_return co_await answer(kReauthenticationPage, account_text::kReauthenticationRequired);
        case Kind::Cancelled: co_return co_await answer(kBindingCancelledPage, account_text::kBindingCancelled);
        case Kind::ProviderError: co_return co_await answer(kBindingFailedPage, account_text::kGoogleBindingDenied);
        case Kind::HandoffCode: co_return fail(account_text::owned(account_text::kBindingCallbackInvalid));
    }
    // From here on a failure leaves the tab without a page: the connection closes unanswered.
    auto confirmed = co_await confirm_binding(client, snapshot, *attempt, std::move(received->callback.code));
    if (!confirmed) co_return confirmed;
    co_await send_login_result_page(std::move(received->connection), std::string(kBindingComplete));
    co_return AccountStatus{};
}

awaitable<AccountResult<Profile>> run_google_binding(AccountClient client, CancelReceiver cancel,
                                                     std::shared_ptr<platform::Launcher> launcher) {
    if (cancel_requested(cancel)) co_return fail(account_text::owned(account_text::kBindingCancelled));
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) co_return fail(std::move(snapshot.error()));
    auto bound = co_await unless_cancelled(cancel, start_google_binding(client, *snapshot, std::move(launcher)));
    if (!bound) co_return fail(account_text::owned(account_text::kBindingCancelled));
    if (!*bound) co_return fail(std::move(bound->error()));
    co_return co_await client.reload_profile_after_binding(true, *snapshot);
}

}  // namespace orvane
