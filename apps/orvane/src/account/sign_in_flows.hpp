// The sign-in and binding tasks that the UI starts, each on its own worker thread with a
// single-threaded io_context, and the account requests they make.
//
// Every task takes the attempt's cancel receiver (cancel_race.hpp). A value already true when the
// task starts ends it at once with the cancel text; a change of the value or the loss of its
// sender while a request or the browser wait runs abandons that step (sockets closed, nothing
// answered) and ends the task with the cancel text. A sign-in that had already adopted new tokens
// is then withdrawn (AccountClient::withdraw_sign_in), so the cancel text is true locally.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"
#include "account/cancel_race.hpp"
#include "orvane/api/account_records.hpp"

namespace orvane::platform {
class Launcher;
}

namespace orvane {

// ---- requests ----

// GET /v1/auth/capabilities, sent once, no token. Needs no sign-in.
boost::asio::awaitable<AccountResult<AuthCapabilities>> fetch_auth_capabilities(AccountClient client);

// POST /v1/auth/sms/send {"phone"} with a fresh Idempotency-Key, raced against `cancel`
// ("登录已取消").
boost::asio::awaitable<AccountResult<SmsSendResponse>> send_sms_code(AccountClient client, std::string phone,
                                                                     CancelReceiver cancel);
// POST /v1/auth/sms/verify {"challenge_id","code"}, raced against `cancel` ("登录已取消").
boost::asio::awaitable<AccountResult<TokenResponse>> verify_sms_code(AccountClient client, std::string challenge_id,
                                                                     std::string code, CancelReceiver cancel);

// ---- SMS sign-in ----

// The first SMS step: the service's receipt of the sent code, or a text.
boost::asio::awaitable<AccountResult<SmsSendResponse>> run_sms_code_request(AccountClient client, std::string phone,
                                                                            CancelReceiver cancel);
// The second SMS step: verify, adopt the tokens, then load the profile. A cancel noticed after the
// adoption withdraws the new sign-in before the task ends; a failed profile load keeps it (its
// error is the result), so the caller can load the profile again.
boost::asio::awaitable<AccountResult<Profile>> run_sms_sign_in(AccountClient client, std::string challenge_id,
                                                               std::string code, CancelReceiver cancel);

// ---- phone binding (signed in) ----

// POST /v1/auth/bind/sms/send for the account signed in when the task starts; "绑定已取消" on a
// cancel, "账号已切换，绑定已停止" when the sign-in changed before the request.
boost::asio::awaitable<AccountResult<SmsSendResponse>> run_phone_binding_code_request(AccountClient client,
                                                                                      std::string phone,
                                                                                      CancelReceiver cancel);
// POST /v1/auth/bind/sms/verify, then the profile reloaded for that same sign-in.
boost::asio::awaitable<AccountResult<Profile>> run_phone_binding(AccountClient client, std::string challenge_id,
                                                                 std::string code, CancelReceiver cancel);

// ---- Google through the system browser ----

// Opens `url` in the desktop's browser and awaits the opener (at most 10 s, the launcher's
// limit); cancelling the awaiting coroutine stops the wait, not the opener.
// "无法打开系统浏览器" on any failure.
boost::asio::awaitable<AccountStatus> open_in_browser(std::shared_ptr<platform::Launcher> launcher, std::string url);

// The authorization page the service named may be opened: an https URL without user information
// on the account service's own origin or the identity provider's authorization origin.
// "服务返回的数据无效" otherwise.
AccountStatus check_authorization_url(std::string_view url, std::string_view service_base_url);

// The Google sign-in flow, not raced: listener, PKCE, start request, browser, callback, exchange,
// adoption, profile, result page. A failure after the adoption withdraws the new sign-in first.
boost::asio::awaitable<AccountResult<Profile>> start_google_sign_in(AccountClient client,
                                                                     std::shared_ptr<platform::Launcher> launcher);
// The sign-in task: start_google_sign_in raced against `cancel`; a cancel withdraws whatever
// sign-in the flow may have adopted and ends with "登录已取消".
boost::asio::awaitable<AccountResult<Profile>> run_google_sign_in(AccountClient client, CancelReceiver cancel,
                                                                  std::shared_ptr<platform::Launcher> launcher);

// The Google binding flow for the sign-in `snapshot`, not raced. Success: the service confirmed.
boost::asio::awaitable<AccountStatus> start_google_binding(AccountClient client, SignInSnapshot snapshot,
                                                           std::shared_ptr<platform::Launcher> launcher);
// The binding task: snapshot, start_google_binding raced against `cancel` ("绑定已取消", no
// sign-out), then the profile reloaded for that sign-in with Google required.
boost::asio::awaitable<AccountResult<Profile>> run_google_binding(AccountClient client, CancelReceiver cancel,
                                                                  std::shared_ptr<platform::Launcher> launcher);

}  // namespace orvane
