/*
 * Builds the headers that mark a connection as going through the relay, and turns the relay's
 * refusals and closes into texts for the user. A refusal is an HTTP error whose JSON body may hold
 * a code; a close is a frame whose reason is matched instead. The two use separate tables, so the
 * same code can read differently in each case. Codes are matched exactly, and unknown ones fall
 * back to the HTTP status or the close code.
 */
#include "orvane/providers/relay.hpp"

#include <fmt/format.h>

#include "orvane/core/json_reader.hpp"
#include "session_tasks.hpp"

namespace orvane {

namespace {

// The relay's code and close reason for an account whose balance does not cover the session.
constexpr std::string_view kBalanceSpentCode = "INSUFFICIENT_BALANCE";

// Relay refusal bodies are small JSON objects; anything larger is not read.
constexpr std::size_t kRejectionBodyMaxBytes = 8192;

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The user's text for a relay refusal code, or nullptr for a code the relay does not define.
const char* rejection_code_text(std::string_view code) {
    if (code == "UNAUTHORIZED" || code == "SESSION_REVOKED") return "登录已失效，请重新登录";
    if (code == "NODE_CAPACITY" || code == "NODE_DRAINING" || code == "NODE_NOT_READY") {
        return "所选翻译节点暂不可用，请稍后重试或选择其他节点";
    }
    if (code == "NODE_NOT_ENABLED") return "此账号尚未开放上海节点，请选择自动或新加坡";
    if (code == "INSUFFICIENT_BALANCE") return "余额不足，请充值后重试";
    if (code == "SESSION_RUN_CONFLICT" || code == "SESSION_NODE_CONFLICT") return "上一场翻译仍在结算，请稍后重新开始";
    return nullptr;
}

// The text member "code" of a JSON object body.
std::optional<std::string> body_code(std::string_view body) {
    // A body that is too long, is not a JSON object or has no text code gives nothing, and the
    // caller then falls back to the HTTP status.
    if (body.size() > kRejectionBodyMaxBytes) return std::nullopt;
    const auto document = detail::json_parse_value(body);
    if (!document) return std::nullopt;
    const json::Value& root = document->value();
    if (!root.is_object()) return std::nullopt;
    const auto member = root.find("code");
    if (member == root.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

net::HeaderList build_relay_headers(const RelayOptions& relay) {
    net::HeaderList headers;
    headers.emplace_back("Authorization", fmt::format("Bearer {}", relay.access_token));
    headers.emplace_back("X-Orvane-Direction", std::string(direction_text(relay.direction)));
    headers.emplace_back("X-Orvane-Mode", relay.mode);
    if (relay.session_run) headers.emplace_back("X-Orvane-Session-Run", *relay.session_run);
    return headers;
}

bool is_managed_request(const net::HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        // HTTP header names ignore case, so the comparison does too. build_relay_headers always
        // adds this header, so its presence is enough and its value is not read.
        if (ascii_iequals(name, "X-Orvane-Mode")) return true;
    }
    return false;
}

namespace {

// The user's text for a close by one of the relay's reasons; none for any other reason.
std::optional<std::string_view> close_reason_text(std::string_view reason) {
    if (reason == "UNAUTHORIZED" || reason == "SESSION_REVOKED") return "登录或使用授权已失效，请重新登录后重试";
    if (reason == "NODE_OWNER_FENCED" || reason == "NODE_LEASE_EXPIRED" || reason == "USAGE_OWNER_MISMATCH") {
        return "翻译节点已停止服务，请重新开始翻译";
    }
    if (reason == "DATABASE_TRANSIENT" || reason == "BILLING_UNAVAILABLE") {
        return "计费服务暂不可用，翻译连接已中断，请稍后重试";
    }
    if (reason == "INSUFFICIENT_BALANCE") return "余额不足，翻译已停止，请充值后重试";
    if (reason == "USAGE_JOURNAL_FAILED" || reason == "RECONCILIATION_FAILED") {
        return "计费服务异常，翻译已停止，请稍后重试";
    }
    return std::nullopt;
}

}  // namespace

std::string close_code_text(const std::optional<CloseFrame>& frame) {
    if (!frame) return "翻译服务连接已中断";
    // close_gives_reason is true exactly when this line returns, since both ask close_reason_text.
    if (const auto text = close_reason_text(frame->reason)) return std::string(*text);
    // An unknown reason with code 1011 shows the number 1011 only; the reason itself is not passed
    // on.
    return fmt::format("翻译服务连接已关闭（代码 {}）", frame->code);
}

bool close_gives_reason(const std::optional<CloseFrame>& frame) {
    return frame && close_reason_text(frame->reason).has_value();
}

bool close_says_balance_spent(const std::optional<CloseFrame>& frame) {
    return frame && frame->reason == kBalanceSpentCode;
}

// The body is looked at only for a managed request that was refused.
// {"code":"INSUFFICIENT_BALANCE"} becomes a balance_spent error, which callers can tell apart from
// the protocol error made for {"code":"UNAUTHORIZED"}. A refusal without a known code becomes a
// network error showing the HTTP status, and any other failure keeps its own text.
EngineError relay_rejection_text(const net::NetError& error, bool managed) {
    if (managed && error.kind == net::NetErrorKind::Refused) {
        if (const auto code = body_code(error.body)) {
            if (const char* text = rejection_code_text(*code)) {
                return *code == kBalanceSpentCode ? EngineError::balance_spent(text) : protocol_error(text);
            }
        }
        return network_error(fmt::format("翻译节点拒绝连接（HTTP {}）", error.http_status));
    }
    return network_error(error.display());
}

}  // namespace orvane
