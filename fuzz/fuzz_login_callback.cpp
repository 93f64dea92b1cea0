// The bytes a local process or web page sends to the sign-in callback listener: the request
// head check, read whole and as the listener reads it (512 bytes at a time, one at a time for a
// short input), with the head's size cap one byte either side; and the callback a request line
// carries, for a sign-in and for a binding. The input is also taken as a request line alone
// where the head check could hand it on.
//
// Promises: a head is accepted only as a whole request ending at its first empty line, within
// the caps, and never refused part way; an accepted callback carries the attempt's own state and
// a well-formed code of the flow's own kind, is refused for any other state, and rebuilt as the
// service would send it reads the same; a refusal names no part of the request.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "account/login_callback.hpp"
#include "fuzz_support.hpp"
#include "orvane/core/utf8.hpp"

namespace {

using namespace orvane;

constexpr std::uint16_t kPort = 53682;
constexpr std::string_view kState = "fuzzState0123456789abcdefghijklmnopqrstuvwx";
constexpr std::string_view kOtherState = "fuzzState0123456789abcdefghijklmnopqrstuvwy";
constexpr std::size_t kListenerChunk = 512;

constexpr std::array<std::string_view, 5> kRefusals = {"登录回调无效", "登录状态不匹配", "登录票据缺失",
                                                       "登录票据无效", "绑定回调无效"};

using HeadStatus = CallbackHead::Status;

// What the listener makes of the bytes arriving `chunk` at a time: the first answer that is not
// "incomplete", or the last one, and how many bytes it had read by then.
std::pair<CallbackHead, std::size_t> as_the_listener_reads(std::string_view received, std::size_t chunk) {
    for (std::size_t end = std::min(chunk, received.size());; end = std::min(end + chunk, received.size())) {
        CallbackHead head = check_callback_request(received.substr(0, end));
        if (head.status != HeadStatus::Incomplete || end == received.size()) return {std::move(head), end};
    }
}

void check_head(std::string_view received, const CallbackHead& head) {
    if (received.size() > kCallbackRequestLimit) {
        fuzz::check(head.status == HeadStatus::Rejected, "a head over the size cap is refused");
    }
    if (head.status != HeadStatus::Complete) return;
    const std::size_t head_end = received.find("\r\n\r\n");
    fuzz::check(head_end != std::string_view::npos && head_end + 4 == received.size(),
                "an accepted head ends at its first empty line, with nothing after it");
    fuzz::check(head.request_line == received.substr(0, received.find("\r\n")),
                "the request line is the head's first line");
    fuzz::check(head.request_line.size() <= kCallbackRequestLineLimit, "the request line is within its cap");
    fuzz::check(utf8::is_valid(head.request_line), "the request line is UTF-8");
}

// The head padded with one more header line to `size` bytes.
std::string padded_to(std::string_view received, std::size_t size) {
    constexpr std::string_view kName = "X-Pad: ";
    const std::size_t line_end = received.find("\r\n") + 2;
    const std::size_t filler = size - received.size() - kName.size() - 2;
    std::string out(received.substr(0, line_end));
    out += kName;
    out.append(filler, 'p');
    out += "\r\n";
    out += received.substr(line_end);
    return out;
}

std::string canonical_line(const LoginCallback& callback) {
    std::string query = "state=" + std::string(kState);
    switch (callback.kind) {
        case LoginCallback::Kind::HandoffCode: query += "&handoff_code=" + callback.code; break;
        case LoginCallback::Kind::BindingCode: query += "&binding_code=" + callback.code; break;
        case LoginCallback::Kind::Cancelled: query += "&error=cancelled"; break;
        case LoginCallback::Kind::IdentityConflict: query += "&error=identity_conflict"; break;
        case LoginCallback::Kind::ReauthenticationRequired: query += "&error=reauthentication_required"; break;
        case LoginCallback::Kind::ProviderError: query += "&error=access_denied"; break;
    }
    return "GET " + std::string(kLoginCallbackPath) + "?" + query + " HTTP/1.1";
}

void check_callback(std::string_view line, bool binding) {
    const auto callback = parse_login_callback(line, kPort, kState, binding);
    if (!callback) {
        fuzz::check(std::find(kRefusals.begin(), kRefusals.end(), callback.error()) != kRefusals.end(),
                    "a refused callback gives one of the fixed texts, never part of the request");
        return;
    }
    using Kind = LoginCallback::Kind;
    const bool carries_code = callback->kind == Kind::HandoffCode || callback->kind == Kind::BindingCode;
    fuzz::check(carries_code ? is_login_code(callback->code) : callback->code.empty(),
                "a code is 43 base64url characters, and only a code-carrying callback has one");
    if (binding) {
        fuzz::check(callback->kind != Kind::HandoffCode, "a binding never takes a sign-in code");
    } else {
        fuzz::check(callback->kind != Kind::BindingCode && callback->kind != Kind::IdentityConflict &&
                        callback->kind != Kind::ReauthenticationRequired,
                    "a sign-in takes only its own outcomes");
    }
    fuzz::check(!parse_login_callback(line, kPort, kOtherState, binding).has_value(),
                "a callback is accepted only by the attempt whose state it carries");

    const std::string again = canonical_line(*callback);
    const auto reread = parse_login_callback(again, kPort, kState, binding);
    fuzz::check(reread.has_value() && *reread == *callback, "the callback, sent as the service sends it, reads the same");
    const std::string request = again + "\r\nHost: 127.0.0.1:53682\r\n\r\n";
    const CallbackHead head = check_callback_request(request);
    fuzz::check(head.status == HeadStatus::Complete && head.request_line == again, "the service's request passes the head check");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received = fuzz::as_text(data, size);
    const CallbackHead head = check_callback_request(received);
    check_head(received, head);

    for (const std::size_t chunk : {kListenerChunk, std::size_t{1}}) {
        if (chunk == 1 && size > 600) continue;
        const auto [read, consumed] = as_the_listener_reads(received, chunk);
        check_head(received.substr(0, consumed), read);
        if (head.status == HeadStatus::Complete) {
            fuzz::check(read.status == HeadStatus::Complete && read.request_line == head.request_line,
                        "a whole request is never refused part way");
        }
        if (read.status == HeadStatus::Rejected) fuzz::check(head.status == HeadStatus::Rejected, "a refusal is final");
    }

    if (head.status == HeadStatus::Complete && received.size() + 9 <= kCallbackRequestLimit) {
        const std::string at_cap = padded_to(received, kCallbackRequestLimit);
        const CallbackHead full = check_callback_request(at_cap);
        fuzz::check(full.status == HeadStatus::Complete && full.request_line == head.request_line,
                    "a head of exactly the size cap is accepted");
        const std::string over = padded_to(received, kCallbackRequestLimit + 1);
        fuzz::check(check_callback_request(over).status == HeadStatus::Rejected, "a head one byte over the cap is refused");
    }

    if (head.status == HeadStatus::Complete) {
        check_callback(head.request_line, false);
        check_callback(head.request_line, true);
    } else if (received.size() <= kCallbackRequestLineLimit && received.find("\r\n") == std::string_view::npos &&
               utf8::is_valid(received)) {
        // Any such line can be the first line of an accepted head.
        check_callback(received, false);
        check_callback(received, true);
    }
    return 0;
}
