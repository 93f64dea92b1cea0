// The Qwen LiveTranslate session: endpoint and voice choice, its messages byte for byte, the
// reading of the service's messages and usage (also from garbage), the latency probe, and
// whole sessions against the fake service on the built-in hosts.
#include <cctype>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_service_test_support.hpp"
#include "orvane/core/base64.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/providers/qwen_session.hpp"

namespace orvane::test {
namespace {

using fakes::FakeQwenService;
using fakes::WsAction;
using Probe = QwenLatencyProbe;

const std::string kWorkspace = "ws-team-1";
// Globals of one source file are initialised from top to bottom, so kWorkspace has to stay above
// the two hosts that are built from it.
const std::string kBeijingWorkspaceHost = kWorkspace + "." + std::string(kQwenBeijingWorkspaceDomain);
const std::string kIntlWorkspaceHost = kWorkspace + "." + std::string(kQwenIntlWorkspaceDomain);

// The clone carries the session's own model, so by default it passes the model check. A test that
// needs a mismatch changes target_model afterwards.
QwenClonedVoice clone(QwenRegion region, std::string workspace = {}) {
    return QwenClonedVoice{"qwen-tts-vc-my-voice-01", std::string(kQwenModel), QwenVoiceScope{region, std::move(workspace)},
                           std::nullopt};
}

// Writes each sample as 16-bit little-endian PCM whatever the byte order of the machine. For
// example 350 (0x015E) becomes 5E 01, and -344 (0xFEA8) becomes A8 FE: the shift keeps the sign
// and the mask cuts the result down to one byte.
std::vector<std::uint8_t> samples(std::initializer_list<std::int16_t> values) {
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return bytes;
}

// Comparing dumped text, not parsed values, also pins the key order and the absence of spaces. The
// JSON library keeps object keys sorted, so the order in which the code fills in the members does
// not show up here.
TEST(QwenMessages, AreTheCompactSortedJsonTheServiceExpects) {
    EXPECT_EQ(qwen_session_update("en", "Tina").dump(),
              R"({"session":{"audio":{"input":{"turn_detection":{"type":"server_vad"}},"output":{"voice":"Tina"}},)"
              R"("output_modalities":["text","audio"],"translation":{"language":"en"}},"type":"session.update"})");
    // A clone's voice takes no turn detection.
    EXPECT_EQ(qwen_session_update("de", "qwen-tts-vc-x").dump(),
              R"({"session":{"audio":{"output":{"voice":"qwen-tts-vc-x"}},"output_modalities":["text","audio"],)"
              R"("translation":{"language":"de"}},"type":"session.update"})");
    EXPECT_EQ(qwen_session_update_default("ja").dump(),
              R"({"session":{"audio":{"output":{"voice":"default"}},"enable_voice_clone":true,)"
              R"("output_modalities":["text","audio"],"translation":{"language":"ja"},)"
              R"("voice_clone_options":{"frequency":"always"}},"type":"session.update"})");
    EXPECT_EQ(qwen_session_finish().dump(), R"({"type":"session.finish"})");
    // Five bytes are one full base64 group and a rest of two, which brings in the padding sign.
    // The sample also yields a slash, which has to stand in the JSON without a backslash.
    EXPECT_EQ(qwen_audio_frame(std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0x7F, 0x80}),
              R"({"audio":"AAH/f4A=","type":"input_audio_buffer.append"})");
    // The lengths cover each remainder of a division by three (3200 leaves 2), and so each form of
    // base64 padding, as well as the empty frame. The frame text has to equal the dump of the JSON
    // object byte for byte.
    for (std::size_t length : {0u, 1u, 2u, 3u, 3200u}) {
        SCOPED_TRACE(length);
        const auto bytes = rising(length);
        EXPECT_EQ(qwen_audio_frame(bytes), qwen_audio_append(base64_encode(bytes)).dump());
    }
}

TEST(QwenMessages, LanguageLists) {
    // The first 29 input languages are the target languages in the same order, and the target list
    // holds nothing else. A new target language therefore has to enter both lists at the same
    // position, and this 29 has to follow. Codes that can only be spoken, such as yue, come after
    // them.
    EXPECT_EQ(std::vector<std::string_view>(kQwenInputLanguages.begin(), kQwenInputLanguages.begin() + 29),
              std::vector<std::string_view>(kQwenTargetLanguages.begin(), kQwenTargetLanguages.end()));
    // Codes are matched whole and case-sensitively. ZH and zh-Hans are not mapped to zh, and yue
    // and uk are refused here although the input list below accepts them.
    for (const char* code : {"zh", "fil", "fa"}) EXPECT_TRUE(is_qwen_target_language(code)) << code;
    for (const char* code : {"yue", "uk", "ZH", "zh-Hans", ""}) EXPECT_FALSE(is_qwen_target_language(code)) << code;
    for (const char* code : {"yue", "ceb", "uk", "en"}) EXPECT_TRUE(is_qwen_input_language(code)) << code;
    for (const char* code : {"EN", "cmn", "zh-CN"}) EXPECT_FALSE(is_qwen_input_language(code)) << code;
}

TEST(QwenSettingsTest, TheWorkspaceIsNormalisedOrKeptAsGiven) {
    struct Case {
        std::optional<std::string> given;
        std::optional<std::string> kept;
    };
    // A plain id is trimmed and a Beijing address is reduced to its id, but what cannot be read
    // that way stays exactly as given, the international address included. Keeping the blank text
    // matters later: qwen_url refuses three spaces as an invalid id, while it treats the empty
    // string as no workspace at all. Turning blanks into an absent value here would hide that
    // error.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"  ws-team-1 \n", "ws-team-1"},
        {"https://ws-team-1.cn-beijing.maas.aliyuncs.com/api/v1", "ws-team-1"},
        {"wss://ws-team-1.ap-southeast-1.maas.aliyuncs.com", "wss://ws-team-1.ap-southeast-1.maas.aliyuncs.com"},
        {"   ", "   "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.value_or("(none)"));
        ProviderKeys keys;
        keys.qwen_workspace_id = c.given;
        EXPECT_EQ(QwenSettings::from(keys, SessionOptions{}).workspace_id, c.kept);
    }
    SessionOptions options;
    // Options that name no voice give the preset Tina.
    EXPECT_EQ(QwenSettings::from(ProviderKeys{}, options).voice, "Tina");
    options.qwen_voice = "Ethan";
    EXPECT_EQ(QwenSettings::from(ProviderKeys{}, options).voice, "Ethan");
}

