/*
 * Obtains the recharge page link to open in the browser and checks it before handing it out.
 * run_recharge_intent_request notes who is signed in, asks the service for an intent, and compares
 * the account again once the answer is there, since it can change during the request. The
 * service's link and the locally built plain page both pass through validate_recharge_url, so no
 * link is returned that leaves the service's origin or the recharge path.
 */
#include "account/recharge_link.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "account/account_snapshot.hpp"
#include "account/account_texts.hpp"
#include "account/service_url.hpp"
#include "orvane/core/net/types.hpp"

namespace orvane {
namespace {

namespace urls = boost::urls;
using boost::asio::awaitable;

AccountError invalid_page() { return account_text::owned(account_text::kRechargeUrlInvalid); }

bool intent_id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The signed-in account's key; empty when signed out.
std::string key_of(const std::optional<Profile>& snapshot) { return snapshot ? snapshot->user.id : std::string(); }

// The plain page for a signed-out user whose request failed.
AccountResult<RechargeLink> plain_page(const std::string& base_url, std::string account_key) {
    auto url = join_service_url(base_url, kRechargePagePath);
    if (!url) return fail(account_text::owned(account_text::kServicePageUrlInvalid));
    // The plain page carries no intent, so the check runs without requiring one and would refuse a
    // link that had it. The 0 below marks a link that does not expire.
    auto checked = validate_recharge_url(*url, base_url, false);
    if (!checked) return fail(std::move(checked.error()));
    return RechargeLink{std::move(*checked), std::move(account_key), 0};
}

awaitable<AccountResult<RechargeIntent>> request_intent(const AccountClient& client) {
    auto token = co_await client.refresh_tokens();
    if (!token) co_return fail(std::move(token.error()));
    auto request = prepare_request(client.base_url(), "POST", "/v1/auth/recharge-intent",
                                   {{"authorization", "Bearer " + *token}});
    if (!request) co_return fail(std::move(request.error()));
    auto answer = co_await client.transport().send_once(*request);
    if (!answer) co_return fail(account_text::owned(account_text::kServerUnreachable));
    co_return read_json_response(*answer, [](std::string_view body) { return read_recharge_intent_json(body); });
}

}  // namespace

bool is_recharge_intent_id(std::string_view text) {
    // Both length limits include the prefix.
    if (text.size() < 20 || text.size() > 128 || !text.starts_with(kRechargeIntentPrefix)) return false;
    for (const char c : text) {
        if (!intent_id_byte(c)) return false;
    }
    return true;
}

AccountResult<std::string> validate_recharge_url(std::string_view url, std::string_view service_base_url,
                                                 bool require_source) {
    const auto parsed = urls::parse_absolute_uri(url);
    if (!parsed) return fail(invalid_page());
    const urls::url_view page = *parsed;
    if (!page.has_authority()) return fail(invalid_page());
    const std::string scheme(page.scheme());
    const std::string host(page.encoded_host().data(), page.encoded_host().size());
    // Plain http is accepted for the two literal loopback addresses, not for "localhost". The
    // encoded host keeps the brackets of an IPv6 address, hence "[::1]".
    const bool loopback_http = scheme == "http" && (host == "127.0.0.1" || host == "[::1]");
    if (scheme != "https" && !loopback_http) return fail(invalid_page());
    if (!page.user().empty() || page.has_password() || page.has_fragment()) return fail(invalid_page());
    const auto origin = url_origin(url);
    const auto service_origin = url_origin(service_base_url);
    // Comparing whole origins makes scheme and port count as well as the host.
    if (!origin || !service_origin || *origin != *service_origin) return fail(invalid_page());
    // The path is compared undecoded, so a percent-encoded spelling of the same path is refused.
    if (std::string_view(page.encoded_path().data(), page.encoded_path().size()) != kRechargePagePath) {
        return fail(invalid_page());
    }

    std::optional<std::string> intent;
    // "?" alone holds no pairs.
    for (const auto param : page.encoded_query().empty() ? urls::params_view() : page.params()) {
        // Any other parameter, or a second intent, makes the link invalid.
        if (param.key != "intent" || intent) return fail(invalid_page());
        intent = std::string(param.value);
    }
    if (require_source) {
        if (!intent || !is_recharge_intent_id(*intent)) {
            return fail(account_text::owned(account_text::kRechargeSourceMissing));
        }
    } else if (intent) {
        return fail(invalid_page());
    }
    return std::string(url);
}

awaitable<AccountResult<RechargeLink>> run_recharge_intent_request(AccountClient client) {
    const std::string base_url = client.base_url();
    const std::string start_key = key_of(account_snapshot(client));

    auto intent = co_await request_intent(client);
    if (!intent) {
        // The account is read again because it may have been signed out during the request.
        // Someone still signed in gets the error; otherwise the plain page is offered.
        if (account_snapshot(client)) co_return fail(std::move(intent.error()));
        co_return plain_page(base_url, start_key);
    }
    // Signing in, signing out or switching accounts meanwhile changes the key, and the intent
    // would then belong to the wrong account.
    if (key_of(account_snapshot(client)) != start_key) {
        co_return fail(account_text::owned(account_text::kAccountSwitchedRetry));
    }
    // An intent is required if someone was signed in at the start and refused if nobody was.
    auto url = validate_recharge_url(intent->url, base_url, !start_key.empty());
    if (!url) co_return fail(std::move(url.error()));
    co_return RechargeLink{std::move(*url), start_key, intent->expires_at_ms};
}

}  // namespace orvane
