/*
 * Builds requests to the account service, sends them with at most one resend, and turns refusals
 * into text for the user. Data runs from prepare_request, which fixes the URL, headers and body,
 * through send_with_retry or its cancellable wrapper send_unless_cancelled, to
 * error_response_text, which uses the path carried along in the response. A header or body that
 * cannot be encoded only marks the request, and send_with_retry reports it later. An answer of
 * whatever status counts as a result; a resend follows only when no response head arrived.
 */
#include "account/account_http.hpp"

#include <array>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "account/service_url.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/net/http_client.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

// A field value that can travel in an HTTP/1.1 header: visible ASCII, spaces, tabs and bytes
// from 0x80 up; no control characters.
bool is_field_value(std::string_view value) {
    for (const char c : value) {
        // Where char is signed, a byte such as 0xE4 is negative and would fall below 0x20; the
        // cast keeps UTF-8 bytes acceptable.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
    }
    return true;
}

// Names are held to a narrower set than values: a space, a colon, a non-ASCII byte or an empty
// name fails, while an empty value passes is_field_value.
bool is_token(std::string_view name) {
    if (name.empty()) return false;
    constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
    for (const char c : name) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && kSpecials.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// Gives an empty view for a code outside the table, which status_text replaces with its own
// placeholder.
std::string_view reason_phrase(unsigned status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

// Matched whole against the path of the request, which prepare_request stores without the query.
constexpr std::string_view kPhoneBindingPaths[] = {"/v1/auth/bind/sms/send", "/v1/auth/bind/sms/verify"};

}  // namespace

AccountResult<PreparedRequest> prepare_request(std::string_view base_url, std::string method, std::string_view path,
                                               net::HeaderList headers, std::optional<JsonTextMembers> body) {
    PreparedRequest request;
    request.method = std::move(method);
    // A failed join returns from here with its own error, before anything else is built.
    request.url = ORVANE_TRY(join_service_url(base_url, path));
    const auto parsed = boost::urls::parse_absolute_uri(request.url);
    if (!parsed) return fail(account_text::owned(account_text::kServiceUrlInvalid));
    // Taken from the joined URL rather than from the argument, and kept percent-encoded as it is
    // sent.
    request.path = std::string(parsed->encoded_path());
    if (body) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        // The ordered object keeps insertion order; a repeated key keeps its first position but
        // takes the last value. An empty member list still produces the body {}.
        for (auto& [key, value] : *body) object[key] = std::move(value);
        // A member that is not valid UTF-8 cannot be encoded as JSON.
        try {
            request.body = object.dump();
        } catch (const nlohmann::ordered_json::exception&) {
            // dump() threw before the assignment, so the body stays empty. The function still
            // succeeds, and the caller learns of the failure from send_with_retry.
            request.unsendable = true;
        }
        headers.emplace_back("Content-Type", "application/json");
    }
    // Runs after Content-Type is appended, so the check covers the full list. A CR or LF inside a
    // value, which would break the header framing, marks the request here.
    for (const auto& [name, value] : headers) {
        if (!is_token(name) || !is_field_value(value)) request.unsendable = true;
    }
    request.headers = std::move(headers);
    return request;
}

std::string new_idempotency_key() {
    std::array<unsigned char, 16> bytes{};
    // There is no weaker fallback: a predictable or repeated key could make two different requests
    // look like one resent request.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        panic("the system's random source failed");
    }
    // Only the high four bits are replaced, so 0xAB becomes 0x4B and the third group of the text
    // starts with 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF and the fourth group starts with 8, 9, a
    // or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string key;
    key.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits
        // plus 4 hyphens fill the 36 reserved characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) key += '-';
        key += fmt::format("{:02x}", bytes[i]);
    }
    return key;
}

// Takes the request by reference and suspends, so the caller must keep it and the transport alive
// until completion. It does not look at unsendable; send_with_retry does that first.
boost::asio::awaitable<Result<AccountResponse, net::NetError>> AccountTransport::send_once(
    const PreparedRequest& request) const {
    net::HttpRequest http{.method = request.method, .url = request.url, .headers = request.headers, .body = request.body};
    net::HttpOptions options;
    // The request's own limit wins over the transport's. It bounds one attempt, so with the
    // default of 15 s a send and its resend can take about 30 s together.
    const std::chrono::milliseconds limit = request.attempt_limit.value_or(limits_.attempt);
    options.exchange = limit;
    options.total = limit;
    options.body_limit = limits_.body_limit;
    auto answer = co_await net::http_request(tls_, std::move(http), options);
    if (answer) co_return AccountResponse{answer->status, std::move(answer->body), request.path};
    // The service answered but its body was lost. Returning this as a response without a body, not
    // as an error, is what keeps send_with_retry from repeating a request the service has already
    // handled.
    if (answer.error().head_received()) co_return AccountResponse{answer.error().http_status, std::nullopt, request.path};
    co_return fail(std::move(answer.error()));
}

