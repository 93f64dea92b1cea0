// The Doubao session: its language, voice and address rules, the start request and its
// handshake, and whole sessions against the fake Doubao service on 127.0.0.1.
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doubao_test_support.hpp"
#include "orvane/providers/doubao_codec.hpp"

namespace orvane::test {
namespace {

namespace replies = fakes::doubao_replies;
using fakes::DoubaoRequest;
using fakes::FakeDoubao;
using fakes::FakeDoubaoOptions;
using fakes::WsAction;
using std::chrono::milliseconds;

// Fixed so that the start request built from it can be read back and compared. Real sessions make
// their own id.
const std::string kDoubaoSessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A clone that passes the checks. It needs both the Ready state and model 5, and tests spoil one
// of the two on their own copy to get a refusal.
DoubaoClonedVoice ready_clone() {
    return DoubaoClonedVoice{.slot = DoubaoVoiceSlot::prepaid("S_abc1"),
                             .speaker_id = "S_abc1",
                             .state = DoubaoVoiceState::Ready,
                             .model_type = 5,
                             .created_at_ms = std::nullopt};
}

std::string error_text(const EngineError& error) { return error.display(); }

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 8-4-4-4-12 lower-case hex, version 4, RFC 4122 variant.
bool is_uuid_v4(std::string_view id) {
    // The length is checked first because the indexes below, up to 35, rely on it.
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23. A dash anywhere
        // else fails too, because it is not a hex digit. The third group starts at 14 with the
        // version and the fourth at 19 with the variant.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !is_lower_hex(id[i])) return false;
    }
    return id[14] == '4' && (id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b');
}

// ---- Languages, voices, address -----------------------------------------------------------------

TEST(DoubaoLanguages, OnlyChineseAndEnglishOrTheMixedCode) {
    struct Case {
        const char* name;
        // The request lists the target first, then the source, then the mixed flag, so {"en",
        // "zh", false} means Chinese to English. The expected DoubaoLanguages lists the source
        // first. Mind the opposite orders when adding a case.
        StartRequest request;
        bool voice;
        std::optional<detail::DoubaoLanguages> expected;  // none: refused
    };
    // An absent source counts as zh, so a zh target then makes the pair zh to zh, which is
    // refused. The mixed flag is looked at before the pair, which is why even ja to ja passes with
    // it and gives zhen on both sides.
    const std::vector<Case> cases{
        {"zh to en", {"en", "zh", false}, false, detail::DoubaoLanguages{"zh", "en"}},
        {"en to zh", {"zh", "en", false}, false, detail::DoubaoLanguages{"en", "zh"}},
        {"absent source is zh", {"en", std::nullopt, false}, false, detail::DoubaoLanguages{"zh", "en"}},
        {"absent source, target zh", {"zh", std::nullopt, false}, false, std::nullopt},
        {"zh to zh", {"zh", "zh", false}, false, std::nullopt},
        {"ja to en", {"en", "ja", false}, false, std::nullopt},
        {"en to ja", {"ja", "en", false}, false, std::nullopt},
        {"en to ja with a voice", {"ja", "en", false}, true, std::nullopt},
        {"mixed overrides the request", {"zh", "en", true}, false, detail::DoubaoLanguages{"zhen", "zhen"}},
        {"mixed skips the pair check", {"ja", "ja", true}, true, detail::DoubaoLanguages{"zhen", "zhen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto languages = detail::doubao_languages(c.request, c.voice);
        if (c.expected) {
            ASSERT_TRUE(languages) << error_text(languages.error());
            EXPECT_EQ(*languages, *c.expected);
        } else {
            ASSERT_FALSE(languages);
            // Each refused pair gives the same text, whether or not a voice was chosen.
            EXPECT_EQ(languages.error(), protocol_error("unsupported doubao speech language/voice combination"));
        }
    }
}

TEST(DoubaoStartRequest, CarriesTheVoiceTheSessionChose) {
    const detail::DoubaoLanguages zh_en{"zh", "en"};
    const detail::DoubaoLanguages mixed{"zhen", "zhen"};
    // Differs from a usable clone in its state alone.
    DoubaoClonedVoice training = ready_clone();
    training.state = DoubaoVoiceState::Training;
    // A case has either a refusal text or expected fields. When the refusal is set, the fields
    // after relay are not looked at.
    struct Case {
        const char* name;
        detail::DoubaoLanguages languages;
        std::optional<std::string> voice;
        std::optional<DoubaoClonedVoice> clone;
        bool relay;
        // Expected parameter fields and voice, or the refusal text.
        std::vector<std::uint64_t> parameter_fields;
        std::optional<std::string> speaker;
        std::optional<std::string> model;
        std::optional<std::uint64_t> clone_flag;
        std::string refusal;
    };
    // Fields 1, 2 and 3 are sent in each accepted request. A built-in voice adds 4 and 8, and a
    // clone adds 7 as well, which carries the clone flag. The order of checks shows in the
    // refusals: an unknown voice is reported before an unfit target, so "nobody" in a mixed
    // session gives the voice error. A clone takes the place of a built-in voice, and the relay
    // accepts the built-in voice but not the clone.
    const std::vector<Case> cases{
        {"no voice", zh_en, std::nullopt, std::nullopt, false, {1, 2, 3}, std::nullopt, std::nullopt, std::nullopt, ""},
        {"an empty voice is no voice", zh_en, "", std::nullopt, false, {1, 2, 3}, std::nullopt, std::nullopt,
         std::nullopt, ""},
        {"built-in voice 1", zh_en, "zh_male_jingqiangkanye_emo_mars_bigtts", std::nullopt, false, {1, 2, 3, 4, 8},
         "zh_male_jingqiangkanye_emo_mars_bigtts", "seed-tts-1.0", std::nullopt, ""},
        {"built-in voice 2", zh_en, "zh_female_vv_uranus_bigtts", std::nullopt, false, {1, 2, 3, 4, 8},
         "zh_female_vv_uranus_bigtts", "seed-tts-2.0", std::nullopt, ""},
        {"voice ids are case-sensitive", zh_en, "ZH_FEMALE_VV_URANUS_BIGTTS", std::nullopt, false, {}, std::nullopt,
         std::nullopt, std::nullopt, "unsupported doubao voice"},
        {"a fixed voice needs a zh or en target", mixed, "zh_female_vv_uranus_bigtts", std::nullopt, false, {},
         std::nullopt, std::nullopt, std::nullopt, "doubao fixed voices require a zh or en target"},
        {"the voice is checked before the target", mixed, "nobody", std::nullopt, false, {}, std::nullopt,
         std::nullopt, std::nullopt, "unsupported doubao voice"},
        {"a clone", zh_en, std::nullopt, ready_clone(), false, {1, 2, 3, 4, 7, 8}, "S_abc1", "seed-icl-2.0", 1, ""},
        {"a clone wins over a voice", zh_en, "zh_female_vv_uranus_bigtts", ready_clone(), false, {1, 2, 3, 4, 7, 8},
         "S_abc1", "seed-icl-2.0", 1, ""},
        {"a clone that is not ready", zh_en, std::nullopt, training, false, {}, std::nullopt, std::nullopt,
         std::nullopt, "doubao clone is not ready for translation"},
        {"a clone needs a zh or en target", mixed, std::nullopt, ready_clone(), false, {}, std::nullopt,
         std::nullopt, std::nullopt, "doubao fixed voices require a zh or en target"},
        {"a clone with the relay", zh_en, std::nullopt, ready_clone(), true, {}, std::nullopt, std::nullopt,
         std::nullopt, "personal cloned voice cannot be used with the Orvane managed service"},
        {"a fixed voice with the relay", zh_en, "zh_female_vv_uranus_bigtts", std::nullopt, true, {1, 2, 3, 4, 8},
         "zh_female_vv_uranus_bigtts", "seed-tts-2.0", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = detail::doubao_start_request_for(kDoubaoSessionId, c.languages, c.voice, c.clone, c.relay);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error(), protocol_error(c.refusal));
            // A refused request has no bytes to decode, so the checks below do not apply.
            continue;
        }
        ASSERT_TRUE(bytes) << error_text(bytes.error());
        // The bytes are decoded with the fake service's reader, so the checks see what a receiver
        // would see.
        const auto request = fakes::read_doubao_request(as_text(*bytes));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->event, 100u);
        EXPECT_EQ(request->session_id, kDoubaoSessionId);
        EXPECT_EQ(request->source_language, c.languages.source);
        EXPECT_EQ(request->target_language, c.languages.target);
        // Compares the field numbers as well as the values, so a field that is sent without need
        // fails the case too.
        EXPECT_EQ(request->parameter_fields, c.parameter_fields);
        EXPECT_EQ(request->speaker, c.speaker);
        EXPECT_EQ(request->voice_model, c.model);
        EXPECT_EQ(request->clone_flag, c.clone_flag);
    }
}

TEST(DoubaoAddress, BuiltInOrOverrideVerbatimButNeverTheDialogueProduct) {
    EXPECT_EQ(detail::doubao_url(std::nullopt), "wss://openspeech.bytedance.com/api/v4/ast/v2/translate");
    // Port, path, query and escapes must come back unchanged. Decoding %26 would turn it into an
    // ampersand and split the value of r into two parameters.
    EXPECT_EQ(detail::doubao_url("wss://example.test:8443/any/path?q=1&r=%26"),
              "wss://example.test:8443/any/path?q=1&r=%26");
    // The extra query shows that the dialogue address is recognised by more than a match of the
    // whole string.
    EXPECT_EQ(detail::doubao_url("wss://openspeech.bytedance.com/api/v3/realtime/dialogue?x=1"),
              fail(protocol_error("dialogue endpoint is not the translation product")));
    EXPECT_EQ(detail::doubao_resource_id(), "volc.service_type.10053");
    const net::HeaderList expected{{"X-Api-Key", "k-1"}, {"X-Api-Resource-Id", "volc.service_type.10053"}};
    EXPECT_EQ(detail::doubao_key_headers("k-1"), expected);
}

TEST(DoubaoSessionId, IsAFreshVersion4UuidEachTime) {
    const std::string a = detail::new_doubao_session_id();
    const std::string b = detail::new_doubao_session_id();
    EXPECT_TRUE(is_uuid_v4(a)) << a;
    EXPECT_TRUE(is_uuid_v4(b)) << b;
    // Reusing an id would pass both format checks above, so the two are also compared with each
    // other.
    EXPECT_NE(a, b);
}

// ---- The handshake's reading of replies --------------------------------------------------------

TEST(DoubaoHandshake, StartsOnSessionStartedAndFailsOnTheServicesRefusals) {
    // Stands for the key. Cases put it into the service's messages and expect <redacted> in its
    // place.
    const std::string secret = "dk-secret";
    const std::string started = replies::session_started();
    struct Case {
        const char* name;
        std::string message;
        // Three outcomes in one field: true means the session started, false means keep waiting,
        // and no value means the start failed with the refusal text.
        std::optional<bool> started;  // none: a refusal
        std::string refusal;
    };
    // Replies that decide nothing leave the handshake waiting, and so do unreadable ones such as a
    // truncated start. A status without an event code is a refusal unless it is 20000000, so even
    // status 0 ends the start. A refusal without meta has neither code nor message to show and
    // falls back to a bare "doubao SessionFailed".
    const std::vector<Case> cases{
        {"started", started, true, ""},
        {"usage first", replies::usage({{"total_tokens", 1.0f}}), false, ""},
        {"a subtitle first", replies::subtitle(652, "x"), false, ""},
        {"finished is not an answer", replies::session_finished(), false, ""},
        {"the success status without event", replies::status_only(20000000, "OK"), false, ""},
        {"a truncated started", started.substr(0, started.size() - 1), false, ""},
        // A damaged answer ends the start at once instead of waiting out the time limit.
        {"started with trailing bytes", started + "\x0f", std::nullopt, "doubao session failed (0): SessionFailed"},
        {"failed with trailing bytes", replies::session_failed(45000001, "no dk-secret") + "\x0f", std::nullopt,
         "doubao session failed (45000001): no <redacted>"},
        {"usage with trailing bytes", replies::usage({{"total_tokens", 1.0f}}) + "\x0f", false, ""},
        {"an empty message", "", false, ""},
        {"session failed", replies::session_failed(45000001, "invalid key dk-secret"), std::nullopt,
         "doubao session failed (45000001): invalid key <redacted>"},
        {"failure without event code", replies::status_only(45000000, "bad params: dk-secret"), std::nullopt,
         "doubao session failed (45000000): bad params: <redacted>"},
        {"status 0 without event code", replies::status_only(0, "?"), std::nullopt, "doubao session failed (0): ?"},
        {"failed without meta", fakes::ProtoWriter().varint(2, 153).data(), std::nullopt, "doubao SessionFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = detail::doubao_handshake_step(as_bytes(c.message), secret);
        // This asks whether the optional holds a value at all; the next branch reads the bool
        // inside it.
        if (!c.started) {
            const auto* error = std::get_if<EngineError>(&step);
            // get_if gives null when the step holds another alternative, so this must pass before
            // the error is read.
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(*error, protocol_error(c.refusal));
        } else if (*c.started) {
            EXPECT_TRUE(std::holds_alternative<detail::DoubaoHandshakeStarted>(step));
        } else {
            EXPECT_TRUE(std::holds_alternative<detail::DoubaoHandshakeWait>(step));
        }
    }
}

// ---- Sessions against the fake service ---------------------------------------------------------

class DoubaoSession : public DoubaoBench {
protected:
    // Requests the fake read on `connection` that carry audio other than silence.
    std::vector<fakes::ReceivedDoubaoRequest> sound_frames(std::size_t connection = 0) const {
        std::vector<fakes::ReceivedDoubaoRequest> out;
        for (auto& request : fake_.received_of(200)) {
            // Connections are counted from 0 in the order the fake accepted them. Silence frames
            // use event 200 like sound does, so the event number alone cannot tell them apart.
            if (request.connection == connection && !request.request->is_silence()) out.push_back(std::move(request));
        }
        return out;
    }

    // Takes one event from the queue for each expected one, so order and number both matter. It
    // does not look for further events; call events_ended for that. A missing event ends this
    // helper but not the test that called it.
    void expect_events(const std::vector<ProviderEvent>& expected) {
        for (const ProviderEvent& want : expected) {
            const auto got = next_event();
            ASSERT_TRUE(got) << "missing " << want.describe();
            EXPECT_EQ(*got, want) << got->describe();
        }
    }
};

TEST_F(DoubaoSession, ChecksFailWithTheirTextsBeforeAnyConnection) {
    // The state stays Ready, so the model is the one reason to refuse this clone.
    DoubaoClonedVoice broken = ready_clone();
    broken.model_type = 4;
    struct Case {
        const char* name;
        SessionOptions options;
        std::optional<std::string> key;
        StartRequest request;
        EngineError expected;
    };
    // Starts from default options and lets each case change just what it is about, which keeps the
    // table short.
    const auto with = [](auto edit) {
        SessionOptions options;
        edit(options);
        return options;
    };
    // Several cases break two rules at once to fix the order of the checks: languages, then the
    // voice, then the key, then the address. For example, the voice "nobody" with no key reports
    // the voice, while the dialogue address with no key reports the key.
    const std::vector<Case> cases{
        {"no key", {}, std::nullopt, {"en", "zh", false}, EngineError::missing_api_key(ProviderKind::DoubaoAst)},
        {"unsupported pair, before the voice", with([](SessionOptions& o) { o.doubao_voice = "nobody"; }), kDoubaoKey,
         {"ja", "en", false}, protocol_error("unsupported doubao speech language/voice combination")},
        {"a bad voice, before the missing key", with([](SessionOptions& o) { o.doubao_voice = "nobody"; }),
         std::nullopt, {"en", "zh", false}, protocol_error("unsupported doubao voice")},
        {"a mixed session with a fixed voice",
         with([](SessionOptions& o) { o.doubao_voice = "zh_female_vv_uranus_bigtts"; }), kDoubaoKey,
         {"en", "zh", true}, protocol_error("doubao fixed voices require a zh or en target")},
        {"a clone that is not ready", with([&](SessionOptions& o) { o.doubao_cloned_voice = broken; }), kDoubaoKey,
         {"en", "zh", false}, protocol_error("doubao clone is not ready for translation")},
        {"a clone with the relay, however ready",
         with([](SessionOptions& o) {
             // No key is passed in this case, yet the expected error is about the clone: it is
             // refused before credentials matter.
             o.doubao_cloned_voice = ready_clone();
             o.relay = relay();
         }),
         std::nullopt, {"en", "zh", false},
         protocol_error("personal cloned voice cannot be used with the Orvane managed service")},
        {"the dialogue product",
         with([](SessionOptions& o) { o.endpoint_override = "wss://openspeech.bytedance.com/api/v3/realtime/dialogue"; }),
         kDoubaoKey, {"en", "zh", false}, protocol_error("dialogue endpoint is not the translation product")},
        {"no key, before the address",
         with([](SessionOptions& o) { o.endpoint_override = "wss://openspeech.bytedance.com/api/v3/realtime/dialogue"; }),
         std::nullopt, {"en", "zh", false}, EngineError::missing_api_key(ProviderKind::DoubaoAst)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each session a clean event queue, so nothing from the case before can be taken for
        // its own.
        reset_events();
        auto s = session(c.options, c.key);
        EXPECT_EQ(start(*s, c.request), fail(c.expected));
    }
    EXPECT_EQ(EngineError::missing_api_key(ProviderKind::DoubaoAst).display(), "missing api key for DoubaoAst");
    // Counts over all the cases above: none of the refused starts opened a connection to the
    // server.
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

// Follows one session from the upgrade request to the close code. The parts build on each other,
// so an early failure stops the test where later checks would have nothing to read.
TEST_F(DoubaoSession, AWholeSessionSpeaksTheProtocol) {
    auto s = session();
    const auto format = start(*s);
    ASSERT_TRUE(format) << error_text(format.error());
    // At 16000 Hz, 80 ms is 1280 samples, or 2560 bytes of 16-bit mono sound. The audio checks
    // below rely on that frame size.
    EXPECT_EQ(*format, (SessionAudioFormat{milliseconds(80), 16000, 16000, 1}));

    // The built-in address, with the key and resource id headers.
    const auto upgrade = upgrades();
    ASSERT_EQ(upgrade.size(), 1u);
    EXPECT_EQ(upgrade[0].target, "/api/v4/ast/v2/translate");
    EXPECT_EQ(upgrade[0].header("Host"), std::optional<std::string_view>("openspeech.bytedance.com"));
    EXPECT_EQ(upgrade[0].header("X-Api-Key"), std::optional<std::string_view>(kDoubaoKey));
    EXPECT_EQ(upgrade[0].header("X-Api-Resource-Id"), std::optional<std::string_view>("volc.service_type.10053"));
    // With a personal key the credentials travel in the X-Api headers. The Authorization header is
    // for the relay.
    EXPECT_FALSE(upgrade[0].header("Authorization"));

    // The start request, first and exactly once.
    const auto received = fake_.received();
    ASSERT_FALSE(received.empty());
    ASSERT_TRUE(received[0].request);
    const DoubaoRequest& start_request = *received[0].request;
    // The exact size catches a field that was added, lost or encoded differently even if the
    // decoded checks below still pass.
    EXPECT_EQ(received[0].raw.size(), 129u);
    EXPECT_EQ(start_request.event, 100u);
    EXPECT_EQ(start_request.fields, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(start_request.resource_id, "volc.service_type.10053");
    EXPECT_TRUE(is_uuid_v4(start_request.session_id)) << start_request.session_id;
    // The zero has to be present on the wire. A usual proto3 encoder leaves out a plain field with
    // its default value, so this one must be written explicitly.
    EXPECT_EQ(start_request.meta_field7, std::optional<std::uint64_t>(0));
    EXPECT_EQ(start_request.client_name, "orvane");
    EXPECT_EQ(start_request.platform, "macos");
    EXPECT_TRUE(start_request.formats_exact);
    EXPECT_EQ(start_request.mode, "s2s");
    EXPECT_EQ(start_request.source_language, "zh");
    EXPECT_EQ(start_request.target_language, "en");
    EXPECT_EQ(start_request.parameter_fields, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(fake_.received_of(100).size(), 1u);

    // Audio: 6000 + 1680 bytes make three frames, in order, byte for byte.
    ASSERT_TRUE(s->send_audio(chunk(rising(6000))));
    ASSERT_TRUE(s->send_audio(chunk(rising(1680, 6000))));
    // Frames go out at the session's own pace, so the test waits for at least three. The exact
    // count after it makes sure there is no fourth.
    ASSERT_TRUE(eventually([&] { return sound_frames().size() >= 3; }));
    const auto sound = sound_frames();
    ASSERT_EQ(sound.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // 2560 bytes of audio and 21 bytes of fields around them.
        EXPECT_EQ(sound[i].raw.size(), 2581u);
        EXPECT_TRUE(sound[i].request->audio_format_exact);
        EXPECT_EQ(*sound[i].request->audio, as_text(rising(2560, i * 2560)));
    }

    // The service's replies become the engine's events, in order.
    const auto pcm = rising(3201);
    ASSERT_TRUE(fake_.send(replies::subtitle(651, "你好")));
    ASSERT_TRUE(fake_.send(replies::subtitle(652, "你好，世界。")));
    ASSERT_TRUE(fake_.send(replies::subtitle(654, "Hello")));
    ASSERT_TRUE(fake_.send(replies::translated_speech(std::span<const std::uint8_t>(pcm))));
    // This reply has no counterpart in the expected events: the audio is followed directly by the
    // final translated text.
    ASSERT_TRUE(fake_.send(replies::event_only(653)));
    ASSERT_TRUE(fake_.send(replies::subtitle(655, "Hello, world.")));
    ASSERT_TRUE(fake_.send(replies::usage({{"input_audio_tokens", 40.0f}, {"output_audio_tokens", 60.0f}})));
    ASSERT_TRUE(fake_.send(replies::usage({{"total_tokens", 25.0f}})));
    // Each usage reply becomes a report of its own. The counts are not added up, and those the
    // service did not name stay unset.
    UsageReport first;
    first.usage.input_audio_tokens = 40.0;
    first.usage.output_audio_tokens = 60.0;
    UsageReport second;
    second.usage.total_tokens = 25.0;
    std::vector<std::uint8_t> even(pcm.begin(), pcm.end() - 1);
    // Subtitles 651 and 652 are the interim and final source text, and 654 and 655 the same for
    // the translation. The bool in each transcript tells the translation from the source.
    expect_events({
        ProviderEvent::transcript("你好", false, TranscriptPhase::Interim),
        ProviderEvent::transcript("你好，世界。", false, TranscriptPhase::Final),
        ProviderEvent::transcript("Hello", true, TranscriptPhase::Interim),
        ProviderEvent::audio(AudioChunk::from_bytes(even, 16000, 1)),
        ProviderEvent::transcript("Hello, world.", true, TranscriptPhase::Final),
        ProviderEvent::usage(first),
        ProviderEvent::usage(second),
    });

    // A normal stop: the finish request after the audio, the service's SessionFinished, Closed.
    s->mark_closing();
    // The session refuses audio as soon as it is told to close, before the service has answered
    // the finish request.
    EXPECT_EQ(s->send_audio(chunk(rising(320))), fail(protocol_error("provider session already closed")));
    expect_events({ProviderEvent::closed()});
    EXPECT_TRUE(events_ended());
    const auto finishes = fake_.received_of(102);
    ASSERT_EQ(finishes.size(), 1u);
    // Field 2 with the value 102 is the whole message, so the finish request carries no session
    // id. The length is given so that the comparison covers exactly two bytes.
    EXPECT_EQ(finishes[0].raw, std::string("\x10\x66", 2));
    // Silence has to stop as well: not even a filler frame may follow the finish request.
    EXPECT_EQ(fake_.received().back().raw, finishes[0].raw) << "nothing after the finish request";
    ASSERT_TRUE(fake_.service().wait_for_end(0, kGenerous));
    // The client closes the connection itself, with the normal close code.
    EXPECT_EQ(fake_.service().client_close_code(0), std::optional<std::uint16_t>(1000));
}

TEST_F(DoubaoSession, SilenceKeepsTheServiceFedAt80MillisecondFrames) {
    auto s = session();
    ASSERT_TRUE(start(*s));
    // The test sends no audio, so these nine frames come from the session alone.
    ASSERT_TRUE(fake_.wait_for(200, 9, kGenerous));
    const auto frames = fake_.received_of(200);
    const std::vector<std::uint8_t> head{0x10, 0xC8, 0x01, 0x22, 0x8F, 0x14, 0x22, 0x03, 0x70, 0x63, 0x6D,
                                         0x38, 0x80, 0x7D, 0x40, 0x10, 0x48, 0x01, 0x72, 0x80, 0x14};
    // The 21 bytes before the sound are the same in every frame: 2581 - 21 leaves the 2560 bytes
    // of silence.
    const std::string prefix = as_text(head);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.raw.size(), 2581u);
        EXPECT_EQ(frame.raw.substr(0, prefix.size()), prefix);
        EXPECT_TRUE(frame.request->is_silence());
    }
    // Eight intervals of 80 ms between the first and the ninth, less what the first one's
    // delivery may have been late.
    EXPECT_GE(frames[8].at - frames[0].at, milliseconds(8 * 80 - 40));
    s->mark_closing();
    expect_events({ProviderEvent::closed()});
}

TEST_F(DoubaoSession, TheHandshakeReadsPastOtherRepliesUntilSessionStarted) {
    // A second fake on the same server. It answers on its own path, and the endpoint override
    // below leads the session there.
    FakeDoubao patient(server_, FakeDoubaoOptions{
                                    .path = "/patient",
                                    .on_start = {WsAction::binary(replies::usage({{"total_tokens", 9.0f}})),
                                                 WsAction::binary(replies::subtitle(652, "early")),
                                                 WsAction::binary(replies::status_only(20000000, "OK")),
                                                 WsAction::binary(replies::session_started())},
                                    .on_finish = {WsAction::binary(replies::session_finished())}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/patient";
    auto s = session(options);
    ASSERT_TRUE(start(*s));
    // The replies before the start were read and dropped, not delivered.
    s->mark_closing();
    // Had the early subtitle or usage been kept, it would arrive here before Closed and fail the
    // comparison.
    expect_events({ProviderEvent::closed()});
}

TEST_F(DoubaoSession, TheServicesRefusalsEndTheStart) {
    struct Case {
        const char* name;
        std::vector<WsAction> on_start;
        EngineError expected;
    };
    // The service can refuse with a reply, a close frame or a broken connection, and each gives
    // its own error. A close with 1008 and INSUFFICIENT_BALANCE becomes the balance error, another
    // code is shown as a number in a network error, and a stream that just ends is reported as
    // closed before SessionStarted.
    const std::vector<Case> cases{
        {"session failed, the key redacted",
         {WsAction::binary(replies::session_failed(45000001, "invalid key " + kDoubaoKey))},
         protocol_error("doubao session failed (45000001): invalid key <redacted>")},
        // Used to be skipped: the start then waited for the time limit and lost the reason.
        {"a failing status without event code",
         {WsAction::binary(replies::status_only(45000000, "unsupported language: xx, key " + kDoubaoKey))},
         protocol_error("doubao session failed (45000000): unsupported language: xx, key <redacted>")},
        // Used to be skipped as unreadable until the time limit.
        {"a SessionStarted with trailing bytes", {WsAction::binary(replies::session_started() + "\x0f")},
         protocol_error("doubao session failed (0): SessionFailed")},
        {"a close frame", {WsAction::close(1008, "INSUFFICIENT_BALANCE")},
         EngineError::balance_spent("余额不足，翻译已停止，请充值后重试")},
        {"another close frame", {WsAction::close(1011, "")}, network_error("翻译服务连接已关闭（代码 1011）")},
        {"the end of the stream", {WsAction::drop()}, network_error("closed before SessionStarted")},
    };
    // A time limit longer than the test's wait: a refusal that was skipped would show.
    SessionLimits limits;
    limits.connect_and_handshake = milliseconds(60'000);
    // Keeps each fake alive until the test ends and at one address while the vector grows.
    std::vector<std::unique_ptr<FakeDoubao>> fakes;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A path of its own for each case, so a session can meet no script but the one it is meant
        // for.
        const std::string path = fmt::format("/refusal{}", i);
        fakes.push_back(std::make_unique<FakeDoubao>(server_, FakeDoubaoOptions{.path = path, .on_start = c.on_start}));
        SessionOptions options;
        options.endpoint_override = "wss://openspeech.bytedance.com" + path;
        reset_events();
        auto s = session(options, kDoubaoKey, limits);
        EXPECT_EQ(start(*s), fail(c.expected));
        // A failed start leaves the session without a writer, so audio is refused with the same
        // text as before a start.
        EXPECT_EQ(s->send_audio(chunk(rising(320))), fail(protocol_error("provider audio writer not started")));
    }
}

TEST_F(DoubaoSession, AServiceThatNeverAnswersTheStartRunsIntoTheTimeLimit) {
    // Accepts the connection and reads the start request but sends no reply, so the time limit is
    // the one thing that can end the start.
    FakeDoubao mute(server_, FakeDoubaoOptions{.path = "/mute", .on_start = {}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/mute";
    SessionLimits limits;
    // One limit covers connecting and the handshake together. It has to leave room for the
    // connection to come up, so that the missing answer is what runs out of time.
    limits.connect_and_handshake = kLimitPastTls;
    auto s = session(options, kDoubaoKey, limits);
    EXPECT_EQ(start(*s), fail(network_error("service handshake timed out")));
}

// However a session ends, there is one closing event and then the queue ends. Which event it is
// depends on what the service did and on whether the session had been told to close.
TEST_F(DoubaoSession, TheEndOfARunningSessionIsOneLastEvent) {
    struct Case {
        const char* name;
        WsAction action;
        bool mark_closing;
        ProviderEvent event;
    };
    // The same action can give different events: a dropped connection is an error while running
    // but a plain end after mark_closing, and a balance close is not reported as such once the
    // session is closing. SessionFinished is what earns Closed.
    const std::vector<Case> cases{
        {"session failed", WsAction::binary(replies::session_failed(55000000, "server busy, key " + kDoubaoKey)), false,
         ProviderEvent::error("doubao session failed (55000000): server busy, key <redacted>")},
        {"a failing status without event code", WsAction::binary(replies::status_only(45000081, "quota exceeded")),
         false, ProviderEvent::error("doubao session failed (45000081): quota exceeded")},
        {"session finished", WsAction::binary(replies::session_finished()), false, ProviderEvent::closed()},
        {"a close while running", WsAction::close(1008, "INSUFFICIENT_BALANCE"), false,
         ProviderEvent::balance_spent("余额不足，翻译已停止，请充值后重试")},
        // After mark_closing a close is no error, but neither is it SessionFinished: the
        // connection ended and nothing confirmed the usage.
        {"a close after mark_closing", WsAction::close(1000, ""), true, ProviderEvent::ended()},
        {"a balance close after mark_closing", WsAction::close(1008, "INSUFFICIENT_BALANCE"), true,
         ProviderEvent::ended()},
        {"an end without close frame while running", WsAction::drop(), false,
         ProviderEvent::connection_lost("翻译服务连接已中断")},
        {"an end without close frame after mark_closing", WsAction::drop(), true, ProviderEvent::ended()},
    };
    // No answer to the finish request, so the case's action is what ends the session.
    FakeDoubao quiet(server_, FakeDoubaoOptions{.path = "/quiet", .on_finish = {}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/quiet";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        reset_events();
        auto s = session(options);
        ASSERT_TRUE(start(*s));
        // Comes before the action, so the service's close or drop meets a session that is already
        // stopping.
        if (c.mark_closing) s->mark_closing();
        ASSERT_TRUE(quiet.act(c.action));
        const auto event = next_event();
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, c.event) << event->describe();
        // A second event after the first, such as a lost connection following a failure, would
        // fail here.
        EXPECT_TRUE(events_ended());
        // This fake gets one connection for each case, so the case index is also the connection
        // index. Waiting here lets the next case begin with the old connection gone.
        ASSERT_TRUE(quiet.service().wait_for_end(i, kGenerous));
    }
}

TEST_F(DoubaoSession, AServiceThatDoesNotFinishIsClosedAfterTheLinger) {
    FakeDoubao quiet(server_, FakeDoubaoOptions{.path = "/quiet", .on_finish = {}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/quiet";
    SessionLimits limits;
    // Shortens the time the session waits for SessionFinished, so the test does not sit through
    // the default.
    limits.close_linger = kShortLimit;
    auto s = session(options, kDoubaoKey, limits);
    ASSERT_TRUE(start(*s));
    s->mark_closing();
    // Shows that the finish request was really sent, so the wait that follows is for its answer.
    ASSERT_TRUE(quiet.wait_for(102, 1, kGenerous));
    // Closed from this side without SessionFinished: the end, but no confirmation.
    expect_events({ProviderEvent::ended()});
    EXPECT_TRUE(events_ended());
    ASSERT_TRUE(quiet.service().wait_for_end(0, kGenerous));
    // Giving up on the answer still closes the connection in the normal way, with code 1000.
    EXPECT_EQ(quiet.service().client_close_code(0), std::optional<std::uint16_t>(1000));
}

TEST_F(DoubaoSession, ThroughTheRelayTheTokenIsTheOnlyCredential) {
    // The refusal quotes the relay token, so this one reply also checks that the token is redacted
    // like a personal key. The start fails, but the upgrade and the start request are already in
    // the log by then.
    FakeDoubao relayed(server_, FakeDoubaoOptions{
                                    .path = "/v1/proxy/doubao",
                                    .on_start = {WsAction::binary(replies::session_failed(
                                        45000001, "token relay-token-42 refused"))}});
    SessionOptions options;
    options.relay = relay();
    // Set together with the relay to show which one wins: the relay's path is used and /ignored
    // gets no connection.
    options.endpoint_override = "wss://openspeech.bytedance.com/ignored";
    options.doubao_voice = "zh_female_vv_uranus_bigtts";
    // No personal key is needed, and none would be sent.
    auto s = session(options, std::nullopt);
    EXPECT_EQ(start(*s), fail(protocol_error("doubao session failed (45000001): token <redacted> refused")));

    const auto upgrade = upgrades("/v1/proxy/doubao");
    ASSERT_EQ(upgrade.size(), 1u);
    EXPECT_EQ(upgrade[0].header("Authorization"), std::optional<std::string_view>("Bearer relay-token-42"));
    EXPECT_EQ(upgrade[0].header("X-Orvane-Direction"), std::optional<std::string_view>("listen"));
    EXPECT_EQ(upgrade[0].header("X-Orvane-Mode"), std::optional<std::string_view>("meeting"));
    // The key header and the resource id header both belong to direct connections and must not
    // reach the relay.
    EXPECT_FALSE(upgrade[0].header("X-Api-Key"));
    EXPECT_FALSE(upgrade[0].header("X-Api-Resource-Id"));
    EXPECT_TRUE(upgrades("/ignored").empty());
    const auto starts = relayed.received_of(100);
    ASSERT_EQ(starts.size(), 1u);
    // The relay changes the address and the credentials, not the start request: the chosen voice
    // is still sent.
    EXPECT_EQ(starts[0].request->speaker, std::optional<std::string>("zh_female_vv_uranus_bigtts"));
}

TEST_F(DoubaoSession, AnEndpointOverrideIsUsedVerbatim) {
    FakeDoubao custom(server_, FakeDoubaoOptions{.path = "/custom/ast"});
    SessionOptions options;
    // The fake is found by the path alone, while the query has to arrive exactly as written, with
    // %26 still escaped.
    options.endpoint_override = "wss://svc.test/custom/ast?region=cn&token=a%26b";
    auto s = session(options);
    // Target zh and source en, the reverse of the default direction, as the last two checks
    // confirm.
    ASSERT_TRUE(start(*s, StartRequest{"zh", "en", false}));
    const auto upgrade = upgrades("/custom/ast");
    ASSERT_EQ(upgrade.size(), 1u);
    EXPECT_EQ(upgrade[0].target, "/custom/ast?region=cn&token=a%26b");
    EXPECT_EQ(upgrade[0].header("X-Api-Key"), std::optional<std::string_view>(kDoubaoKey));
    const auto starts = custom.received_of(100);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].request->source_language, "en");
    EXPECT_EQ(starts[0].request->target_language, "zh");
}

TEST_F(DoubaoSession, AMixedSessionSendsTheMixedCodeBothWays) {
    auto s = session();
    // Names a pair that is valid by itself, so zhen on both sides can come from the mixed flag
    // alone.
    ASSERT_TRUE(start(*s, StartRequest{"en", "zh", true}));
    const auto starts = fake_.received_of(100);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].request->source_language, "zhen");
    EXPECT_EQ(starts[0].request->target_language, "zhen");
}

TEST_F(DoubaoSession, AudioMustBe16kHzAndWaitsForTheHandshake) {
    // The pause before SessionStarted holds the handshake open long enough to act in the middle of
    // it.
    FakeDoubao slow(server_, FakeDoubaoOptions{
                                 .path = "/slow",
                                 .on_start = {WsAction::pause_for(kShortLimit),
                                              WsAction::binary(replies::session_started())}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/slow";
    auto s = session(options);
    // The session has not been started, yet the error is about the rate: the rate is checked
    // before the writer. The same chunk gives the same error after the start.
    EXPECT_EQ(s->send_audio(chunk(rising(320), 48000)), fail(EngineError::sample_rate(48000, 16000)));
    auto started = start_async(*s);
    // Once the start request has arrived, the connection is up and the session is waiting for the
    // answer, so the next call really falls into the handshake.
    ASSERT_TRUE(slow.wait_for(100, 1, kGenerous));
    EXPECT_EQ(s->send_audio(chunk(rising(320))), fail(protocol_error("provider audio writer not started")));
    // Joins the start that runs in the background. From here on the same kind of chunk that was
    // refused above is accepted.
    ASSERT_TRUE(finish(started));
    EXPECT_TRUE(s->send_audio(chunk(rising(320))));
    EXPECT_EQ(s->send_audio(chunk(rising(320), 48000)), fail(EngineError::sample_rate(48000, 16000)));
}

// A stop that arrives during the handshake applies to that start: the session finishes right
// after it has started, without sending audio.
TEST_F(DoubaoSession, AStopDuringTheHandshakeFinishesRightAfterTheStart) {
    FakeDoubao slow(server_, FakeDoubaoOptions{
                                 .path = "/slow",
                                 .on_start = {WsAction::pause_for(kShortLimit),
                                              WsAction::binary(replies::session_started())}});
    SessionOptions options;
    options.endpoint_override = "wss://openspeech.bytedance.com/slow";
    auto s = session(options);
    auto started = start_async(*s);
    // Without this wait the stop could come before the start request was sent, which is a
    // different situation.
    ASSERT_TRUE(slow.wait_for(100, 1, kGenerous));
    s->mark_closing();
    ASSERT_TRUE(finish(started));
    // Although the stop came early, the end is a confirmed one: the service answered the finish
    // request.
    expect_events({ProviderEvent::closed()});
    std::vector<std::uint64_t> events;
    // A message that could not be decoded is entered as 0, so it would show up in the comparison
    // and not be passed over.
    for (const auto& request : slow.received()) events.push_back(request.request ? request.request->event : 0);
    // Start and finish with no 200 between them, so not even a silence frame was sent.
    EXPECT_EQ(events, (std::vector<std::uint64_t>{100, 102}));
}

TEST_F(DoubaoSession, ReleasingOrRestartingASessionFinishesItsConnection) {
    SessionLimits limits;
    limits.close_linger = kShortLimit;
    auto s = session({}, kDoubaoKey, limits);
    ASSERT_TRUE(start(*s));
    // A second start: a new connection and a new session id; the first run is finished.
    reset_events();
    ASSERT_TRUE(start(*s));
    // Starting again must send the finish request for the first run, although nobody called
    // mark_closing.
    ASSERT_TRUE(fake_.wait_for(102, 1, kGenerous));
    ASSERT_TRUE(fake_.service().wait_for_end(0, kGenerous));
    const auto starts = fake_.received_of(100);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[0].request->session_id, starts[1].request->session_id);
    // Ties the finish request to the first connection; the second one is still running at this
    // point.
    EXPECT_EQ(fake_.received_of(102)[0].connection, 0u);

    // Releasing the session finishes the second one the same way.
    s.reset();
    expect_events({ProviderEvent::closed()});
    EXPECT_TRUE(events_ended());
    ASSERT_TRUE(fake_.service().wait_for_end(1, kGenerous));
    EXPECT_EQ(fake_.received_of(102).size(), 2u);
    EXPECT_EQ(fake_.service().client_close_code(1), std::optional<std::uint16_t>(1000));
}

class DoubaoDiagnostics : public DoubaoSession {
protected:
    // The variable belongs to the whole process, so it is removed even when a test fails, or it
    // would leak into the tests that follow.
    void TearDown() override { ::unsetenv("ORVANE_AUDIO_DIAGNOSTICS"); }

    // Runs a session that receives 3 + 1 bytes of speech and finishes; returns what it wrote
    // to standard error meanwhile.
    std::string run_session() {
        auto s = session();
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // string, so a failed start is reported through the result.
        if (!start(*s)) return "start failed";
        // Capturing begins after the start, so output from connecting is not part of the result.
        testing::internal::CaptureStderr();
        // The first reply has 3 bytes: 2 go out and the third is kept. The second reply brings 1
        // byte, which joins the kept one to form the second pair.
        const auto three = rising(3);
        const auto one = rising(1, 3);
        fake_.send(replies::translated_speech(std::span<const std::uint8_t>(three)));
        fake_.send(replies::translated_speech(std::span<const std::uint8_t>(one)));
        fake_.send(replies::session_finished());
        expect_events({ProviderEvent::audio(AudioChunk::from_bytes(rising(2), 16000, 1)),
                       ProviderEvent::audio(AudioChunk::from_bytes(rising(2, 2), 16000, 1)), ProviderEvent::closed()});
        // Read after Closed has arrived, so the diagnostic line has to be written before that
        // event is delivered.
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(DoubaoDiagnostics, SessionFinishedWritesTheOddByteCountWhenAsked) {
    ASSERT_EQ(::setenv("ORVANE_AUDIO_DIAGNOSTICS", "", 1), 0);
    // Both replies had an odd length, which gives odd_chunks=2. Together they make 4 bytes, so no
    // byte is left over and trailing_byte is false.
    EXPECT_NE(run_session().find("ORVANE_DOUBAO_TTS odd_chunks=2 trailing_byte=false\n"), std::string::npos);
}

TEST_F(DoubaoDiagnostics, WithoutTheVariableNothingIsWritten) {
    ::unsetenv("ORVANE_AUDIO_DIAGNOSTICS");
    // Looks for the line's prefix alone, so a diagnostic line with any counts would fail the test.
    EXPECT_EQ(run_session().find("ORVANE_DOUBAO_TTS"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
