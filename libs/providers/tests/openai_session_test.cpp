// The OpenAI realtime translations session: its messages byte for byte, the reading of the
// service's messages (also from garbage), the start's checks, and whole sessions against the
// fake service on the built-in host.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_service_test_support.hpp"
#include "orvane/core/base64.hpp"
#include "orvane/fakes/fake_openai.hpp"
#include "orvane/providers/openai_session.hpp"

namespace orvane::test {
namespace {

using fakes::FakeOpenAiService;
using fakes::WsAction;

// These strings pin the exact bytes sent: no spaces, and object keys in alphabetical order, so
// "session" stands before "type". A serialiser that kept insertion order or added blanks would
// fail here.
TEST(OpenAiMessages, AreTheCompactSortedJsonTheServiceExpects) {
    EXPECT_EQ(openai_session_update("de").dump(), R"({"session":{"audio":{"output":{"language":"de"}}},"type":"session.update"})");
    EXPECT_EQ(openai_session_close().dump(), R"({"type":"session.close"})");
    EXPECT_EQ(openai_endpoint(), "wss://api.openai.com/v1/realtime/translations?model=gpt-realtime-translate");

    // Five bytes make one full base64 group and one padded one: 00 01 FF gives "AAH/" and 7F 80
    // gives "f4A=". The slash must stay unescaped in the JSON text.
    const std::vector<std::uint8_t> pcm = {0x00, 0x01, 0xFF, 0x7F, 0x80};
    EXPECT_EQ(openai_audio_frame(pcm), R"({"audio":"AAH/f4A=","type":"session.input_audio_buffer.append"})");
    // The hand-built frame is the JSON value's own serialisation, for every remainder of 3.
    for (std::size_t length : {0u, 1u, 2u, 3u, 9600u}) {
        SCOPED_TRACE(length);
        // The lengths leave the remainders 0, 1, 2, 0 and 0 when divided by 3, so both padding
        // forms and none occur. Length 0 covers an empty audio text, and 9600 is the size of a
        // real frame.
        const auto bytes = rising(length);
        EXPECT_EQ(openai_audio_frame(bytes), openai_audio_append(base64_encode(bytes)).dump());
    }
}

TEST(OpenAiMessages, TargetLanguagesAndModelNames) {
    for (const std::string_view code : kOpenAiTargetLanguages) EXPECT_TRUE(is_openai_target_language(code)) << code;
    // Matching is exact: upper case, a region or script suffix, a lone first letter and a longer
    // code are all refused, and so is the empty text.
    for (const char* code : {"EN", "en-US", "zh-Hans", "yue", "", "e", "eng"}) {
        EXPECT_FALSE(is_openai_target_language(code)) << code;
    }
    EXPECT_TRUE(names_openai_conversation_model("wss://x/v1/realtime?model=gpt-realtime-2.1"));
    EXPECT_TRUE(names_openai_conversation_model("wss://x/v1/realtime?model=gpt-live-10"));
    // The session's own URL names "gpt-realtime-translate", which shares the start "gpt-realtime"
    // with a refused model. A test on that prefix alone would turn away the default endpoint.
    EXPECT_FALSE(names_openai_conversation_model(openai_endpoint()));
}

// State 0 waits for "session.created", state 1 for "session.updated", and 2 is reached once both
// have come in that order. A message that doesn't fit the current state leaves it as it is, and so
// does an error.
TEST(OpenAiMessages, HandshakeStepsMoveOnlyInOrderAndStopAtAnError) {
    struct Case {
        const char* name;
        std::uint8_t state;
        std::string text;
        std::uint8_t next;
        std::optional<std::string> error;
    };
    // An error is handed back as the whole frame, not just its inner message, so the same text
    // serves as input and as expected result.
    const std::string error = R"({"error":{"message":"bad"},"type":"error"})";
    const Case cases[] = {
        {"created in state 0", 0, R"({"type":"session.created"})", 1, std::nullopt},
        {"updated before created", 0, R"({"type":"session.updated"})", 0, std::nullopt},
        {"a second created", 1, R"({"type":"session.created"})", 1, std::nullopt},
        {"updated in state 1", 1, R"({"type":"session.updated"})", 2, std::nullopt},
        {"error in state 0", 0, error, 0, error},
        {"error in state 1", 1, error, 1, error},
        {"no type", 1, R"({"session":{}})", 1, std::nullopt},
        {"type not a text", 1, R"({"type":7})", 1, std::nullopt},
        {"not JSON", 1, "session.updated", 1, std::nullopt},
        {"error as a word only", 1, R"({"type":"session.updated.error"})", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step changes the state through its argument, so each case works on a copy and the
        // row keeps its starting value.
        std::uint8_t state = c.state;
        EXPECT_EQ(openai_handshake_step(state, c.text), c.error);
        EXPECT_EQ(state, c.next);
    }
}

TEST(OpenAiEvents, EachServiceMessageGivesItsEvent) {
    const std::vector<std::uint8_t> pcm = rising(4800);
    // The parser doesn't know the sample rate, so its audio carries rate 0 and one channel; the
    // session puts in 24000 later. Audio with a missing or undecodable delta still gives an event,
    // with no bytes in it, whereas empty or missing transcript text gives none.
    const auto audio = [](std::vector<std::uint8_t> bytes) { return ProviderEvent::audio(AudioChunk::from_bytes(std::move(bytes), 0, 1)); };
    struct Case {
        const char* name;
        std::string text;
        std::optional<ProviderEvent> event;
    };
    const std::string error = R"({"error":{"message":"quota"},"type":"error"})";
    const Case cases[] = {
        {"error", error, ProviderEvent::error(error)},
        {"closed", R"({"type":"session.closed"})", ProviderEvent::closed()},
        {"audio", FakeOpenAiService::output_audio_delta(pcm), audio(pcm)},
        {"audio that is not base64", R"({"delta":"%%%","type":"session.output_audio.delta"})", audio({})},
        {"audio without delta", R"({"type":"session.output_audio.delta"})", audio({})},
        {"audio with a number delta", R"({"delta":5,"type":"session.output_audio.delta"})", audio({})},
        {"source text", FakeOpenAiService::input_transcript_delta("Guten"),
         ProviderEvent::transcript("Guten", false, TranscriptPhase::Increment)},
        {"translated text", FakeOpenAiService::output_transcript_delta("Good"),
         ProviderEvent::transcript("Good", true, TranscriptPhase::Increment)},
        {"empty text", R"({"delta":"","type":"session.input_transcript.delta"})", std::nullopt},
        {"text without delta", R"({"type":"session.output_transcript.delta"})", std::nullopt},
        {"no type", R"({"delta":"x"})", std::nullopt},
        {"type in another case", R"({"type":"Session.Closed"})", std::nullopt},
        {"an unknown type", R"({"type":"session.updated"})", std::nullopt},
        {"usage is not reported", R"({"type":"response.done","response":{"usage":{"total_tokens":5}}})", std::nullopt},
        {"a repeated type", R"({"type":"error","type":"session.closed"})", std::nullopt},
        {"not an object", R"(["error"])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent event compares equal to std::nullopt, so one comparison covers both the rows
        // with an event and those without.
        const auto event = parse_openai_event(c.text);
        EXPECT_EQ(event, c.event) << (event ? event->describe() : "no event");
    }
}

// Random bytes, random JSON-ish text and every truncation of real messages: no crash, and no
// event from anything that is not a whole message.
TEST(OpenAiEvents, GarbageAndTruncatedFramesGiveNoEvent) {
    // The fixed seed makes every run try the same texts, so a failure can be repeated. The numbers
    // are reduced with % because the standard fixes mt19937's output but not that of its
    // distributions.
    std::mt19937 random(20240607);
    // The letters leave out i and r, so neither "session" nor "error" can be spelled out plainly.
    // That matters when adding letters: a text that happened to be a whole message would rightly
    // give an event.
    const std::string alphabet = R"({}[]":,.\ abcdelnopstuy0123456789-)";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 64, '\0');
        // Even rounds use arbitrary byte values, which may be invalid UTF-8 or contain NUL; odd
        // rounds use JSON punctuation, to get further into the parser.
        for (char& c : text) c = i % 2 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        ASSERT_EQ(parse_openai_event(text), std::nullopt) << testing::PrintToString(text);
    }
    // One message for each kind of event the parser reports: audio, source text, translated text,
    // error and closed.
    const std::string messages[] = {
        FakeOpenAiService::output_audio_delta(rising(300)), FakeOpenAiService::input_transcript_delta("Hallo"),
        FakeOpenAiService::output_transcript_delta("Hello"), FakeOpenAiService::error("bad"),
        FakeOpenAiService::session_closed()};
    for (const std::string& message : messages) {
        // The whole message must give an event first; otherwise the cuts below would pass without
        // proving anything.
        ASSERT_TRUE(parse_openai_event(message)) << message;
        // The cuts run from the empty text to the message without its last byte, so even a frame
        // lacking just the closing brace must give nothing.
        for (std::size_t length = 0; length < message.size(); ++length) {
            ASSERT_EQ(parse_openai_event(std::string_view(message).substr(0, length)), std::nullopt)
                << message.substr(0, length);
        }
    }
}

// The host handed to the base goes into both the certificate and the resolve override, so the
// session's real URL leads to the local server and passes the TLS name check.
class OpenAiSession : public JsonServiceBench {
protected:
    OpenAiSession() : JsonServiceBench({std::string(kOpenAiApiHost)}) {}

