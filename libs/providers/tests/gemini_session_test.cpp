// The Gemini Live session: the key in the URL, its messages byte for byte, the setup's answer,
// the reading of the service's messages (also from garbage), and whole sessions against the
// fake service on the built-in host.
#include <random>
#include <string>
#include <vector>

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include "json_service_test_support.hpp"
#include "orvane/core/base64.hpp"
#include "orvane/fakes/fake_gemini.hpp"
#include "orvane/providers/gemini_session.hpp"

namespace orvane::test {
namespace {

using fakes::FakeGeminiService;
using fakes::WsAction;

// The first tests call the message, endpoint and parsing functions directly and compare exact
// strings or values, with no session involved. The later ones open a session through the fixture
// and compare what the fake service recorded with the results and events the session gave. They
// share one fake, whose options and script are replaced between starts, and a test that starts
// several sessions calls reset_events() between them. The fake and the client are given the same
// key unless a test is about the key.
const std::string kGeminiKey = "AIza-test_key.1";

TEST(GeminiMessages, AreTheCompactSortedJsonTheServiceExpects) {
    // The keys stand in alphabetical order at each level and there are no blanks, which is what
    // makes a plain string comparison possible.
    EXPECT_EQ(gemini_setup("zh-Hans").dump(),
              R"({"setup":{"generationConfig":{"responseModalities":["AUDIO"]},"inputAudioTranscription":{},)"
              R"("model":"models/gemini-3.5-live-translate-preview","outputAudioTranscription":{},)"
              R"("translationConfig":{"echoTargetLanguage":false,"targetLanguageCode":"zh-Hans"}}})");
    // Five bytes show both a full base64 group and a padded one: 00 01 FF becomes "AAH/", and 7F
    // 80 becomes "f4A=". The slash must stay unescaped in the JSON.
    EXPECT_EQ(gemini_realtime_input(std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0x7F, 0x80}),
              R"({"realtimeInput":{"audio":{"data":"AAH/f4A=","mimeType":"audio/pcm;rate=16000"}}})");
    // Lengths 0, 1 and 2 cover no padding, two padding signs and one. 3200 bytes is the size of a
    // real frame: 100 ms of 16-bit mono at 16000 Hz.
    for (std::size_t length : {0u, 1u, 2u, 3200u}) {
        SCOPED_TRACE(length);
        const auto bytes = rising(length);
        json::Value expected;
        expected["realtimeInput"]["audio"]["data"] = base64_encode(bytes);
        expected["realtimeInput"]["audio"]["mimeType"] = "audio/pcm;rate=16000";
        EXPECT_EQ(gemini_realtime_input(bytes), expected.dump());
    }
    // Letters, digits, '-', '_' and '.' need no escape, so this key appears in the URL as written.
    // The whole-session test relies on that when it compares the request target.
    EXPECT_EQ(gemini_endpoint(kGeminiKey),
              "wss://generativelanguage.googleapis.com/ws/"
              "google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent?key=AIza-test_key.1");
}

// Keys used to go into the URL as they were, so '&', '#' or '%' changed its meaning.
TEST(GeminiMessages, AnyKeyKeepsTheUrlIntact) {
    // "100%25" already looks escaped and must still come back as those six characters. The last
    // key holds a NUL in the middle; its explicit length of 3 keeps the 'b' that a plain
    // conversion from the literal would lose.
    const std::string keys[] = {"a&alt=sse", "a#fragment", "100%25", "a b+c=d/e?f", "ключ", std::string("a\0b", 3)};
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        const std::string url = gemini_endpoint(key);
        const auto parsed = boost::urls::parse_uri(url);
        ASSERT_TRUE(parsed) << url;
        EXPECT_EQ(parsed->encoded_path(), kGeminiEndpointPath);
        EXPECT_FALSE(parsed->has_fragment()) << url;
        // A single parameter shows that no '&' in the key began a second one. The check after it
        // decodes the query and must find the key's original bytes.
        EXPECT_EQ(parsed->params().size(), 1u) << url;
        EXPECT_EQ(FakeGeminiService::query_key(parsed->encoded_resource()), key);
    }
    // A blank becomes %20 and not '+', and '~' passes as it is.
    EXPECT_EQ(gemini_query_key("a&b#c%d e~f"), "a%26b%23c%25d%20e~f");
}

