// The account request pipeline: building a request, sending it with one immediate resend after a
// transport failure (optionally raced against a cancel signal), and turning the answer into the
// expected record or one user text.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "account/account_state.hpp"
#include "account/account_texts.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/watch.hpp"

namespace orvane {

// A request ready to send, held whole in memory so that it can be sent twice.
struct PreparedRequest {
    std::string method;
    std::string url;
    // The URL's path (no query), which the error texts of some endpoints depend on.
    std::string path;
    net::HeaderList headers;
    std::string body;
    // Building it already failed (a header value that cannot go on the wire): it is never sent
    // and send_with_retry answers "登录请求无法重试".
    bool unsendable = false;
    // Replaces the transport's per-attempt limit for this request (node discovery's 3 s).
    std::optional<std::chrono::milliseconds> attempt_limit;
};

// Members of a JSON body, written in this order; every account body is an object of strings.
using JsonTextMembers = std::vector<std::pair<std::string, std::string>>;

// `path` joined onto `base_url` ("服务地址无效" when it cannot be), with `headers`, and a JSON
// body (Content-Type application/json) when `body` is given.
AccountResult<PreparedRequest> prepare_request(std::string_view base_url, std::string method, std::string_view path,
                                               net::HeaderList headers, std::optional<JsonTextMembers> body = {});

// A fresh random version-4 UUID, lower-case and hyphenated (36 characters).
std::string new_idempotency_key();

// An answer of the service. `body` is none when the head arrived but the body could not be read
// (over the cap, time limit, connection ended): the service did answer, so it is never resent.
struct AccountResponse {
    unsigned status = 0;
    std::optional<std::string> body;
    std::string path;

    bool success() const noexcept { return status >= 200 && status <= 299; }
};

// How each attempt is bounded.
struct AccountHttpLimits {
    // The whole attempt: connecting, sending, the head and the whole body.
    std::chrono::milliseconds attempt{15'000};
    // Bodies above this are unreadable answers.
    std::size_t body_limit = 1024 * 1024;
};

// Sends account requests over the shared TLS configuration. Copies share it; any thread. Every
// send runs on the calling coroutine's executor, which must be a single-threaded io_context.
class AccountTransport {
public:
    AccountTransport(net::TlsClientConfig tls, AccountHttpLimits limits) : tls_(std::move(tls)), limits_(limits) {}

    // One attempt: the answer, or the transport failure that left no answer at all.
    boost::asio::awaitable<Result<AccountResponse, net::NetError>> send_once(const PreparedRequest& request) const;

    const AccountHttpLimits& limits() const noexcept { return limits_; }
    // The TLS configuration every request of the client shares (node requests use it too).
    const net::TlsClientConfig& tls() const noexcept { return tls_; }

private:
    net::TlsClientConfig tls_;
    AccountHttpLimits limits_;
};

// Sends `request`; after a transport failure sends the same request (same Idempotency-Key) once
// more at once. An answer of any status is returned, never resent. Fails with
// "登录请求无法重试" (unsendable, nothing sent), the proxy tunnel's own text when the system's proxy
// refused or could not be used, or "Orvane 服务端不可达" (both attempts failed otherwise).
boost::asio::awaitable<AccountResult<AccountResponse>> send_with_retry(const AccountTransport& transport,
                                                                       const PreparedRequest& request);

// A cancel won the race: the sender changed the value, or was dropped (`sender_gone`).
struct SendCancelled {
    bool sender_gone = false;
};
using SendOrCancel = std::variant<SendCancelled, AccountResult<AccountResponse>>;

// send_with_retry raced against a cancel signal (the receiving end of a page's watch). The cancel
// is looked at first whenever the race wakes up, so a cancel already signalled wins over an
// answer ready at the same moment; a send in flight is abandoned and never resent.
boost::asio::awaitable<SendOrCancel> send_unless_cancelled(const AccountTransport& transport,
                                                           WatchReceiver<bool> cancel, const PreparedRequest& request);

// "502 Bad Gateway"; "599 <unknown status code>" for a code without a registered phrase.
std::string status_text(unsigned status);

// The text for a ServerError answered to `path`: the fixed phone-conflict text for
// IDENTITY_CONFLICT on the two phone-binding paths, else "CODE: MESSAGE" with any key or token
// it quotes redacted.
std::string server_error_text(std::string_view path, const ServerError& error);

// What a status means to the user, in the program's words: "登录被拒绝" (401), "访问被拒绝"
// (403), "请求过于频繁" (429), else "服务错误 N".
std::string status_fault_text(unsigned status);

// The text of a non-success answer: server_error_text for a ServerError body, else
// "服务请求失败：" with status_fault_text; the status line (status_text) is logged
// ("ORVANE_ACCOUNT request_failed path=P status=\"502 Bad Gateway\"").
std::string error_response_text(const AccountResponse& response);

// After read_json_response failed on `response`: whether that is the service's own failure (a 5xx
// answer, or a success answer whose body was not the record) rather than a refusal.
inline bool service_failed(const AccountResponse& response) noexcept {
    return response.status >= 500 || response.success();
}

// A success answer read as the record `read` yields ("服务返回的数据无效" when the body is
// unreadable or not that record); any other status gives error_response_text.
template <class Read>
auto read_json_response(const AccountResponse& response, Read&& read)
    -> AccountResult<typename decltype(read(std::string_view()))::value_type> {
    if (!response.success()) return fail(error_response_text(response));
    if (!response.body) return fail(std::string(account_text::kInvalidServiceData));
    auto record = read(std::string_view(*response.body));
    if (!record) return fail(std::string(account_text::kInvalidServiceData));
    return std::move(*record);
}

}  // namespace orvane