    // Without a key the field stays empty, which the missing-key and relay cases depend on.
    std::unique_ptr<ProviderSession> open_with(std::optional<std::string> key, SessionOptions options = {}) {
        ProviderKeys keys;
        keys.openai = std::move(key);
        return open(ProviderKind::OpenAiTranslate, keys, options);
    }

    // As a member of the derived class it is built after the base's server_, which it is given,
    // and destroyed before it.
    FakeOpenAiService service_{server_, fakes::FakeOpenAiOptions{.api_key = "sk-test-1"}};
};

TEST_F(OpenAiSession, RefusalsBeforeConnectingCarryTheirTexts) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> endpoint;
        std::string target;
        EngineError error;
    };
    // The rows also fix the order of the checks: "yue" without a key gets the language error, and
    // a conversation model without a key gets the model error, so the key is looked at last.
    const Case cases[] = {
        {"upper-case code", "sk-test-1", std::nullopt, "EN", protocol_error("unsupported openai target EN")},
        {"region code", "sk-test-1", std::nullopt, "en-US", protocol_error("unsupported openai target en-US")},
        {"script code", "sk-test-1", std::nullopt, "zh-Hans", protocol_error("unsupported openai target zh-Hans")},
        {"unsupported language", std::nullopt, std::nullopt, "yue", protocol_error("unsupported openai target yue")},
        {"no key", std::nullopt, std::nullopt, "de", EngineError::missing_api_key(ProviderKind::OpenAiTranslate)},
        // The model test comes first: no key needed to be told.
        {"conversation model", std::nullopt, "wss://api.openai.com/v1/realtime?model=gpt-realtime-2.1", "de",
         protocol_error("not the translation model")},
        {"live model", "sk-test-1", "wss://api.openai.com/v1/realtime?model=gpt-live-10", "de",
         protocol_error("not the translation model")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each start takes the channel's only sender, and a second start on the same channel would
        // panic.
        reset_events();
        SessionOptions options;
        options.endpoint_override = c.endpoint;
        auto session = open_with(c.key, options);
        // A refusal comes back as the start's value and can be compared; the bench panics instead
        // when the task doesn't finish in time or yields no result.
        EXPECT_EQ(start(*session, {c.target, "zh", false}), fail(c.error));
    }
    EXPECT_EQ(EngineError::missing_api_key(ProviderKind::OpenAiTranslate).display(), "missing api key for OpenAiTranslate");
    // Counted over all the cases. The overridden endpoints use the built-in host too, so a session
    // that connected before checking would reach this server and show up here.
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

TEST_F(OpenAiSession, TranslatesEndToEndAndClosesWithSessionClose) {
    auto session = open_with("sk-test-1");
    const auto format = start(*session, {"de", "en", false});
    ASSERT_TRUE(format) << format.error().display();
    // 200 ms at 24000 Hz is 4800 samples; with one channel of two bytes each that makes the
    // 9600-byte frame used below.
    EXPECT_EQ(*format, (SessionAudioFormat{std::chrono::milliseconds(200), 24000, 24000, 1}));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/realtime/translations?model=gpt-realtime-translate");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test-1");
    EXPECT_EQ(requests[0].header("X-Orvane-Mode"), std::nullopt);
    // Waiting first makes sure there is a message for front() to read. That it is the front one
    // also shows that no audio went out before the update.
    ASSERT_TRUE(service_.wait_for_kind("session.update", kGenerous));
    EXPECT_EQ(service_.received().front().text,
              R"({"session":{"audio":{"output":{"language":"de"}}},"type":"session.update"})");

    // 24 kHz audio leaves in 9600-byte (200 ms) frames, in order; a partial frame waits.
    EXPECT_EQ(session->send_audio(chunk(rising(6000), 16000)), fail(EngineError::sample_rate(16000, 24000)));
    // These 6000 bytes are less than a frame, so nothing can leave yet. Bytes kept from the
    // refused 16 kHz chunk would shift every frame after them.
    ASSERT_TRUE(session->send_audio(chunk(rising(6000), 24000)));
    // The pattern carries on at offset 6000, so both chunks read as one run of 20000 bytes: two
    // frames of 9600 and a rest of 800.
    ASSERT_TRUE(session->send_audio(chunk(rising(14000, 6000), 24000)));
    ASSERT_TRUE(eventually([&] {
        const auto frames = service_.appended_audio();
        // Silence frames may arrive in between while the test waits, so only frames with sound are
        // counted.
        return std::count_if(frames.begin(), frames.end(), [](const fakes::ReceivedAudio& f) { return !f.silent; }) >= 2;
    }));
    std::vector<fakes::ReceivedAudio> sound;
    for (auto& frame : service_.appended_audio()) {
        if (!frame.silent) sound.push_back(std::move(frame));
    }
    // Exactly two: the 800 bytes left over must not have gone out as a short or padded third
    // frame.
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_EQ(sound[0].pcm, rising(9600));
    EXPECT_EQ(sound[1].pcm, rising(9600, 9600));

    // Without audio the service is kept fed: one 9600-byte silence frame per 200 ms.
    ASSERT_TRUE(eventually([&] {
        const auto frames = service_.appended_audio();
        return std::count_if(frames.begin(), frames.end(), [](const fakes::ReceivedAudio& f) { return f.silent; }) >= 3;
    }));
    std::vector<Clock::time_point> silence_at;
    for (const auto& frame : service_.appended_audio()) {
        if (!frame.silent) continue;
        EXPECT_EQ(frame.pcm.size(), 9600u);
        silence_at.push_back(frame.at);
    }
    // The limit is 150 ms rather than 200 because the times are taken on arrival, where the
    // spacing can shrink a little.
    for (std::size_t i = 1; i < silence_at.size(); ++i) EXPECT_GE(silence_at[i] - silence_at[i - 1], 150ms);

    // The service's messages become the engine's events, in order, audio stamped 24 kHz mono.
    const auto translated = rising(4800, 17);
    ASSERT_TRUE(service_.send(FakeOpenAiService::input_transcript_delta("Hallo ")));
    ASSERT_TRUE(service_.send(FakeOpenAiService::output_audio_delta(translated)));
    // This message must give no event. Four messages are sent but three events expected, so an
    // event from this one would take the place of the "Hello" increment.
    ASSERT_TRUE(service_.send(R"({"type":"session.output_transcript.done","transcript":"Hello"})"));
    ASSERT_TRUE(service_.send(FakeOpenAiService::output_transcript_delta("Hello")));
    const std::vector<ProviderEvent> expected = {
        ProviderEvent::transcript("Hallo ", false, TranscriptPhase::Increment),
        ProviderEvent::audio(AudioChunk::from_bytes(translated, 24000, 1)),
        ProviderEvent::transcript("Hello", true, TranscriptPhase::Increment),
    };
    std::vector<ProviderEvent> events;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto event = next_event();
        ASSERT_TRUE(event) << describe_all(events);
        events.push_back(std::move(*event));
    }
    EXPECT_EQ(events, expected) << describe_all(events);