// Codes are matched exactly, capitals included, and nothing falls back to a shorter code: "en"
// passes but "en-US" does not, and "zh-Hans" passes but neither "zh-hans" nor "zh" does.
TEST(GeminiMessages, TargetLanguages) {
    for (const char* code : {"en", "zh-Hans", "zh-Hant", "pt-BR", "pt-PT", "fil", "no", "nb", "zu"}) {
        EXPECT_TRUE(is_gemini_target_language(code)) << code;
    }
    for (const char* code : {"zh", "pt", "yue", "EN", "en-US", "cmn-CN", "zh-hans", ""}) {
        EXPECT_FALSE(is_gemini_target_language(code)) << code;
    }
}

// Before its answer the service sends nothing but a refusal: any text holding "error" is one,
// JSON or not, and "setupComplete" wins over it.
TEST(GeminiMessages, TheSetupAnswerAndTheTextsThatRefuseIt) {
    struct Case {
        const char* name;
        std::string text;
        GeminiSetupReply reply;
    };
    // The two words are looked for in different ways. "setupComplete" counts only as a top-level
    // key of valid JSON, so it is missed when nested or in plain text. "error" is searched in the
    // raw text with its case, so "errorCount" refuses the setup while "ERROR" does not.
    const Case cases[] = {
        {"complete", R"({"setupComplete":{}})", GeminiSetupReply::Complete},
        {"complete with any value", R"({"setupComplete":null,"note":"error"})", GeminiSetupReply::Complete},
        {"complete beside an error", R"({"error":{"code":1},"setupComplete":{}})", GeminiSetupReply::Complete},
        {"error object", R"({"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}})", GeminiSetupReply::Refused},
        {"error null", R"({"error":null})", GeminiSetupReply::Refused},
        {"the word in a value", R"({"serverContent":{"outputTranscription":{"text":"error"}}})", GeminiSetupReply::Refused},
        {"the word inside a key", R"({"errorCount":2})", GeminiSetupReply::Refused},
        {"plain text", "internal error", GeminiSetupReply::Refused},
        {"not an object", R"(["error"])", GeminiSetupReply::Refused},
        {"complete in a text that is no JSON", R"(setupComplete error)", GeminiSetupReply::Refused},
        {"capitals are no error", R"({"status":"ERROR","note":"Error"})", GeminiSetupReply::Ignored},
        {"no JSON and no error", "keep-alive", GeminiSetupReply::Ignored},
        {"complete nested deeper", R"({"serverContent":{"setupComplete":{}}})", GeminiSetupReply::Ignored},
        {"empty", "", GeminiSetupReply::Ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_gemini_setup_reply(c.text), c.reply);
    }
}

