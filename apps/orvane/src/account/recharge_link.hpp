// The recharge link: the service's page for topping up the balance, with the intent id that tells
// it which account to credit, checked strictly before it may reach the browser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"

namespace orvane {

// Every recharge intent id the service issues starts with this.
inline constexpr std::string_view kRechargeIntentPrefix = "rch_";
// The recharge page on the account service's origin.
inline constexpr std::string_view kRechargePagePath = "/account/recharge";

struct RechargeLink {
    // The checked page address.
    std::string url;
    // The account signed in when the task started; empty when signed out then.
    std::string account_key;
    // Unix milliseconds after which the link is stale; 0 (the plain page) never is.
    std::int64_t expires_at_ms = 0;

    friend bool operator==(const RechargeLink&, const RechargeLink&) = default;
};

// 20 to 128 bytes of ASCII letters, digits, "_" and "-", starting with kRechargeIntentPrefix.
bool is_recharge_intent_id(std::string_view text);

// The address as it may be opened: on the service's origin (https, or http on 127.0.0.1 or
// [::1]), path "/account/recharge", no user, password or fragment, at most one query pair, keyed
// "intent". With `require_source` that intent is a valid id ("充值链接缺少账号来源，请重试"),
// without it there is none. Any other fault: "充值网页地址无效".
AccountResult<std::string> validate_recharge_url(std::string_view url, std::string_view service_base_url,
                                                 bool require_source);

// POST /v1/auth/recharge-intent with the bearer token, sent once. A signed-out user whose request
// fails gets the plain page (expires_at_ms 0); "账号已切换，请重试" when the signed-in account
// changed while the request ran.
boost::asio::awaitable<AccountResult<RechargeLink>> run_recharge_intent_request(AccountClient client);

}  // namespace orvane