TEST(QwenEndpoint, FollowsOverrideWorkspaceAndRegion) {
    const std::string path = "/api-ws/v1/realtime?model=qwen3.8-livetranslate-flash-realtime";
    struct Case {
        const char* name;
        std::optional<std::string> workspace;
        std::optional<QwenRegion> region;
        std::optional<std::string> override_url;
        Result<std::string, EngineError> url;
    };
    // The rows fix the order of the checks. An override is returned unchanged, even with a bad
    // workspace and no region. Next comes the workspace, so Bad.Id is reported although the region
    // is missing too. The region is asked for last, and it then picks the domain for a workspace
    // host as well as for a shared one.
    const Case cases[] = {
        {"international", std::nullopt, QwenRegion::Intl, std::nullopt, "wss://dashscope-intl.aliyuncs.com" + path},
        {"beijing", std::nullopt, QwenRegion::Beijing, std::nullopt, "wss://dashscope.aliyuncs.com" + path},
        {"beijing workspace", kWorkspace, QwenRegion::Beijing, std::nullopt, "wss://" + kBeijingWorkspaceHost + path},
        {"international workspace", kWorkspace, QwenRegion::Intl, std::nullopt, "wss://" + kIntlWorkspaceHost + path},
        {"empty workspace", "", QwenRegion::Intl, std::nullopt, "wss://dashscope-intl.aliyuncs.com" + path},
        {"no region", std::nullopt, std::nullopt, std::nullopt, fail(protocol_error("qwen region is not selected"))},
        {"blank workspace", "   ", QwenRegion::Beijing, std::nullopt, fail(protocol_error("invalid qwen workspace id"))},
        {"workspace before region", "Bad.Id", std::nullopt, std::nullopt, fail(protocol_error("invalid qwen workspace id"))},
        {"override", "Bad.Id", std::nullopt, "wss://example.test/x?y", "wss://example.test/x?y"},
    };
    // Each row starts from fresh settings and sets just the two fields that matter for the
    // address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QwenSettings settings;
        settings.workspace_id = c.workspace;
        settings.region = c.region;
        EXPECT_EQ(qwen_url(settings, c.override_url), c.url);
    }
}

