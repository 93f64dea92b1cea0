/*
 * Checks the headers that open a relay connection and the Chinese messages shown when the relay
 * closes or refuses one. Headers are built from RelayOptions and then fed to is_managed_request,
 * which tells relay requests from direct ones. Failures take two paths: a close frame on a running
 * connection goes to close_code_text, and a failed connection attempt goes to relay_rejection_text
 * along with the managed flag.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/relay.hpp"

namespace orvane {
namespace {

// The address and token are fixed, so the "Bearer tok-1" expected in the tests below comes from
// here; change both together.
RelayOptions relay(std::optional<std::string> run, Direction direction, std::string mode) {
    return RelayOptions{"wss://node.test/v1/proxy/openai", "tok-1", std::move(run), std::move(mode), direction};
}

TEST(RelayHeaders, AreTheBearerDirectionModeAndOptionalRun) {
    const net::HeaderList three = build_relay_headers(relay(std::nullopt, Direction::Speak, "meeting"));
    const net::HeaderList expected_three{
        {"Authorization", "Bearer tok-1"}, {"X-Orvane-Direction", "speak"}, {"X-Orvane-Mode", "meeting"}};
    EXPECT_EQ(three, expected_three);

    // A set run id adds one header after the three fixed ones, while nullopt above leaves that
    // header out altogether instead of sending it empty.
    const net::HeaderList four = build_relay_headers(relay("run-7", Direction::Listen, "venue"));
    const net::HeaderList expected_four{{"Authorization", "Bearer tok-1"},
                                        {"X-Orvane-Direction", "listen"},
                                        {"X-Orvane-Mode", "venue"},
                                        {"X-Orvane-Session-Run", "run-7"}};
    EXPECT_EQ(four, expected_four);

    // The mode header is what marks a request as managed: it is enough by itself and matches in
    // lower case, whereas a direction header beside an API key does not count.
    EXPECT_TRUE(is_managed_request(four));
    EXPECT_TRUE(is_managed_request({{"x-orvane-mode", "meeting"}}));
    EXPECT_FALSE(is_managed_request({{"X-Api-Key", "k"}, {"X-Orvane-Direction", "speak"}}));
}

TEST(CloseCodeText, MapsTheRelaysReasonsAndShowsOtherCodes) {
    struct Case {
        std::optional<CloseFrame> frame;
        std::string text;
    };
    // The reason picks the message, not the code: 1008 leads to the login text for UNAUTHORIZED
    // but to the balance text for INSUFFICIENT_BALANCE. An unrecognised reason falls back to a
    // text that shows the number, as 4321 does, and a missing frame has its own text because there
    // is no number to show.
    const Case cases[] = {
        {std::nullopt, "翻译服务连接已中断"},
        {CloseFrame{1008, "UNAUTHORIZED"}, "登录或使用授权已失效，请重新登录后重试"},
        {CloseFrame{1008, "SESSION_REVOKED"}, "登录或使用授权已失效，请重新登录后重试"},
        {CloseFrame{1011, "NODE_OWNER_FENCED"}, "翻译节点已停止服务，请重新开始翻译"},
        {CloseFrame{1011, "NODE_LEASE_EXPIRED"}, "翻译节点已停止服务，请重新开始翻译"},
        {CloseFrame{1011, "USAGE_OWNER_MISMATCH"}, "翻译节点已停止服务，请重新开始翻译"},
        {CloseFrame{1011, "DATABASE_TRANSIENT"}, "计费服务暂不可用，翻译连接已中断，请稍后重试"},
        {CloseFrame{1011, "BILLING_UNAVAILABLE"}, "计费服务暂不可用，翻译连接已中断，请稍后重试"},
        {CloseFrame{1008, "INSUFFICIENT_BALANCE"}, "余额不足，翻译已停止，请充值后重试"},
        {CloseFrame{1011, "USAGE_JOURNAL_FAILED"}, "计费服务异常，翻译已停止，请稍后重试"},
        {CloseFrame{1011, "RECONCILIATION_FAILED"}, "计费服务异常，翻译已停止，请稍后重试"},
        // Reasons compare whole and with their letter case.
        {CloseFrame{1008, "insufficient_balance"}, "翻译服务连接已关闭（代码 1008）"},
        {CloseFrame{1008, "INSUFFICIENT_BALANCE "}, "翻译服务连接已关闭（代码 1008）"},
        {CloseFrame{1000, ""}, "翻译服务连接已关闭（代码 1000）"},
        {CloseFrame{4321, "custom"}, "翻译服务连接已关闭（代码 4321）"},
    };
    for (const Case& c : cases) {
        // The first row has no frame, so the optional must be tested before its reason is read;
        // reading through an empty optional is undefined behaviour.
        SCOPED_TRACE(c.frame ? c.frame->reason : std::string("no frame"));
        EXPECT_EQ(close_code_text(c.frame), c.text);
    }
}

// Builds the error of a server that answered the WebSocket upgrade with an HTTP status instead of
// accepting it. Stage and kind stay the same for every caller, so rows differ just in status and
// body.
net::NetError refused(unsigned status, std::string body) {
    net::NetError error;
    error.stage = net::NetStage::Upgrade;
    error.kind = net::NetErrorKind::Refused;
    error.http_status = status;
    error.body = std::move(body);
    return error;
}

TEST(RelayRejectionText, ReadsTheRelaysCodeOnlyForManagedRefusals) {
    struct Case {
        const char* name;
        net::NetError error;
        bool managed;
        EngineError expected;
    };
    // The body is valid JSON with a known code, so its size is the one thing that can make the row
    // fall back to the plain status text. The padding alone exceeds the limit: 38 bytes before it,
    // 8200 of padding and 2 after make 8240, against 8192.
    const std::string big_body = R"({"code":"INSUFFICIENT_BALANCE","pad":")" + std::string(8200, 'x') + R"("})";
    // This error never got an HTTP answer, so it has no status or body to read. Its expected text
    // is put together from stage, kind and detail, even though the row is managed.
    net::NetError timeout;
    timeout.stage = net::NetStage::Connect;
    timeout.kind = net::NetErrorKind::TimedOut;
    timeout.detail = "limit 15000 ms";
    // A known code in a managed refusal selects a specific message. Anything that yields no known
    // code, such as a number, an array, HTML or text after the JSON, gives a network error naming
    // just the HTTP status, without the body. With managed set to false the same 402 body is not
    // interpreted and appears in full in the message.
    const Case cases[] = {
        // The balance's refusal is told apart by its code, so the window can say what stopped it.
        {"balance", refused(402, R"({"code":"INSUFFICIENT_BALANCE"})"), true,
         EngineError::balance_spent("余额不足，请充值后重试")},
        {"balance with other members and white space",
         refused(402, " {\"message\":\"x\", \"code\":\"INSUFFICIENT_BALANCE\"} \n"), true,
         EngineError::balance_spent("余额不足，请充值后重试")},
        {"unauthorized", refused(401, R"({"code":"UNAUTHORIZED"})"), true, protocol_error("登录已失效，请重新登录")},
        {"revoked", refused(401, R"({"code":"SESSION_REVOKED"})"), true, protocol_error("登录已失效，请重新登录")},
        {"capacity", refused(503, R"({"code":"NODE_CAPACITY"})"), true,
         protocol_error("所选翻译节点暂不可用，请稍后重试或选择其他节点")},
        {"draining", refused(503, R"({"code":"NODE_DRAINING"})"), true,
         protocol_error("所选翻译节点暂不可用，请稍后重试或选择其他节点")},
        {"not ready", refused(503, R"({"code":"NODE_NOT_READY"})"), true,
         protocol_error("所选翻译节点暂不可用，请稍后重试或选择其他节点")},
        {"not enabled", refused(403, R"({"code":"NODE_NOT_ENABLED"})"), true,
         protocol_error("此账号尚未开放上海节点，请选择自动或新加坡")},
        {"run conflict", refused(409, R"({"code":"SESSION_RUN_CONFLICT"})"), true,
         protocol_error("上一场翻译仍在结算，请稍后重新开始")},
        {"node conflict", refused(409, R"({"code":"SESSION_NODE_CONFLICT"})"), true,
         protocol_error("上一场翻译仍在结算，请稍后重新开始")},
        {"a numeric code", refused(402, R"({"code":402})"), true, network_error("翻译节点拒绝连接（HTTP 402）")},
        {"an unknown code", refused(402, R"({"code":"SOMETHING_ELSE"})"), true,
         network_error("翻译节点拒绝连接（HTTP 402）")},
        {"a lower-case code", refused(402, R"({"code":"insufficient_balance"})"), true,
         network_error("翻译节点拒绝连接（HTTP 402）")},
        {"a body over 8192 bytes", refused(402, big_body), true, network_error("翻译节点拒绝连接（HTTP 402）")},
        {"an array", refused(402, R"([{"code":"INSUFFICIENT_BALANCE"}])"), true,
         network_error("翻译节点拒绝连接（HTTP 402）")},
        {"not JSON", refused(502, "<html>bad gateway</html>"), true, network_error("翻译节点拒绝连接（HTTP 502）")},
        {"trailing text", refused(402, R"({"code":"INSUFFICIENT_BALANCE"} x)"), true,
         network_error("翻译节点拒绝连接（HTTP 402）")},
        {"no body", refused(500, ""), true, network_error("翻译节点拒绝连接（HTTP 500）")},
        {"a direct connection shows the error itself", refused(402, R"({"code":"INSUFFICIENT_BALANCE"})"), false,
         network_error(R"(WebSocket upgrade refused (status 402): {"code":"INSUFFICIENT_BALANCE"})")},
        {"another kind of error", timeout, true, network_error("connect timed out (limit 15000 ms)")},
    };
    for (const Case& c : cases) {
        // Many rows expect the same text, so the row's name is needed to tell which one failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relay_rejection_text(c.error, c.managed), c.expected);
    }
}

}  // namespace
}  // namespace orvane