// The order is goAway, source text, translation text, then the audio of the first part. The first
// rule that yields something ends the search, and the rest of the message is dropped: with "a" as
// source and "b" as translation, only "a" comes out.
TEST(GeminiEvents, TheFirstMatchingRuleGivesTheOnlyEvent) {
    const auto pcm = rising(4800);
    // Shared by the cases that put audio behind something else: after a transcription, and as the
    // second part, where it must not be picked up.
    const std::string audio_part = R"({"inlineData":{"data":")" + base64_encode(pcm) + R"("}})";
    struct Case {
        const char* name;
        std::string text;
        std::optional<ProviderEvent> event;
    };
    // goAway is searched in the raw text together with its quotes, so it is found even outside
    // JSON, while a transcription that merely says the word stays a transcription. Audio comes out
    // with rate 0 at this level; the whole-session test sees 24000 on the same kind of message.
    // Empty data is an empty chunk, but a lone "A" is no valid base64 and gives no event.
    const Case cases[] = {
        {"go away", FakeGeminiService::go_away(), ProviderEvent::usage_unavailable("goAway")},
        {"go away beside a transcription",
         R"({"goAway":{},"serverContent":{"inputTranscription":{"text":"hi"}}})", ProviderEvent::usage_unavailable("goAway")},
        {"go away in a text that is no JSON", R"(closing soon: "goAway")", ProviderEvent::usage_unavailable("goAway")},
        {"go away without its quotes", R"({"serverContent":{"outputTranscription":{"text":"goAway now"}}})",
         ProviderEvent::transcript("goAway now", true, TranscriptPhase::Final)},
        {"source", FakeGeminiService::input_transcription("Hola"), ProviderEvent::transcript("Hola", false, TranscriptPhase::Final)},
        {"translation", FakeGeminiService::output_transcription("Hello"),
         ProviderEvent::transcript("Hello", true, TranscriptPhase::Final)},
        {"both sides: source first",
         R"({"serverContent":{"inputTranscription":{"text":"a"},"outputTranscription":{"text":"b"}}})",
         ProviderEvent::transcript("a", false, TranscriptPhase::Final)},
        {"empty source lets the translation through",
         R"({"serverContent":{"inputTranscription":{"text":""},"outputTranscription":{"text":"b"}}})",
         ProviderEvent::transcript("b", true, TranscriptPhase::Final)},
        {"audio", FakeGeminiService::model_audio(pcm), ProviderEvent::audio(AudioChunk::from_bytes(pcm, 0, 1))},
        {"transcription before audio",
         R"({"serverContent":{"inputTranscription":{"text":"a"},"modelTurn":{"parts":[)" + audio_part + "]}}}",
         ProviderEvent::transcript("a", false, TranscriptPhase::Final)},
        {"only the first part", R"({"serverContent":{"modelTurn":{"parts":[{"text":"x"},)" + audio_part + "]}}}",
         std::nullopt},
        {"audio that is not base64", R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"data":"A"}}]}}})",
         std::nullopt},
        {"empty audio", R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"data":""}}]}}})",
         ProviderEvent::audio(AudioChunk::from_bytes({}, 0, 1))},
        {"setup complete", R"({"setupComplete":{}})", std::nullopt},
        {"turn complete", FakeGeminiService::turn_complete(), std::nullopt},
        {"an error is no event", R"({"error":{"code":500}})", std::nullopt},
        {"not JSON", "serverContent", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = parse_gemini_event(c.text);
        EXPECT_EQ(event, c.event) << (event ? event->describe() : "no event");
    }
}

TEST(GeminiEvents, GarbageAndTruncatedFramesGiveNoEvent) {
    // The fixed seed makes each run draw the same texts, so a failure can be repeated.
    std::mt19937 random(777);
    const std::string alphabet = R"({}[]":,.\ acdeilmnoprstuxAIT0123456789)";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 64, '\0');
        // Even rounds use raw bytes; odd rounds use characters common in these messages, to get
        // further into the parser. The alphabet has neither 'g' nor 'C', so odd rounds cannot
        // spell "goAway" or "setupComplete" by chance.
        for (char& c : text) c = i % 2 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        ASSERT_EQ(parse_gemini_event(text), std::nullopt) << testing::PrintToString(text);
        // The alphabet does hold 'e', 'r' and 'o', so "error" may turn up. The expected answer
        // therefore follows from the same search of the raw text.
        const auto unanswered = text.find("error") == std::string::npos ? GeminiSetupReply::Ignored : GeminiSetupReply::Refused;
        ASSERT_EQ(read_gemini_setup_reply(text), unanswered) << testing::PrintToString(text);
    }
    const std::string messages[] = {FakeGeminiService::model_audio(rising(300)), FakeGeminiService::input_transcription("Hola"),
                                    FakeGeminiService::output_transcription("Hello")};
    for (const std::string& message : messages) {
        // The whole message must give an event first; otherwise the empty results below would
        // prove nothing about the cut. Every shorter prefix lacks the closing brace and so is no
        // complete JSON object.
        ASSERT_TRUE(parse_gemini_event(message)) << message;
        for (std::size_t length = 0; length < message.size(); ++length) {
            ASSERT_EQ(parse_gemini_event(std::string_view(message).substr(0, length)), std::nullopt)
                << message.substr(0, length);
        }
    }
}

class GeminiSession : public JsonServiceBench {
protected:
    GeminiSession() : JsonServiceBench({std::string(kGeminiApiHost)}) {}