boost::asio::awaitable<AccountResult<AccountResponse>> send_with_retry(const AccountTransport& transport,
                                                                       const PreparedRequest& request) {
    if (request.unsendable) co_return fail(account_text::owned(account_text::kRequestNotRepeatable));
    // Copied before the first suspension, so the resend has the same key and content whatever
    // becomes of the caller's object meanwhile.
    const PreparedRequest copy = request;
    auto first = co_await transport.send_once(request);
    if (first) co_return std::move(*first);
    // No answer at all: the service may never have seen the request, and the copy carries the same
    // Idempotency-Key, so sending it again cannot do the work twice.
    auto second = co_await transport.send_once(copy);
    // From here only the second attempt's error picks the text; the first one is dropped.
    if (second) co_return std::move(*second);
    // The system's proxy refused or could not be used: its own words say what to change (they
    // carry no credential).
    if (second.error().stage == net::NetStage::Proxy) co_return fail(account_text::owned(second.error().display()));
    co_return fail(account_text::owned(account_text::kServerUnreachable));
}

boost::asio::awaitable<SendOrCancel> send_unless_cancelled(const AccountTransport& transport,
                                                           WatchReceiver<bool> cancel, const PreparedRequest& request) {
    using namespace boost::asio::experimental::awaitable_operators;
    // An unseen change is tested before closure, so a sender that signalled and was then dropped
    // still counts as a cancel, not as sender_gone. The watched value itself is not read: any
    // change cancels.
    const auto cancel_now = [&cancel]() -> std::optional<SendCancelled> {
        if (cancel.has_changed()) return SendCancelled{false};
        if (cancel.is_closed()) return SendCancelled{true};
        return std::nullopt;
    };
    // With a cancel already pending, nothing is sent.
    if (auto cancelled = cancel_now()) co_return *cancelled;
    // Whichever side finishes first cancels the other, so a won cancel also stops a resend that
    // was still to come.
    auto raced = co_await (cancel.changed() || send_with_retry(transport, request));
    // Index 0 means the cancel side finished; changed() yields false when the sender is gone,
    // hence the negation.
    if (raced.index() == 0) co_return SendCancelled{!std::get<0>(raced)};
    // The cancel branch first, also when the answer arrived at the same wake-up.
    if (auto cancelled = cancel_now()) co_return *cancelled;
    co_return std::move(std::get<1>(raced));
}

std::string status_text(unsigned status) {
    const std::string_view phrase = reason_phrase(status);
    return fmt::format("{} {}", status, phrase.empty() ? std::string_view("<unknown status code>") : phrase);
}

std::string status_fault_text(unsigned status) {
    switch (status) {
        case 401: return "登录被拒绝";
        case 403: return "访问被拒绝";
        case 429: return "请求过于频繁";
        default: return fmt::format("服务错误 {}", status);
    }
}

std::string server_error_text(std::string_view path, const ServerError& error) {
    if (error.code == "IDENTITY_CONFLICT") {
        // The same code answered to another path leaves the loop unmatched and gets the general
        // text below.
        for (const std::string_view binding : kPhoneBindingPaths) {
            if (path == binding) return account_text::owned(account_text::kPhoneBelongsToAnotherAccount);
        }
    }
    // The service's own words reach the user and the logs: whatever key or token they quote goes.
    return redact_secrets(fmt::format("{}: {}", error.code, error.message));
}

std::string error_response_text(const AccountResponse& response) {
    if (response.body) {
        // A body that does not parse as a ServerError, such as a proxy's HTML page, falls through
        // to the status text, as does a missing body.
        if (auto error = read_server_error_json(*response.body)) return server_error_text(response.path, *error);
    }
    // The status line is the protocol's English: the log keeps it, the user reads what it means.
    log_linef(LogStream::Err, "ORVANE_ACCOUNT", "request_failed path={} status=\"{}\"", response.path,
              status_text(response.status));
    // For a 502 without a usable body the user reads "服务请求失败：服务错误 502", while the log line holds
    // "502 Bad Gateway" and the path but not the body.
    return fmt::format("{}{}", account_text::kRequestFailedPrefix, status_fault_text(response.status));
}

}  // namespace orvane
