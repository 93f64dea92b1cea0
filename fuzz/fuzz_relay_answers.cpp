// What a relay (or a service reached directly) sends when it refuses or ends a connection: the
// body of a refused upgrade (the WebSocket client keeps it whole; the relay's reader looks at
// 8192 bytes at most) and a close frame's code and reason (at most 123 bytes). The input's
// first two bytes are the HTTP status or the close code; the rest is the body or the reason.
//
// What the user may rely on: a relay's refusal is shown as one of the relay's own texts, chosen
// only by a "code" member of a JSON object body, or as "翻译节点拒绝连接（HTTP N）" with the
// status: nothing of the body reaches the text; a close frame's text is one of the relay's own,
// chosen by its reason alone, or names the frame's code; a session whose socket ended gets an
// error event (or a clean close when it was closing), never nothing.
#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "fuzz_support.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/relay.hpp"
#include "session_tasks.hpp"

namespace {

using namespace orvane;

// The relay's refusal codes and the user's texts for them.
const std::map<std::string, std::string>& refusal_texts() {
    static const std::map<std::string, std::string> texts{
        {"UNAUTHORIZED", "登录已失效，请重新登录"},
        {"SESSION_REVOKED", "登录已失效，请重新登录"},
        {"NODE_CAPACITY", "所选翻译节点暂不可用，请稍后重试或选择其他节点"},
        {"NODE_DRAINING", "所选翻译节点暂不可用，请稍后重试或选择其他节点"},
        {"NODE_NOT_READY", "所选翻译节点暂不可用，请稍后重试或选择其他节点"},
        {"NODE_NOT_ENABLED", "此账号尚未开放上海节点，请选择自动或新加坡"},
        {"INSUFFICIENT_BALANCE", "余额不足，请充值后重试"},
        {"SESSION_RUN_CONFLICT", "上一场翻译仍在结算，请稍后重新开始"},
        {"SESSION_NODE_CONFLICT", "上一场翻译仍在结算，请稍后重新开始"},
    };
    return texts;
}

const std::set<std::string>& close_texts() {
    static const std::set<std::string> texts{
        "登录或使用授权已失效，请重新登录后重试", "翻译节点已停止服务，请重新开始翻译",
        "计费服务暂不可用，翻译连接已中断，请稍后重试", "余额不足，翻译已停止，请充值后重试",
        "计费服务异常，翻译已停止，请稍后重试"};
    return texts;
}

// The relay code an independent reading of the body finds: a string "code" member of a JSON
// object, the body within the reader's 8192 bytes.
std::optional<std::string> plain_code(std::string_view body) {
    if (body.size() > 8192) return std::nullopt;
    const nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    const auto code = value.find("code");
    if (code == value.end() || !code->is_string()) return std::nullopt;
    return code->get<std::string>();
}

void check_refusal(std::string_view body, unsigned status) {
    net::NetError refused;
    refused.stage = net::NetStage::Upgrade;
    refused.kind = net::NetErrorKind::Refused;
    refused.http_status = status;
    refused.body = std::string(body);

    const EngineError managed = relay_rejection_text(refused, true);
    const std::string text = managed.display();
    const auto& known = refusal_texts();
    if (is_protocol_error(managed)) {
        const auto code = plain_code(body);
        fuzz::check(code && known.contains(*code), "a relay text comes from a known code in a JSON object body");
        fuzz::check(text == known.at(*code), "a relay code gives its own text");
    } else {
        fuzz::check(is_network_error(managed), "a refusal is a network error otherwise");
        fuzz::check(text == fmt::format("翻译节点拒绝连接（HTTP {}）", status), "any other refusal names its status alone");
    }
    // The relay's own body for each code, with whatever detail beside it, gives the code's text.
    auto code = known.begin();
    std::advance(code, status % known.size());
    refused.body = nlohmann::json{{"code", code->first}, {"detail", utf8::to_lossy(body.substr(0, 1000))}}.dump();
    fuzz::check(relay_rejection_text(refused, true).display() == code->second, "a relay's own body gives its text");
    refused.body = std::string(body);
    // A service reached directly shows its own refusal, whatever it says.
    fuzz::check(relay_rejection_text(refused, false) == network_error(refused.display()),
                "a direct service's refusal is shown as the socket reports it");
}

void check_close(std::string_view reason, std::uint16_t code) {
    const CloseFrame frame{code, std::string(reason)};
    const std::string text = close_code_text(frame);
    if (!close_texts().contains(text)) {
        fuzz::check(text == fmt::format("翻译服务连接已关闭（代码 {}）", code), "an unknown reason names the frame's code");
    }
    fuzz::check(close_code_text(CloseFrame{static_cast<std::uint16_t>(code ^ 1), frame.reason}) == text ||
                    !close_texts().contains(text),
                "a known reason's text does not depend on the code");

    net::NetError closed;
    closed.stage = net::NetStage::Read;
    closed.kind = net::NetErrorKind::PeerClosed;
    closed.close_code = code;
    closed.detail = std::string(reason);
    const ProviderEvent event = detail::socket_end_event(closed, false);
    const auto* error = event.get_if<ProviderEvent::Error>();
    fuzz::check(error != nullptr && event.ends_session(), "a peer's close ends a running session with an error");
    fuzz::check(error->text == close_code_text(code == 0 ? std::nullopt : std::optional<CloseFrame>(frame)),
                "the session's error is the close frame's text");
    fuzz::check(detail::socket_end_event(closed, true).ends_session(), "a close while closing ends the session");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto number = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const std::string_view rest = fuzz::as_text(data + 2, size - 2);
    check_refusal(rest, number % 600);
    // A close frame's reason is at most 123 bytes.
    check_close(rest.substr(0, 123), number);
    return 0;
}