TEST(QwenVoice, ResolvesEveryModeAndRefusesTheMixtures) {
    struct Case {
        const char* name;
        bool relay;
        bool realtime;
        std::optional<QwenClonedVoice> cloned;
        std::optional<QwenRegion> region;
        std::string voice;
        Result<std::string, EngineError> result;
    };
    // Only the model differs from a usable clone, so the row that uses it cannot fail for its
    // region or workspace.
    QwenClonedVoice other_model = clone(QwenRegion::Intl);
    other_model.target_model = "qwen3-tts-vc";
    // Presets are compared case-sensitively, so serena and TINA are refused. Both clone modes
    // override the preset field: realtime cloning gives "default" even when the field says Nobody,
    // and a pre-created clone gives its own id although the field says Tina. Through a relay a
    // pre-created clone is refused, and neither a preset nor realtime cloning needs a region.
    // Without a relay, a pre-created clone needs a selected region that equals its own, as well as
    // the session's model.
    const Case cases[] = {
        {"relay with a clone", true, false, clone(QwenRegion::Intl), QwenRegion::Intl, "Tina",
         fail(protocol_error("personal cloned voice cannot be used with the Orvane managed service"))},
        {"relay with realtime clone", true, true, std::nullopt, std::nullopt, "Tina", std::string("default")},
        {"relay preset", true, false, std::nullopt, std::nullopt, "Serena", std::string("Serena")},
        {"relay non-preset", true, false, std::nullopt, std::nullopt, "serena", fail(protocol_error("unsupported qwen voice"))},
        {"both clone modes", false, true, clone(QwenRegion::Intl), QwenRegion::Intl, "Tina",
         fail(protocol_error("qwen realtime and pre-created voice modes cannot be combined"))},
        {"realtime clone", false, true, std::nullopt, std::nullopt, "Nobody", std::string("default")},
        {"pre-created clone", false, false, clone(QwenRegion::Intl), QwenRegion::Intl, "Tina",
         std::string("qwen-tts-vc-my-voice-01")},
        {"clone without region", false, false, clone(QwenRegion::Intl), std::nullopt, "Tina",
         fail(protocol_error("qwen region is not selected"))},
        {"clone of another region", false, false, clone(QwenRegion::Beijing), QwenRegion::Intl, "Tina",
         fail(protocol_error("qwen cloned voice workspace or region does not match"))},
        {"clone of another model", false, false, other_model, QwenRegion::Intl, "Tina",
         fail(protocol_error("qwen cloned voice model does not match"))},
        {"preset", false, false, std::nullopt, std::nullopt, "Harvey", std::string("Harvey")},
        {"preset in another case", false, false, std::nullopt, std::nullopt, "TINA", fail(protocol_error("unsupported qwen voice"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QwenSettings settings;
        settings.voice = c.voice;
        settings.realtime_clone = c.realtime;
        settings.cloned_voice = c.cloned;
        settings.region = c.region;
        EXPECT_EQ(resolve_qwen_voice(settings, c.relay), c.result);
    }
}

TEST(QwenMessages, ConfigLineReadsTheConfirmedTurnDetection) {
    struct Case {
        std::string updated;
        bool builtin;
        std::optional<std::string> fields;
    };
    // Valid JSON always gives a line in these rows, with placeholders for what cannot be read;
    // text that is not JSON gives none. A detection type outside the known ones, such as
    // semantic_vad, reads as unspecified. The silence has to be a non-negative integer: -5 and
    // 500.0 both print None, the latter because it is a floating-point number in JSON.
    const Case cases[] = {
        {R"({"session":{"audio":{"input":{"turn_detection":{"silence_duration_ms":800,"type":"server_vad"}}}},"type":"session.updated"})",
         true, "session=7 turn_detection=server_vad silence_duration_ms=Some(800) builtin_voice=true"},
        {R"({"session":{"audio":{"input":{"turn_detection":{"type":"speaker_detection"}}}}})", false,
         "session=7 turn_detection=speaker_detection silence_duration_ms=None builtin_voice=false"},
        {R"({"session":{"audio":{"input":{"turn_detection":{"silence_duration_ms":-5,"type":"semantic_vad"}}}}})", true,
         "session=7 turn_detection=unspecified silence_duration_ms=None builtin_voice=true"},
        {R"({"session":{"audio":{"input":{"turn_detection":{"silence_duration_ms":500.0,"type":"server_vad"}}}}})", true,
         "session=7 turn_detection=server_vad silence_duration_ms=None builtin_voice=true"},
        {R"({"type":"session.updated"})", false, "session=7 turn_detection=unspecified silence_duration_ms=None builtin_voice=false"},
        {"not json", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated);
        // The session number and the built-in flag come from the caller and are only printed; the
        // message cannot change them.
        EXPECT_EQ(qwen_config_fields(7, c.updated, c.builtin), c.fields);
    }
}

TEST(QwenEvents, EachServiceMessageGivesItsEvent) {
    const auto pcm = rising(4800);
    // Audio straight from the parser is expected with a rate of 0. The end-to-end session test
    // below expects 24000 Hz for the audio it reads from a running session.
    const auto audio = [](std::vector<std::uint8_t> bytes) { return ProviderEvent::audio(AudioChunk::from_bytes(std::move(bytes), 0, 1)); };
    const auto text = [](const char* t, bool translation, TranscriptPhase phase) { return ProviderEvent::transcript(t, translation, phase); };
    const std::string error = FakeQwenService::error("bad voice");
    // The expected report has no total, because the message has none: the sum of 10 and 5 is not
    // filled in.
    UsageReport usage;
    usage.usage.input_tokens = 10;
    usage.usage.output_tokens = 5;
    usage.response_id = "resp_9";
    usage.cumulative = true;
    struct Case {
        const char* name;
        std::string message;
        std::optional<ProviderEvent> event;
    };
    // Damaged messages of a known type are not all dropped. Audio with a bad or missing delta
    // becomes an audio event without bytes, and a final caption without a usable transcript
    // becomes an empty Final. An empty text delta, in contrast, gives no event. A finished
    // response whose usage cannot be used is reported as unavailable, so the engine still learns
    // that the response was not counted.
    const Case cases[] = {
        {"error", error, ProviderEvent::error(error)},
        {"finished", FakeQwenService::session_finished(), ProviderEvent::closed()},
        {"audio", FakeQwenService::audio_delta(pcm), audio(pcm)},
        {"audio that is not base64", R"({"delta":"AAA","type":"response.audio.delta"})", audio({})},
        {"audio without delta", R"({"type":"response.audio.delta"})", audio({})},
        {"translated speech text", FakeQwenService::audio_transcript_delta("Hel"), text("Hel", true, TranscriptPhase::Increment)},
        {"translated text", FakeQwenService::text_delta("lo"), text("lo", true, TranscriptPhase::Increment)},
        {"source text", FakeQwenService::input_transcription_delta("你"), text("你", false, TranscriptPhase::Increment)},
        {"final translation", FakeQwenService::audio_transcript_done("Hello"), text("Hello", true, TranscriptPhase::Final)},
        {"final source", FakeQwenService::input_transcription_completed("你好"), text("你好", false, TranscriptPhase::Final)},
        {"final without transcript", R"({"type":"response.audio_transcript.done"})", text("", true, TranscriptPhase::Final)},
        {"final with a number", R"({"transcript":1,"type":"conversation.item.input_audio_transcription.completed"})",
         text("", false, TranscriptPhase::Final)},
        {"empty delta", R"({"delta":"","type":"response.text.delta"})", std::nullopt},
        {"usage", FakeQwenService::response_done(R"({"input_tokens":10,"output_tokens":5})", "resp_9"), ProviderEvent::usage(usage)},
        {"usage without id", R"({"response":{"usage":{"total_tokens":3}},"type":"response.done"})",
         ProviderEvent::usage_unavailable("usage_unavailable")},
        {"speech started", FakeQwenService::speech_started(), std::nullopt},
        {"unknown type", R"({"type":"response.created"})", std::nullopt},
        {"no type", R"({"delta":"x"})", std::nullopt},
    };
    // The loop uses EXPECT, so one wrong row does not hide the others, and the printed description
    // shows which event was read instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = parse_qwen_event(c.message);
        EXPECT_EQ(event, c.event) << (event ? event->describe() : "no event");
    }
}

TEST(QwenEvents, UsageNeedsValidCountersATotalAndAnId) {
    // The id is inserted as raw JSON, which is why the default carries its own quotation marks.
    // That lets a row pass 5 for a numeric id or a pair of quotation marks for an empty one.
    const auto done = [](std::string usage, std::string id = R"("resp_1")") {
        return R"({"response":{"id":)" + id + R"(,"usage":)" + usage + R"(},"type":"response.done"})";
    };
    struct Case {
        const char* name;
        std::string message;
        std::optional<TokenUsage> usage;
    };
    TokenUsage full;
    full.total_tokens = 120;
    full.input_tokens = 70;
    full.output_tokens = 50;
    full.input_audio_tokens = 60;
    full.input_text_tokens = 10;
    full.output_audio_tokens = 40.5;
    full.output_text_tokens = 9.5;
    // One detail counter is enough for a report, although the total and both main counters are
    // absent.
    TokenUsage details_only;
    details_only.output_audio_tokens = 4;
    TokenUsage zero;
    zero.total_tokens = 0;
    // A single bad counter discards the complete report, so partly wrong numbers are never passed
    // on in these rows. This holds even for image_tokens, which no expected report contains. A
    // total by itself will do, and so will input and output together, as the event test shows, but
    // input alone will not. Minus zero counts as zero. A repeated total_tokens of 3 and then 4 is
    // refused, not settled in favour of one value.
    const Case cases[] = {
        {"every counter",
         done(R"({"input_tokens":70,"input_tokens_details":{"audio_tokens":60,"text_tokens":10},"output_tokens":50,)"
              R"("output_tokens_details":{"audio_tokens":40.5,"image_tokens":0,"text_tokens":9.5},"total_tokens":120})"),
         full},
        {"a detail alone", done(R"({"output_tokens_details":{"audio_tokens":4}})"), details_only},
        {"minus zero", done(R"({"total_tokens":-0.0})"), zero},
        {"input alone has no total", done(R"({"input_tokens":10})"), std::nullopt},
        {"empty usage", done("{}"), std::nullopt},
        {"usage not an object", done("[1]"), std::nullopt},
        {"total as text", done(R"({"input_tokens":1,"output_tokens":2,"total_tokens":"3"})"), std::nullopt},
        {"negative total", done(R"({"input_tokens":1,"output_tokens":2,"total_tokens":-3})"), std::nullopt},
        {"null counter", done(R"({"input_tokens":1,"output_tokens":2,"total_tokens":null})"), std::nullopt},
        {"details not an object", done(R"({"input_tokens_details":5,"total_tokens":3})"), std::nullopt},
        {"bad image tokens", done(R"({"output_tokens_details":{"image_tokens":-1},"total_tokens":3})"), std::nullopt},
        {"empty id", done(R"({"total_tokens":3})", R"("")"), std::nullopt},
        {"number id", done(R"({"total_tokens":3})", "5"), std::nullopt},
        {"repeated counter", done(R"({"total_tokens":3,"total_tokens":4})"), std::nullopt},
        {"not json", "response.done", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = parse_qwen_usage(c.message);
        // Presence is compared with ASSERT before anything is dereferenced. After it, an absent
        // report also means an absent expectation, so the row can be skipped.
        ASSERT_EQ(report.has_value(), c.usage.has_value());
        if (!report) continue;
        EXPECT_EQ(report->usage, *c.usage);
        EXPECT_EQ(report->response_id, "resp_1");
        EXPECT_TRUE(report->cumulative);
    }
}

TEST(QwenEvents, GarbageAndTruncatedFramesGiveNoEvent) {
    // The seed is fixed and the standard defines the generator's output, so a failing text comes
    // back in each run. Drawing one more number anywhere in the loop changes all the texts that
    // follow.
    std::mt19937 random(4242);
    // Random bytes seldom get past the first character of a JSON parser. Texts made of JSON
    // punctuation and common letters reach further into it, so the loop alternates between the two
    // kinds.
    const std::string alphabet = R"({}[]":,.\ abcdeilnoprstuy_0123456789-)";
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 63, so the empty text can occur as well.
        std::string text(random() % 64, '\0');
        for (char& c : text) c = i % 2 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        // The failing text is printed with escapes, because it may hold control characters or
        // bytes that are not UTF-8.
        ASSERT_EQ(parse_qwen_event(text), std::nullopt) << testing::PrintToString(text);
        ASSERT_EQ(parse_qwen_usage(text), std::nullopt) << testing::PrintToString(text);
    }
    const std::string messages[] = {
        FakeQwenService::audio_delta(rising(300)), FakeQwenService::audio_transcript_done("Hello"),
        FakeQwenService::input_transcription_delta("你好"), FakeQwenService::error("bad"),
        FakeQwenService::response_done(R"({"total_tokens":3})", "resp_1"), FakeQwenService::session_finished()};
    for (const std::string& message : messages) {
        // The complete message has to give an event first. Otherwise the prefixes below could pass
        // for the wrong reason, such as a type the parser does not know.
        ASSERT_TRUE(parse_qwen_event(message)) << message;
        // The length stops one short of the message, so each prefix lacks at least the closing
        // brace and is not valid JSON. Some cuts also fall inside a multi-byte character.
        for (std::size_t length = 0; length < message.size(); ++length) {
            ASSERT_EQ(parse_qwen_event(std::string_view(message).substr(0, length)), std::nullopt)
                << message.substr(0, length);
        }
    }
}

TEST(QwenProbe, FindsTheFirstLoudChunkOnce) {
    // All times in this test are offsets from this one moment and are passed in by hand. The probe
    // is never made to wait, so the printed milliseconds are exact.
    const auto ready = Probe::Clock::now();
    // Mean square exactly 107374: (350² + 344² + 316² + 298²) / 4.
    const auto at_threshold = samples({350, -344, 316, -298});
    // Changing the last sample from -298 to -297 lowers the sum of squares from 429496 to 428901
    // and the mean to 107225.25. Together the two rows show that the threshold itself already
    // counts as voice.
    const auto below = samples({350, -344, 316, -297});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pcm;
        bool voice;
    };
    // One lone byte holds no sample and must not count as sound. A trailing odd byte is left out:
    // read as the high byte of a sample, 0x7F would be 32512 and make the quiet chunk loud. In the
    // full-scale row, -32768 has no positive counterpart in 16 bits, so its square needs a wider
    // type.
    const Case cases[] = {
        {"at the threshold", at_threshold, true},
        {"just below", below, false},
        {"one byte", {0xFF}, false},
        {"odd last byte ignored", [&] { auto b = below; b.push_back(0x7F); return b; }(), false},
        {"full scale", samples({-32768, 32767}), true},
        {"silence", std::vector<std::uint8_t>(3200, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new probe, since a probe reports voice only once.
        Probe probe(3, ready);
        const auto line = probe.note_input(c.pcm, ready + 250ms);
        EXPECT_EQ(line.has_value(), c.voice);
        if (line) {
            EXPECT_EQ(*line, "session=3 first_input_voice_ms=250");
        }
    }

    // From here on a single probe is taken through a session in order, and each expectation
    // depends on the calls before it.
    Probe probe(4, ready);
    // Before voice, the reader's messages are not looked at: speech_stopped is not remembered.
    EXPECT_EQ(probe.note_event(FakeQwenService::speech_stopped(), std::nullopt, ready + 10ms), std::nullopt);
    // Voice at the very moment of readiness gives 0 ms and still counts. It also becomes the
    // starting point for the audio delay measured further down.
    EXPECT_EQ(probe.note_input(at_threshold, ready), "session=4 first_input_voice_ms=0");
    EXPECT_EQ(probe.note_input(at_threshold, ready + 5ms), std::nullopt);
    EXPECT_EQ(probe.note_event(FakeQwenService::speech_started(), std::nullopt, ready + 300ms),
              "session=4 event=input_audio_buffer.speech_started since_ready_ms=300");
    // A second speech_started gives no line; each kind of speech event is reported once.
    EXPECT_EQ(probe.note_event(FakeQwenService::speech_started(), std::nullopt, ready + 301ms), std::nullopt);
    // An audio event without bytes is not the first audio. It must neither print the delay nor use
    // up the one chance to print it.
    const auto empty_audio = ProviderEvent::audio(AudioChunk::from_bytes({}, 24000));
    EXPECT_EQ(probe.note_event("{}", empty_audio, ready + 400ms), std::nullopt);
    // The first real audio comes 900 ms after the voice at 0 ms. The flag is false because the
    // speech_stopped at 10 ms came before the voice and was ignored.
    const auto audio = ProviderEvent::audio(AudioChunk::from_bytes({1, 2}, 24000));
    EXPECT_EQ(probe.note_event("{}", audio, ready + 900ms),
              "session=4 input_to_first_audio_delta_ms=900 speech_stopped_before_audio=false");
    EXPECT_EQ(probe.note_event("{}", audio, ready + 901ms), std::nullopt);
    // The first speech_stopped after the voice still gets its line, even though audio has already
    // begun.
    EXPECT_EQ(probe.note_event(FakeQwenService::speech_stopped(), std::nullopt, ready + 950ms),
              "session=4 event=input_audio_buffer.speech_stopped since_ready_ms=950");

    // A voice that starts late separates the two origins: the speech event line counts from
    // readiness, while the audio delay counts from the voice, so 1500 - 1000 gives 500. The stop
    // at 1200 ms lies between the two and turns the flag to true.
    Probe later(5, ready);
    ASSERT_TRUE(later.note_input(at_threshold, ready + 1000ms));
    ASSERT_TRUE(later.note_event(FakeQwenService::speech_stopped(), std::nullopt, ready + 1200ms));
    EXPECT_EQ(later.note_event("{}", audio, ready + 1500ms),
              "session=5 input_to_first_audio_delta_ms=500 speech_stopped_before_audio=true");
}

// The bench is given the two shared hosts and the two workspace hosts that these tests connect to.
// As a base class it is constructed first, so its server_ already exists when service_ is attached
// to it below.
class QwenSession : public JsonServiceBench {
protected:
    QwenSession()
        : JsonServiceBench({std::string(kQwenIntlHost), std::string(kQwenBeijingHost), kBeijingWorkspaceHost,
                            kIntlWorkspaceHost}) {}

    // An absent key stays absent, which the tests for a missing key and for a relay need.
    std::unique_ptr<ProviderSession> open_with(std::optional<std::string> key, SessionOptions options,
                                               std::optional<std::string> workspace = std::nullopt) {
        ProviderKeys keys;
        keys.qwen = std::move(key);
        keys.qwen_workspace_id = std::move(workspace);
        return open(ProviderKind::QwenLiveTranslate, keys, options);
    }

    // The region has to be set explicitly, because a direct session without one is refused.
    static SessionOptions intl(std::optional<std::string> voice = std::nullopt) {
        SessionOptions options;
        options.qwen_region = QwenRegion::Intl;
        options.qwen_voice = std::move(voice);
        return options;
    }

    // Stops at the first event that does not come. A short stream then fails the caller's
    // comparison with all the events seen so far, and no empty optional is dereferenced.
    std::vector<ProviderEvent> events(std::size_t count) {
        std::vector<ProviderEvent> out;
        for (std::size_t i = 0; i < count; ++i) {
            auto event = next_event();
            if (!event) break;
            out.push_back(std::move(*event));
        }
        return out;
    }

    // The fake is set up with the key that most of the tests pass to open_with. A test that
    // authenticates with something else has to change the fake's options first.
    FakeQwenService service_{server_, fakes::FakeQwenOptions{.api_key = "dsk-test-1"}};
};

TEST_F(QwenSession, RefusalsBeforeConnectingCarryTheirTexts) {
    // Each clone mode is valid by itself, so only their combination can cause the refusal.
    SessionOptions clone_and_realtime = intl();
    clone_and_realtime.qwen_cloned_voice = clone(QwenRegion::Intl);
    clone_and_realtime.qwen_realtime_clone = true;
    SessionOptions no_region;
    struct Case {
        const char* name;
        std::optional<std::string> key;
        SessionOptions options;
        StartRequest request;
        EngineError error;
    };
    // Each row breaks one thing and leaves the rest valid, so the expected text can only come from
    // that one check. The target row uses yue, which is accepted as a spoken language but not as a
    // translation target, and the voice row uses a preset in the wrong case.
    const Case cases[] = {
        {"target", "dsk-test-1", intl(), {"yue", "zh", false}, protocol_error("unsupported qwen speech target language")},
        {"source", "dsk-test-1", intl(), {"en", "zh-CN", false}, protocol_error("unsupported qwen input language")},
        {"voice", "dsk-test-1", intl("tina"), {"en", "zh", false}, protocol_error("unsupported qwen voice")},
        {"voice modes", "dsk-test-1", clone_and_realtime, {"en", "zh", false},
         protocol_error("qwen realtime and pre-created voice modes cannot be combined")},
        {"no key", std::nullopt, intl(), {"en", "zh", false}, EngineError::missing_api_key(ProviderKind::QwenLiveTranslate)},
        {"no region", "dsk-test-1", no_region, {"en", std::nullopt, false}, protocol_error("qwen region is not selected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The events of the previous session are cleared before the next one is opened on the same
        // bench.
        reset_events();
        auto session = open_with(c.key, c.options);
        EXPECT_EQ(start(*session, c.request), fail(c.error));
    }
    reset_events();
    // The blank workspace survives the settings unchanged and is refused only when the address is
    // built, which still happens before connecting.
    auto blank_workspace = open_with("dsk-test-1", intl(), "   ");
    EXPECT_EQ(start(*blank_workspace, {"en", std::nullopt, false}), fail(protocol_error("invalid qwen workspace id")));
    EXPECT_EQ(EngineError::missing_api_key(ProviderKind::QwenLiveTranslate).display(), "missing api key for QwenLiveTranslate");
    // The counter covers the whole test: not one of the refusals above may have opened a
    // connection.
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

TEST_F(QwenSession, TranslatesEndToEndWithCaptionsUsageAndSessionFinish) {
    auto session = open_with("dsk-test-1", intl("Cindy"));
    const auto format = start(*session, {"en", "zh", false});
    ASSERT_TRUE(format) << format.error().display();
    EXPECT_EQ(*format, (SessionAudioFormat{std::chrono::milliseconds(100), 16000, 24000, 1}));

    // A single request means that start connected once, without a retry.
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api-ws/v1/realtime?model=qwen3.8-livetranslate-flash-realtime");
    EXPECT_EQ(requests[0].header("Host"), kQwenIntlHost);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer dsk-test-1");
    ASSERT_FALSE(service_.received().empty());
    // The settings have to be the first message the service receives, ahead of audio. The caption
    // language zh passed to start does not appear in it; only the target language is sent.
    EXPECT_EQ(service_.received().front().text,
              R"({"session":{"audio":{"input":{"turn_detection":{"type":"server_vad"}},"output":{"voice":"Cindy"}},)"
              R"("output_modalities":["text","audio"],"translation":{"language":"en"}},"type":"session.update"})");

    // 16 kHz audio leaves in 3200-byte (100 ms) frames; a 5000-byte chunk gives one frame and the
    // next 1400 bytes complete the second.
    EXPECT_EQ(session->send_audio(chunk(rising(4800), 24000)), fail(EngineError::sample_rate(24000, 16000)));
    // The first chunk fills one frame and leaves 1800 bytes waiting. The second chunk carries the
    // byte pattern on from offset 5000, so a lost or repeated byte at the seam would show in the
    // comparison below.
    ASSERT_TRUE(session->send_audio(chunk(rising(5000), 16000)));
    ASSERT_TRUE(session->send_audio(chunk(rising(1400, 5000), 16000)));
    // Frames reach the fake some time after send_audio returns, so the test polls. Silent frames
    // are not counted, since the session may add them between the two.
    ASSERT_TRUE(eventually([&] {
        const auto frames = service_.appended_audio();
        return std::count_if(frames.begin(), frames.end(), [](const fakes::ReceivedAudio& f) { return !f.silent; }) >= 2;
    }));
    std::vector<std::vector<std::uint8_t>> sound;
    for (const auto& frame : service_.appended_audio()) {
        if (!frame.silent) sound.push_back(frame.pcm);
    }
    // The refused 24 kHz chunk has to leave no trace here: had its bytes entered the frame buffer,
    // the first frame would not be the plain start of the pattern.
    EXPECT_EQ(sound, (std::vector<std::vector<std::uint8_t>>{rising(3200), rising(3200, 3200)}));
    // With no more audio coming in, the session sends silence by itself. Four silent frames give
    // at least three gaps from which to judge the pace.
    ASSERT_TRUE(eventually([&] {
        const auto frames = service_.appended_audio();
        return std::count_if(frames.begin(), frames.end(), [](const fakes::ReceivedAudio& f) { return f.silent; }) >= 4;
    }));
    std::vector<Clock::time_point> silence_at;
    for (const auto& frame : service_.appended_audio()) {
        if (!frame.silent) continue;
        // Keep-alive silence has the same length as a frame of real audio: 16000 samples a second
        // for 0.1 s at 2 bytes each.
        EXPECT_EQ(frame.pcm.size(), 3200u);
        silence_at.push_back(frame.at);
    }
    test::expect_keep_alive_pace(silence_at);

    const auto translated = rising(4800, 9);
    // Eight messages go out but only seven events are expected, since speech_started gives none.
    // The second response has an empty usage object and has to arrive as unavailable instead of
    // vanishing.
    for (const std::string& message : {
             FakeQwenService::speech_started(),
             FakeQwenService::input_transcription_delta("你好"),
             FakeQwenService::input_transcription_completed("你好。"),
             FakeQwenService::audio_delta(translated),
             FakeQwenService::audio_transcript_delta("Hello"),
             FakeQwenService::audio_transcript_done("Hello."),
             FakeQwenService::response_done(R"({"input_tokens":40,"output_tokens":25,"total_tokens":65})", "resp_1"),
             FakeQwenService::response_done("{}", "resp_2"),
         }) {
        ASSERT_TRUE(service_.send(message));
    }
    UsageReport usage;
    usage.usage.total_tokens = 65;
    usage.usage.input_tokens = 40;
    usage.usage.output_tokens = 25;
    usage.response_id = "resp_1";
    usage.cumulative = true;
    const std::vector<ProviderEvent> expected = {
        ProviderEvent::transcript("你好", false, TranscriptPhase::Increment),
        ProviderEvent::transcript("你好。", false, TranscriptPhase::Final),
        ProviderEvent::audio(AudioChunk::from_bytes(translated, 24000, 1)),
        ProviderEvent::transcript("Hello", true, TranscriptPhase::Increment),
        ProviderEvent::transcript("Hello.", true, TranscriptPhase::Final),
        ProviderEvent::usage(usage),
        ProviderEvent::usage_unavailable("usage_unavailable"),
    };
    // Asking for exactly the expected number keeps the closing event out of this comparison; it is
    // read separately below.
    const auto seen = events(expected.size());
    EXPECT_EQ(seen, expected) << describe_all(seen);

    // Closing is a conversation, not a cut: session.finish is the last message the service gets,
    // and Closed is the last event the engine gets before the stream ends.
    session->mark_closing();
    const auto last = next_event();
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, ProviderEvent::closed()) << last->describe();
    EXPECT_TRUE(events_ended());
    EXPECT_EQ(service_.kinds().back(), "session.finish");
}

// The diagnostics lines of one session, each once: the confirmed configuration, the first loud
// chunk as send_audio got it (a chunk of the wrong rate is not looked at), the first speech
// event after it and the first translated audio.
TEST_F(QwenSession, WritesItsDiagnosticsLinesOnce) {
    // The capture has to begin before the session starts, because the configuration line belongs
    // to the start.
    testing::internal::CaptureStderr();
    auto session = open_with("dsk-test-1", intl());
    // Start names no source language here; it is optional.
    ASSERT_TRUE(start(*session, {"en", std::nullopt, false}));
    EXPECT_EQ(session->send_audio(chunk(samples({32767}), 24000)), fail(EngineError::sample_rate(24000, 16000)));
    ASSERT_TRUE(session->send_audio(chunk(std::vector<std::uint8_t>(640, 0), 16000)));
    // Two bytes are enough to be heard, though they make no frame yet.
    ASSERT_TRUE(session->send_audio(chunk(samples({-32768}), 16000)));
    // This chunk is loud as well but must not give a second voice line.
    ASSERT_TRUE(session->send_audio(chunk(samples({32767, 32767}), 16000)));
    // Each message is sent twice on purpose: the repeat has to stay out of the diagnostics.
    ASSERT_TRUE(service_.send(FakeQwenService::speech_stopped()));
    ASSERT_TRUE(service_.send(FakeQwenService::speech_stopped()));
    ASSERT_TRUE(service_.send(FakeQwenService::audio_delta(rising(960))));
    ASSERT_TRUE(service_.send(FakeQwenService::audio_delta(rising(960))));
    // Only the two audio messages give events. Waiting for both of them makes sure the reader has
    // worked through the four messages before the session is closed.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(next_event());
    session->mark_closing();
    EXPECT_EQ(next_event(), ProviderEvent::closed());
    // The output is taken after Closed has arrived, so that the lines of the running session have
    // been written by then.
    const std::string err = testing::internal::GetCapturedStderr();

    // Every number right after '=' becomes '#'; the session ids are collected.
    std::vector<std::string> lines;
    std::set<std::string> ids;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);) {
        // Other output on stderr is skipped, so the test depends only on lines with this prefix.
        if (!line.starts_with("ORVANE_QWEN_")) continue;
        std::string normalised;
        // Copies the line and replaces digits that directly follow an equals sign, so
        // since_ready_ms=37 becomes since_ready_ms=#. The 800 in Some(800) follows a bracket and
        // stays, which keeps the confirmed silence under test.
        for (std::size_t i = 0; i < line.size(); ++i) {
            normalised.push_back(line[i]);
            if (line[i] != '=' || i + 1 >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i + 1]))) continue;
            std::size_t end = i + 1;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
            // Stepping back seven characters cannot run past the start of the line: the prefix
            // checked above is twelve characters long, so the equals sign is at index 12 or later.
            if (line.compare(i - 7, 7, "session") == 0) ids.insert(line.substr(i + 1, end - i - 1));
            normalised.push_back('#');
            // Ends on the last digit, because the loop's own increment then moves on to the
            // character after the number.
            i = end - 1;
        }
        lines.push_back(normalised);
    }
    const std::vector<std::string> expected = {
        "ORVANE_QWEN_CONFIG session=# turn_detection=server_vad silence_duration_ms=Some(800) builtin_voice=true",
        "ORVANE_QWEN_LATENCY session=# first_input_voice_ms=#",
        "ORVANE_QWEN_LATENCY session=# event=input_audio_buffer.speech_stopped since_ready_ms=#",
        "ORVANE_QWEN_LATENCY session=# input_to_first_audio_delta_ms=# speech_stopped_before_audio=true",
    };
    EXPECT_EQ(lines, expected) << err;
    // One id in the set means that all the lines name the same session, which the replaced numbers
    // can no longer show.
    EXPECT_EQ(ids.size(), 1u) << err;
}