    // A normal stop: "session.close" goes out, the service's "session.closed" ends the session.
    session->mark_closing();
    // The refusal comes at once, without waiting for the service's answer. A whole frame is
    // offered, so it can't be mistaken for audio held back as incomplete.
    EXPECT_EQ(session->send_audio(chunk(rising(9600), 24000)), fail(protocol_error("provider session already closed")));
    const auto last = next_event();
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, ProviderEvent::closed()) << last->describe();
    // True only when the channel is closed; a timeout or one more event would both give false.
    EXPECT_TRUE(events_ended());
    // Nothing may follow "session.close", not even a keep-alive silence.
    EXPECT_EQ(service_.kinds().back(), "session.close");
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
}

// The service's error texts used to reach the engine with the personal key in them.
TEST_F(OpenAiSession, ErrorFramesReachTheEngineWithoutTheKey) {
    auto session = open_with("sk-test-1");
    ASSERT_TRUE(start(*session, {"ja", std::nullopt, false}));
    // The key appears twice, bare and after "Bearer", so replacing only the first occurrence or
    // only the header form would fail.
    ASSERT_TRUE(service_.send(FakeOpenAiService::error("key sk-test-1 is over quota; Authorization: Bearer sk-test-1")));
    const auto event = next_event();
    ASSERT_TRUE(event);
    const auto* error = event->get_if<ProviderEvent::Error>();
    ASSERT_NE(error, nullptr) << event->describe();
    EXPECT_EQ(error->text, R"({"error":{"code":"server_error","message":"key <redacted> is over quota; Authorization: Bearer <redacted>","type":"server_error"},"type":"error"})");
    // Nobody called mark_closing here: the error frame alone ends the session.
    EXPECT_TRUE(events_ended());
}

