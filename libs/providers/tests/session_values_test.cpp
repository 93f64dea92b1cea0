// The session vocabulary and the pure helpers of the runtime: audio formats, tick plans, the
// JSON helpers, text conversion, the proxy target of a WebSocket URL, the reader's last events.
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/base64.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "orvane/providers/session.hpp"
#include "service_connect.hpp"
#include "session_tasks.hpp"

namespace orvane::detail {
namespace {

using std::chrono::milliseconds;

// The duration and the first rate have to agree with the tick plan that sizes outgoing frames, and
// the second rate with the one stamped on received speech, so a change to these values must be
// matched there.
TEST(SessionAudioFormat, IsFixedPerService) {
    EXPECT_EQ(session_audio_format(ProviderKind::DoubaoAst), (SessionAudioFormat{milliseconds(80), 16000, 16000, 1}));
    EXPECT_EQ(session_audio_format(ProviderKind::GeminiLiveTranslate),
              (SessionAudioFormat{milliseconds(100), 16000, 24000, 1}));
    EXPECT_EQ(session_audio_format(ProviderKind::OpenAiTranslate),
              (SessionAudioFormat{milliseconds(200), 24000, 24000, 1}));
    EXPECT_EQ(session_audio_format(ProviderKind::QwenLiveTranslate),
              (SessionAudioFormat{milliseconds(100), 16000, 24000, 1}));
}

TEST(TickPlan, FollowsTheCloseMessage) {
    // 9600 bytes is 200 ms of 16-bit mono sound at 24000 Hz: 24000 * 2 * 0.2. The other plan holds
    // 16000 * 2 * 0.1 = 3200 bytes for 100 ms.
    EXPECT_EQ(tick_plan_for(R"({"type":"session.close"})"), (TickPlan{9600, milliseconds(200)}));
    // The plan follows from the close text alone, so editing a dialect's close message can also
    // change its frame size and pace.
    EXPECT_EQ(tick_plan_for(R"({"type":"session.finish"})"), (TickPlan{3200, milliseconds(100)}));
    EXPECT_EQ(tick_plan_for(""), (TickPlan{3200, milliseconds(100)}));
    // The match is a case-sensitive substring search: "session.closed" contains "session.close",
    // while the capitalised form does not.
    EXPECT_TRUE(mentions_session_close("xx session.closed"));
    EXPECT_FALSE(mentions_session_close("Session.Close"));
}

TEST(JsonHelpers, AcceptOneDocumentAndReadItsType) {
    // White space may surround the document, but anything else after its end makes the whole text
    // invalid, even a second well-formed document.
    EXPECT_TRUE(json_parse_value(" {\"a\":[1,2]}\r\n\t"));
    EXPECT_FALSE(json_parse_value("{\"a\":1} x"));
    EXPECT_FALSE(json_parse_value("{\"a\":1}{}"));
    EXPECT_FALSE(json_parse_value(""));
    // A message nested 128 levels deep used to be refused.
    EXPECT_TRUE(json_parse_value(std::string(128, '[') + std::string(128, ']')));
    // The enclosing object counts as a level like an array does: 1 + 127 makes 128, the deepest
    // nesting accepted. One more level, 129 in either form, is refused.
    EXPECT_TRUE(json_parse_value("{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}"));
    EXPECT_FALSE(json_parse_value(std::string(129, '[') + std::string(129, ']')));
    EXPECT_FALSE(json_parse_value("{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}"));

    // Text that does not parse, a root that is no object, and a missing or non-string type all
    // give an empty optional, so callers can compare the result with a name directly and need no
    // check first.
    EXPECT_EQ(json_type_field(R"({"type":"session.created","x":1})"), "session.created");
    EXPECT_EQ(json_type_field(R"({"type":5})"), std::nullopt);
    EXPECT_EQ(json_type_field(R"(["type"])"), std::nullopt);
    EXPECT_EQ(json_type_field(R"({"kind":"x"})"), std::nullopt);
    EXPECT_EQ(json_type_field("not json"), std::nullopt);
}

TEST(Utf8, ChecksAndReplacesIllFormedSequences) {
    EXPECT_TRUE(utf8::is_valid("plain \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80"));
    EXPECT_FALSE(utf8::is_valid("\xff"));
    EXPECT_FALSE(utf8::is_valid("\xc0\xaf"));          // overlong
    EXPECT_FALSE(utf8::is_valid("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(utf8::is_valid("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(utf8::is_valid("\xe4\xbd"));          // cut short
    // The literal is split because a hex escape takes every hex digit that follows, so "\xffb"
    // would be read as one oversized escape instead of a byte and the letter b.
    EXPECT_EQ(utf8::to_lossy("a\xff" "b"), "a\xef\xbf\xbd" "b");
    // A sequence cut short becomes one replacement character, not one per byte: E4 BD gives a
    // single EF BF BD, and the x after it survives.
    EXPECT_EQ(utf8::to_lossy("\xe4\xbd" "x"), "\xef\xbf\xbd" "x");
    EXPECT_EQ(utf8::to_lossy("{\"type\":\"x\"}"), "{\"type\":\"x\"}");
}

TEST(WebSocketProxyTarget, DerivesTheLookupAddressAndAuthority) {
    struct Case {
        std::string url;
        std::string lookup;
        std::string authority;
    };
    // The lookup address swaps wss for https and ws for http, drops path and query, and spells out
    // the port, 443 or 80 when the URL has none. An IPv6 host keeps its brackets, which separate
    // it from the port.
    const Case cases[] = {
        {"wss://svc.test/v1/x?model=m", "https://svc.test:443/", "svc.test:443"},
        {"ws://svc.test/v1/x", "http://svc.test:80/", "svc.test:80"},
        {"wss://svc.test:8443/", "https://svc.test:8443/", "svc.test:8443"},
        {"wss://[2001:db8::1]/x", "https://[2001:db8::1]:443/", "[2001:db8::1]:443"},
        {"wss://10.1.2.3:9000", "https://10.1.2.3:9000/", "10.1.2.3:9000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = websocket_proxy_target(c.url);
        // The assertion must come before the target is dereferenced; a failure leaves the test, so
        // later rows do not run.
        ASSERT_TRUE(target) << target.error().display();
        EXPECT_EQ(target->lookup_uri, c.lookup);
        EXPECT_EQ(target->authority, c.authority);
    }
    struct Bad {
        std::string url;
        std::string text;
    };
    // The scheme is compared by case, so upper-case WSS is refused just like https. An empty host
    // and a malformed one give different texts.
    const Bad bad[] = {
        {"https://svc.test/", "unsupported WebSocket scheme"},
        {"WSS://svc.test/", "unsupported WebSocket scheme"},
        {"wss:///path", "missing WebSocket host"},
        {"wss://", "missing WebSocket host"},
        {"wss://bad host/", "invalid WebSocket host"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.url);
        const auto target = websocket_proxy_target(b.url);
        ASSERT_FALSE(target);
        EXPECT_EQ(target.error(), protocol_error(b.text));
    }
}

// A code of 0 stands for a close frame that carried no code.
net::NetError read_error(net::NetErrorKind kind, std::uint16_t code = 0, std::string detail = {}) {
    net::NetError error;
    error.stage = net::NetStage::Read;
    error.kind = kind;
    error.close_code = code;
    error.detail = std::move(detail);
    return error;
}

TEST(SocketEndEvent, EndsEveryReaderWithOneLastEvent) {
    using Kind = net::NetErrorKind;
    struct Case {
        const char* name;
        net::NetError error;
        bool closing;
        ProviderEvent event;
    };
    // The closing flag turns a peer's close or an end of stream into a normal end, and it outranks
    // the balance reason. It does not hide a failed read, which stays a lost connection. A close
    // from this side ends normally either way.
    const Case cases[] = {
        {"close frame while running", read_error(Kind::PeerClosed, 1008, "INSUFFICIENT_BALANCE"), false,
         ProviderEvent::balance_spent("余额不足，翻译已停止，请充值后重试")},
        {"close frame after mark_closing", read_error(Kind::PeerClosed, 1008, "INSUFFICIENT_BALANCE"), true,
         ProviderEvent::ended()},
        {"close frame with another reason", read_error(Kind::PeerClosed, 1011, "boom"), false,
         ProviderEvent::connection_lost("翻译服务连接已关闭（代码 1011）")},
        {"close frame without payload", read_error(Kind::PeerClosed, 0), false,
         ProviderEvent::connection_lost("翻译服务连接已中断")},
        {"end of stream while running", read_error(Kind::EndOfStream), false,
         ProviderEvent::connection_lost("翻译服务连接已中断")},
        {"end of stream after mark_closing", read_error(Kind::EndOfStream), true, ProviderEvent::ended()},
        {"closed from this side", read_error(Kind::Closed), false, ProviderEvent::ended()},
        {"closed from this side after mark_closing", read_error(Kind::Closed), true, ProviderEvent::ended()},
        {"a failed read", read_error(Kind::Failed, 0, "Broken pipe"), false, ProviderEvent::connection_lost("socket read failed")},
        {"a failed read after mark_closing", read_error(Kind::TooLarge), true,
         ProviderEvent::connection_lost("socket read failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(socket_end_event(c.error, c.closing), c.event) << socket_end_event(c.error, c.closing).describe();
    }
    // The optional third argument replaces the default text for a failed read.
    EXPECT_EQ(socket_end_event(read_error(Kind::Failed), false, "doubao read failed"),
              ProviderEvent::connection_lost("doubao read failed"));
}

TEST(RedactServiceError, RemovesTheSecretAndTheKnownMarkers) {
    // Each occurrence of the secret is replaced, not just the first.
    EXPECT_EQ(redact_service_error("invalid key sk-123 (sk-123)", std::string("sk-123")),
              "invalid key <redacted> (<redacted>)");
    // With no secret known, the token is still found by the Bearer marker before it.
    EXPECT_EQ(redact_service_error("Authorization: Bearer tok-9 refused", std::nullopt),
              "Authorization: Bearer <redacted> refused");
    // A secret that is present but empty must leave the text alone, although an empty string
    // matches at every position.
    EXPECT_EQ(redact_service_error("nothing secret", std::string()), "nothing secret");
}

// A service that splits a 16-bit sample between two messages must not shift every later sample
// by a byte: the engine plays each chunk as whole samples.
TEST(JsonReaderEvent, KeepsSpeechInWholeSamplesAcrossMessages) {
    struct Service {
        const char* name;
        std::optional<ProviderEvent> (*parse)(std::string_view);
        std::string (*message)(const std::string& base64);
        std::uint32_t rate;
    };
    const Service services[] = {
        {"openai", parse_openai_event,
         [](const std::string& b) { return R"({"type":"session.output_audio.delta","delta":")" + b + R"("})"; },
         24000},
        {"qwen", parse_qwen_event,
         [](const std::string& b) { return R"({"type":"response.audio.delta","delta":")" + b + R"("})"; }, 24000},
        {"gemini", parse_gemini_event,
         [](const std::string& b) {
             return R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"data":")" + b + R"("}}]}}})";
         },
         24000},
    };
    // Payload sizes of successive messages; the bytes rise 0, 1, 2, ... across all of them.
    const std::size_t sizes[] = {3, 1, 0, 5, 2, 1, 4};
    for (const Service& service : services) {
        SCOPED_TRACE(service.name);
        // The state carries an odd byte from one message to the next, so each service needs a
        // fresh one.
        JsonReaderState state;
        std::vector<std::uint8_t> sent;
        std::vector<std::uint8_t> delivered;
        // Running totals are 3, 4, 4, 9, 11, 12 and 16 bytes, and the chunks delivered are 2, 2,
        // 0, 4, 2, 2 and 4. The fifth message joins the held byte to its two, delivers one sample
        // and holds a byte again.
        for (const std::size_t size : sizes) {
            std::vector<std::uint8_t> payload;
            for (std::size_t i = 0; i < size; ++i) payload.push_back(static_cast<std::uint8_t>(sent.size() + i));
            sent.insert(sent.end(), payload.begin(), payload.end());
            const auto event = json_reader_event(state, service.parse(service.message(base64_encode(payload))),
                                                 service.rate, SessionSecret());
            // An empty payload must still yield an audio event, here with a chunk of no bytes.
            ASSERT_TRUE(event.has_value());
            const auto* audio = event->get_if<ProviderEvent::Audio>();
            ASSERT_NE(audio, nullptr) << event->describe();
            EXPECT_EQ(audio->chunk.size_bytes() % 2, 0u);
            EXPECT_EQ(audio->chunk.sample_rate, service.rate);
            EXPECT_EQ(audio->chunk.channels, 1);
            delivered.insert(delivered.end(), audio->chunk.bytes().begin(), audio->chunk.bytes().end());
            // A byte is held exactly while the total sent so far is odd.
            EXPECT_EQ(state.carry.holds_byte(), sent.size() % 2 == 1);
        }
        // 16 bytes sent: all delivered, in order.
        EXPECT_EQ(delivered, sent);
    }
}

TEST(JsonReaderEvent, RedactsErrorsAndPassesOtherEventsOn) {
    JsonReaderState state;
    EXPECT_EQ(json_reader_event(state, ProviderEvent::error("bad key sk-9"), 24000, SessionSecret("sk-9")),
              ProviderEvent::error("bad key <redacted>"));
    const auto transcript = ProviderEvent::transcript("hello", true, TranscriptPhase::Final);
    EXPECT_EQ(json_reader_event(state, transcript, 24000, SessionSecret()), transcript);
    EXPECT_EQ(json_reader_event(state, std::nullopt, 24000, SessionSecret()), std::nullopt);
    // Events without audio leave the carry untouched, so they can arrive between two halves of a
    // sample.
    EXPECT_FALSE(state.carry.holds_byte());
}

}  // namespace
}  // namespace orvane::detail