TEST_F(QwenSession, WorkspaceAndRegionChooseTheHost) {
    struct Case {
        const char* name;
        QwenRegion region;
        std::optional<std::string> workspace;
        std::string host;
    };
    // The second row passes a complete address and the third a bare id, so both forms of a
    // workspace are followed through to the Host header of the real connection.
    const Case cases[] = {
        {"beijing", QwenRegion::Beijing, std::nullopt, std::string(kQwenBeijingHost)},
        {"beijing workspace address", QwenRegion::Beijing, "https://" + kBeijingWorkspaceHost, kBeijingWorkspaceHost},
        {"international workspace", QwenRegion::Intl, kWorkspace, kIntlWorkspaceHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_events();
        SessionOptions options;
        options.qwen_region = c.region;
        auto session = open_with("dsk-test-1", options, c.workspace);
        ASSERT_TRUE(start(*session, {"de", std::nullopt, false}));
        // The server keeps the requests of earlier rows, so the current one is the last.
        EXPECT_EQ(server_.requests().back().header("Host"), c.host);
        // Each session is closed and its Closed event read before the next row opens another.
        session->mark_closing();
        EXPECT_EQ(next_event(), ProviderEvent::closed());
    }
}

TEST_F(QwenSession, CloneModesMustBeConfirmedByTheService) {
    // Realtime cloning needs no voice id: the update asks for the voice "default" and switches
    // cloning on.
    SessionOptions realtime = intl();
    realtime.qwen_realtime_clone = true;
    auto live = open_with("dsk-test-1", realtime);
    ASSERT_TRUE(start(*live, {"ja", std::nullopt, false}));
    EXPECT_EQ(service_.received().back().text,
              R"({"session":{"audio":{"output":{"voice":"default"}},"enable_voice_clone":true,)"
              R"("output_modalities":["text","audio"],"translation":{"language":"ja"},)"
              R"("voice_clone_options":{"frequency":"always"}},"type":"session.update"})");
    live->mark_closing();
    EXPECT_EQ(next_event(), ProviderEvent::closed());

    SessionOptions precreated = intl();
    precreated.qwen_cloned_voice = clone(QwenRegion::Intl);
    reset_events();
    auto cloned = open_with("dsk-test-1", precreated);
    ASSERT_TRUE(start(*cloned, {"ja", std::nullopt, false}));
    // The clone's own id goes out as the voice, in place of the preset from the settings.
    EXPECT_EQ(fakes::json_text_at(service_.received().back().text, "/session/audio/output/voice"), "qwen-tts-vc-my-voice-01");
    cloned->mark_closing();
    EXPECT_EQ(next_event(), ProviderEvent::closed());

    // A service that keeps its own voice refuses the clone; a preset voice needs no confirmation.
    service_.set_options(fakes::FakeQwenOptions{.api_key = "dsk-test-1", .confirmed_voice = "Tina"});
    reset_events();
    // The fake now confirms Tina while the session asked for the clone's id. Start has to fail on
    // that difference, since otherwise the session would run with a voice the user did not choose.
    auto unconfirmed = open_with("dsk-test-1", precreated);
    EXPECT_EQ(start(*unconfirmed, {"ja", std::nullopt, false}),
              fail(protocol_error("qwen selected voice mode was not confirmed by server")));
    reset_events();
    auto preset = open_with("dsk-test-1", intl("Raymond"));
    EXPECT_TRUE(start(*preset, {"ja", std::nullopt, false}));
}

// The handshake's and the running session's error frames reach the engine without the key.
TEST_F(QwenSession, ErrorsAreRedacted) {
    // The script puts a session.updated before session.created, ahead of the client's own update.
    // Start still ends with the error sent in answer to that update, so the early message is not
    // taken as its confirmation.
    service_.set_script(fakes::JsonServiceScript{
        {WsAction::text(R"({"type":"session.updated"})"), WsAction::text(FakeQwenService::session_created())},
        [](const fakes::JsonServiceMessage& message) {
            // Messages other than session.update get an empty answer, so the error is sent only
            // once the session has asked for its settings.
            std::vector<WsAction> answer;
            if (message.kind == "session.update") {
                answer.push_back(WsAction::text(FakeQwenService::error("key dsk-test-1 has no access, key=dsk-test-1")));
            }
            return answer;
        },
        {}});
    auto refused = open_with("dsk-test-1", intl());
    // The complete text is compared: the key is replaced both where it stands alone and after
    // "key=", while the rest of the service's JSON stays readable for the user.
    EXPECT_EQ(start(*refused, {"en", std::nullopt, false}),
              fail(protocol_error(R"({"error":{"code":"InvalidParameter","message":"key <redacted> has no access, key=<redacted>","type":"invalid_request_error"},"type":"error"})")));

    // With its options set again the fake confirms a start as usual, so the next error reaches a
    // session that is already running.
    service_.set_options(fakes::FakeQwenOptions{.api_key = "dsk-test-1"});
    reset_events();
    auto running = open_with("dsk-test-1", intl());
    ASSERT_TRUE(start(*running, {"en", std::nullopt, false}));
    ASSERT_TRUE(service_.send(FakeQwenService::error("Authorization: Bearer dsk-test-1 rejected")));
    const auto event = next_event();
    ASSERT_TRUE(event);
    const auto* error = event->get_if<ProviderEvent::Error>();
    // Checked with ASSERT because the lines below read through this pointer.
    ASSERT_NE(error, nullptr) << event->describe();
    EXPECT_EQ(error->text.find("dsk-test-1"), std::string::npos) << error->text;
    EXPECT_NE(error->text.find("Authorization: Bearer <redacted> rejected"), std::string::npos) << error->text;
    // An error frame ends a running session: no further events follow, not even Closed.
    EXPECT_TRUE(events_ended());
}

TEST_F(QwenSession, TheRelayCarriesTheRealtimeCloneWithItsOwnToken) {
    // The key, the region and the voice are all left out. A direct session would be refused
    // without the first two.
    SessionOptions options;
    options.qwen_realtime_clone = true;
    // Neither the override nor the missing region matter with a relay.
    options.endpoint_override = "wss://elsewhere.test/x";
    // The relay's URL is used as it stands, including its own model parameter. The token takes the
    // place of the API key, and the run id is sent in a header of its own.
    options.relay = RelayOptions{"wss://" + std::string(kQwenIntlHost) + "/api-ws/v1/realtime?model=relay", "tok-7",
                                 "run-3", "venue", Direction::Listen};
    // The fake now expects the relay's token, so a session that sent something else would not
    // match it.
    service_.set_options(fakes::FakeQwenOptions{.api_key = "tok-7"});
    auto session = open_with(std::nullopt, options);
    ASSERT_TRUE(start(*session, {"fr", "en", false}));
    const auto request = server_.requests().back();
    EXPECT_EQ(request.target, "/api-ws/v1/realtime?model=relay");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-7");
    EXPECT_EQ(request.header("X-Orvane-Session-Run"), "run-3");
    // The relay session asks for the same "default" voice as a direct session with realtime
    // cloning.
    EXPECT_EQ(fakes::json_text_at(service_.received().back().text, "/session/audio/output/voice"), "default");
    // The relay token needs the same treatment as an API key: an error text from the service must
    // not carry it to the engine.
    ASSERT_TRUE(service_.send(FakeQwenService::error("token tok-7 expired")));
    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->get_if<ProviderEvent::Error>()->text.find("tok-7"), std::string::npos) << event->describe();
}

}  // namespace
}  // namespace orvane::test