TEST_F(OpenAiSession, HandshakeFailuresEndTheStart) {
    // An error in answer to the update fails the start with the (redacted) frame.
    service_.set_script(fakes::JsonServiceScript{
        {WsAction::text(FakeOpenAiService::session_created())},
        [](const fakes::JsonServiceMessage& message) {
            std::vector<WsAction> answer;
            // Since "session.created" has gone out before, this error meets the handshake in state
            // 1, waiting for "session.updated".
            if (message.kind == "session.update") answer.push_back(WsAction::text(FakeOpenAiService::error("no sk-test-1")));
            return answer;
        },
        {}});
    auto refused = open_with("sk-test-1");
    EXPECT_EQ(start(*refused, {"de", std::nullopt, false}),
              fail(protocol_error(R"({"error":{"code":"server_error","message":"no <redacted>","type":"server_error"},"type":"error"})")));

    // A premature "session.updated" and a second "session.created" are ignored; the close
    // that follows ends the start with the user's text.
    service_.set_script(fakes::JsonServiceScript{
        {WsAction::text(R"({"type":"session.updated"})"), WsAction::text(FakeOpenAiService::session_created()),
         WsAction::text(FakeOpenAiService::session_created()), WsAction::close(1011, "")},
        {},
        {}});
    reset_events();
    auto closed = open_with("sk-test-1");
    // The early "updated" leaves state 0, the first "created" moves it to 1 and the second changes
    // nothing, so the start is still waiting when the close arrives. Its code, 1011, appears in
    // the text.
    EXPECT_EQ(start(*closed, {"de", std::nullopt, false}), fail(network_error("翻译服务连接已关闭（代码 1011）")));

    // A wrong key: the service's refusal as the connection error.
    service_.set_options(fakes::FakeOpenAiOptions{.api_key = "sk-test-1"});
    reset_events();
    auto wrong = open_with("sk-wrong");
    const auto result = start(*wrong, {"de", std::nullopt, false});
    ASSERT_FALSE(result);
    EXPECT_TRUE(is_network_error(result.error()));
    // Only the error's kind and the status within its text are checked, so the rest of the wording
    // may change.
    EXPECT_NE(result.error().display().find("status 401"), std::string::npos) << result.error().display();
}