    // There is no default key, so each test states whether it has one; std::nullopt leaves
    // keys.gemini unset.
    std::unique_ptr<ProviderSession> open_with(std::optional<std::string> key, SessionOptions options = {}) {
        ProviderKeys keys;
        keys.gemini = std::move(key);
        return open(ProviderKind::GeminiLiveTranslate, keys, options);
    }

    // The server belongs to the base class and is therefore ready before this member is built on
    // it. A test that uses another key has to call set_options() before its start.
    FakeGeminiService service_{server_, fakes::FakeGeminiOptions{.api_key = kGeminiKey}};
};

TEST_F(GeminiSession, RefusalsBeforeConnectingCarryTheirTexts) {
    SessionOptions with_override;
    with_override.endpoint_override = "wss://generativelanguage.googleapis.com/ws/custom";
    struct Case {
        const char* name;
        std::optional<std::string> key;
        SessionOptions options;
        std::string target;
        EngineError error;
    };
    // The order of the checks shows in "upper case": it has neither a valid target nor a key, and
    // the target is what gets reported. An endpoint override does not lift the need for a key.
    const Case cases[] = {
        {"bare chinese", kGeminiKey, {}, "zh", protocol_error("unsupported gemini target zh")},
        {"bare portuguese", kGeminiKey, {}, "pt", protocol_error("unsupported gemini target pt")},
        {"cantonese", kGeminiKey, {}, "yue", protocol_error("unsupported gemini target yue")},
        {"upper case", std::nullopt, {}, "EN", protocol_error("unsupported gemini target EN")},
        {"region", kGeminiKey, {}, "en-US", protocol_error("unsupported gemini target en-US")},
        {"mandarin", kGeminiKey, {}, "cmn-CN", protocol_error("unsupported gemini target cmn-CN")},
        {"no key", std::nullopt, {}, "de", EngineError::missing_api_key(ProviderKind::GeminiLiveTranslate)},
        {"no key with an override", std::nullopt, with_override, "de",
         EngineError::missing_api_key(ProviderKind::GeminiLiveTranslate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_events();
        auto session = open_with(c.key, c.options);
        EXPECT_EQ(start(*session, {c.target, "en", false}), fail(c.error));
    }
    EXPECT_EQ(EngineError::missing_api_key(ProviderKind::GeminiLiveTranslate).display(),
              "missing api key for GeminiLiveTranslate");
    // Checked once after all the starts: each of them must have failed before any connection was
    // made.
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

TEST_F(GeminiSession, TranslatesEndToEndAndClosesWithoutAMessage) {
    auto session = open_with(kGeminiKey);
    const auto format = start(*session, {"pt-PT", "en", false});
    ASSERT_TRUE(format) << format.error().display();
    // Input frames last 100 ms at 16000 Hz, which is 16000 × 0.1 × 2 = 3200 bytes of 16-bit mono,
    // while the translated speech comes back at 24000 Hz.
    EXPECT_EQ(*format, (SessionAudioFormat{std::chrono::milliseconds(100), 16000, 24000, 1}));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, std::string(kGeminiEndpointPath) + "?key=" + kGeminiKey);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    ASSERT_FALSE(service_.received().empty());
    EXPECT_EQ(service_.received().front().text, gemini_setup("pt-PT").dump());

    // A chunk with the wrong rate is refused at the call and must leave nothing behind: its bytes
    // would show up in the comparison of the sound frames below.
    EXPECT_EQ(session->send_audio(chunk(rising(4800), 24000)), fail(EngineError::sample_rate(24000, 16000)));
    // 5000 bytes fill one frame and leave 1800; the 1400 of the next chunk complete the second,
    // since 1800 + 1400 = 3200. Nothing is left over, so the sound must be exactly two frames.
    ASSERT_TRUE(session->send_audio(chunk(rising(5000), 16000)));
    ASSERT_TRUE(session->send_audio(chunk(rising(1400, 5000), 16000)));
    // Four silent frames give at least three gaps to judge the pace by.
    ASSERT_TRUE(eventually([&] {
        const auto frames = service_.realtime_audio();
        return std::count_if(frames.begin(), frames.end(), [](const fakes::ReceivedAudio& f) { return f.silent; }) >= 4;
    }));
    std::vector<std::vector<std::uint8_t>> sound;
    std::vector<Clock::time_point> silence_at;
    for (const auto& frame : service_.realtime_audio()) {
        // Silent frames have to be full-sized too, so this is checked before the two kinds are
        // separated.
        EXPECT_EQ(frame.pcm.size(), 3200u);
        if (frame.silent) silence_at.push_back(frame.at);
        else sound.push_back(frame.pcm);
    }
    EXPECT_EQ(sound, (std::vector<std::vector<std::uint8_t>>{rising(3200), rising(3200, 3200)}));
    test::expect_keep_alive_pace(silence_at);

    const auto translated = rising(4800, 3);
    for (const std::string& message :
         {FakeGeminiService::input_transcription("Good morning"), FakeGeminiService::model_audio(translated),
          FakeGeminiService::turn_complete(), FakeGeminiService::output_transcription("Bom dia"), FakeGeminiService::go_away()}) {
        ASSERT_TRUE(service_.send(message));
    }
    // Five messages give four events, because the completed turn yields none. If it did yield one,
    // the later events would shift and the comparison would fail. The audio now carries the
    // session's output rate.
    const std::vector<ProviderEvent> expected = {
        ProviderEvent::transcript("Good morning", false, TranscriptPhase::Final),
        ProviderEvent::audio(AudioChunk::from_bytes(translated, 24000, 1)),
        ProviderEvent::transcript("Bom dia", true, TranscriptPhase::Final),
        ProviderEvent::usage_unavailable("goAway"),
    };
    std::vector<ProviderEvent> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto event = next_event();
        ASSERT_TRUE(event) << describe_all(seen);
        seen.push_back(std::move(*event));
    }
    EXPECT_EQ(seen, expected) << describe_all(seen);

    // Closing sends nothing more: the socket is closed normally from this side. The service
    // has no finish message of its own, so the end confirms nothing: Ended, not Closed.
    const std::size_t before = service_.received().size();
    session->mark_closing();
    // This must be the very next event: anything the session sent between goAway and its end would
    // be read here instead.
    const auto last = next_event();
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, ProviderEvent::ended()) << last->describe();
    EXPECT_TRUE(events_ended());
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
    EXPECT_EQ(service_.client_close_code(0), 1000);
    EXPECT_LE(service_.received().size(), before + 1);  // at most one tick that was under way
    for (const auto& kind : service_.kinds()) EXPECT_TRUE(kind == "setup" || kind == "realtimeInput") << kind;
}

TEST_F(GeminiSession, AKeyWithUrlCharactersArrivesIntact) {
    // The key mixes characters that would end or split the query with "%41", which looks like an
    // escape. Its '%' must itself become %25, giving "%2541", or the service would decode it to
    // 'A'.
    const std::string key = "k&alt=sse#frag%41 z";
    service_.set_options(fakes::FakeGeminiOptions{.api_key = key});
    auto session = open_with(key);
    ASSERT_TRUE(start(*session, {"de", std::nullopt, false}));
    EXPECT_EQ(server_.requests().back().target, std::string(kGeminiEndpointPath) + "?key=k%26alt%3Dsse%23frag%2541%20z");
}

TEST_F(GeminiSession, AnOverrideIsUsedAsItStandsWithoutTheKey) {
    SessionOptions options;
    options.endpoint_override = "wss://" + std::string(kGeminiApiHost) + std::string(kGeminiEndpointPath) + "?alt=ws";
    // The key is still passed in, because a start without one is refused even when an override is
    // set.
    auto session = open_with(kGeminiKey, options);
    const auto result = start(*session, {"de", std::nullopt, false});
    // The fake wants the key in the query: without it the upgrade is refused.
    EXPECT_EQ(result, fail(network_error(
                          "WebSocket upgrade refused (status 400): "
                          R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})")));
    // The session had a key, yet the query holds only what the override brought along.
    EXPECT_EQ(server_.requests().back().target, std::string(kGeminiEndpointPath) + "?alt=ws");
}

TEST_F(GeminiSession, TheSetupFailsOnAnyTextHoldingErrorWithItsTextLessTheKey) {
    // Texts that are neither the answer nor a refusal are passed over.
    service_.set_options(fakes::FakeGeminiOptions{
        .api_key = kGeminiKey, .setup_replies = {"keep-alive", R"({"status":"ERROR"})", R"({"setupComplete":{}})"}});
    // The first two replies must leave the start waiting; it succeeds only with the third.
    auto patient = open_with(kGeminiKey);
    EXPECT_TRUE(start(*patient, {"de", std::nullopt, false}));

    // A plain-text refusal (a proxy's, say) ends the start at once with its words, and so does
    // any other text holding the word, the setup's answer never sent after it.
    for (const std::string& reply : {std::string("internal error"),
                                    std::string(R"({"serverContent":{"outputTranscription":{"text":"error"}}})")}) {
        SCOPED_TRACE(reply);
        // Without the word, the second text would be an ordinary translation event. Until the
        // setup is answered the event rules do not apply, so it refuses the setup like the plain
        // text does.
        service_.set_options(fakes::FakeGeminiOptions{.api_key = kGeminiKey, .setup_replies = {reply}});
        reset_events();
        auto refused = open_with(kGeminiKey);
        EXPECT_EQ(start(*refused, {"de", std::nullopt, false}), fail(protocol_error(reply)));
    }

    // The key stands here twice, once in a sentence and once inside a URL query. Both places must
    // be replaced while the text around them, such as "&alt=ws", stays as it was.
    const std::string refusal =
        R"({"error":{"code":403,"message":"key AIza-test_key.1 is blocked for ?key=AIza-test_key.1&alt=ws","status":"PERMISSION_DENIED"}})";
    service_.set_options(fakes::FakeGeminiOptions{.api_key = kGeminiKey, .setup_replies = {refusal}});
    reset_events();
    auto refused = open_with(kGeminiKey);
    EXPECT_EQ(start(*refused, {"de", std::nullopt, false}),
              fail(protocol_error(
                  R"({"error":{"code":403,"message":"key <redacted> is blocked for ?key=<redacted>&alt=ws","status":"PERMISSION_DENIED"}})")));

    // A close during the setup is the connection's user text.
    service_.set_options(fakes::FakeGeminiOptions{.api_key = kGeminiKey, .setup_replies = {}});
    // The script answers the session's setup with a close frame instead of a text.
    service_.set_script(fakes::JsonServiceScript{{}, [](const fakes::JsonServiceMessage&) {
                                                     return std::vector<WsAction>{WsAction::close(1008, "API key expired")};
                                                 },
                                                 {}});
    reset_events();
    auto closed = open_with(kGeminiKey);
    // This is a network error, unlike the protocol errors for refusing texts. It names the code
    // 1008 but leaves out the service's reason, "API key expired".
    EXPECT_EQ(start(*closed, {"de", std::nullopt, false}), fail(network_error("翻译服务连接已关闭（代码 1008）")));
}

TEST_F(GeminiSession, TheRelayGetsItsHeadersAndNoKey) {
    // These options replace the fixture's, which name a key: a relayed upgrade carries none for
    // the fake to compare.
    service_.set_options(fakes::FakeGeminiOptions{});
    SessionOptions options;
    options.relay = RelayOptions{"wss://" + std::string(kGeminiApiHost) + std::string(kGeminiEndpointPath), "tok-5",
                                 std::nullopt, "meeting", Direction::Listen};
    auto session = open_with(kGeminiKey, options);
    ASSERT_TRUE(start(*session, {"ja", std::nullopt, false}));
    const auto request = server_.requests().back();
    // The session was opened with a key, so a target equal to the bare path shows that the key was
    // not added to the relay's URL.
    EXPECT_EQ(request.target, kGeminiEndpointPath);
    // The relay's token travels in this header, which a direct session leaves out altogether.
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-5");
    EXPECT_EQ(request.header("X-Orvane-Direction"), "listen");
    session->mark_closing();
    // A relayed session ends like a direct one: with Ended, not Closed.
    EXPECT_EQ(next_event(), ProviderEvent::ended());
}

}  // namespace
}  // namespace orvane::test