TEST_F(OpenAiSession, TheRelayGetsItsHeadersAndNeitherKeyNorOverrideIsConsulted) {
    SessionOptions options;
    // A conversation-model override would be refused without the relay.
    options.endpoint_override = "wss://api.openai.com/v1/realtime?model=gpt-realtime-2.1";
    // The relay URL keeps the built-in host, since the bench's certificate and resolve override
    // cover no other.
    options.relay = RelayOptions{"wss://api.openai.com/v1/proxy/openai/v1/realtime/translations", "tok-9", std::nullopt,
                                 "meeting", Direction::Speak};
    // The relay path is not the fake's: the upgrade is answered 404, which shows what was asked.
    auto session = open_with(std::nullopt, options);
    const auto result = start(*session, {"de", std::nullopt, false});
    ASSERT_FALSE(result);
    // Getting as far as an HTTP answer proves the point: a check of the key or of the override
    // would have failed the start earlier, with a different error.
    EXPECT_EQ(result.error(), network_error("翻译节点拒绝连接（HTTP 404）"));
    const auto request = server_.requests().back();
    EXPECT_EQ(request.target, "/v1/proxy/openai/v1/realtime/translations");
    // The relay's token takes the place of the service key in this header.
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(request.header("X-Orvane-Direction"), "speak");
    EXPECT_EQ(request.header("X-Orvane-Mode"), "meeting");
}

}  // namespace
}  // namespace orvane::test
